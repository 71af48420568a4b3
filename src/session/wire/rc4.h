#pragma once
// RC4 with separate encrypting and decrypting streams over one key. The
// device session keys a state afresh before every payload.

#include <cstdint>

extern "C" {

typedef struct rc4_state {
  uint8_t perm_enc[256];
  uint8_t perm_dec[256];
  uint32_t i_enc, i_dec;  // start at 1, used modulo 256
  uint8_t j_enc, j_dec;
} rc4_state;

// key_len must be 1..256; other lengths leave the state untouched.
void rc4_ks(rc4_state* state, const uint8_t* key, int key_len);
void rc4_encrypt(rc4_state* state, const uint8_t* in, uint8_t* out, int count);
void rc4_decrypt(rc4_state* state, const uint8_t* in, uint8_t* out, int count);
}
