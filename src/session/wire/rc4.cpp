/*
 * Implements RC4. rc4_ks runs the key schedule once and copies the permutation to both streams, so
 * encrypting and decrypting from one freshly keyed state produce the same keystream.
 */
#include "session/wire/rc4.h"

#include <cstring>
#include <utility>

namespace {
void run(uint8_t* s, uint32_t& i, uint8_t& j, const uint8_t* in, uint8_t* out, int count) {
  for (int n = 0; n < count; ++n) {
    // i starts at 1 and is used before its increment, which matches the usual form that increments
    // first; the & 0xff keeps it modulo 256.
    const uint8_t si = static_cast<uint8_t>(i & 0xff);
    j = static_cast<uint8_t>(j + s[si]);
    std::swap(s[si], s[j]);
    out[n] = in[n] ^ s[static_cast<uint8_t>(s[si] + s[j])];
    ++i;
  }
}
}  // namespace

extern "C" {

void rc4_ks(rc4_state* st, const uint8_t* key, int key_len) {
  // The library only ever passes 1..256; anything else is refused rather than asserted.
  if (!st || !key || key_len <= 0 || key_len > 256) return;
  for (int n = 0; n < 256; ++n) st->perm_enc[n] = static_cast<uint8_t>(n);
  uint8_t j = 0;
  for (int n = 0; n < 256; ++n) {
    j = static_cast<uint8_t>(j + st->perm_enc[n] + key[n % key_len]);
    std::swap(st->perm_enc[n], st->perm_enc[j]);
  }
  std::memcpy(st->perm_dec, st->perm_enc, 256);
  st->i_enc = st->i_dec = 1;
  st->j_enc = st->j_dec = 0;
}

void rc4_encrypt(rc4_state* st, const uint8_t* in, uint8_t* out, int count) {
  run(st->perm_enc, st->i_enc, st->j_enc, in, out, count);
}

void rc4_decrypt(rc4_state* st, const uint8_t* in, uint8_t* out, int count) {
  run(st->perm_dec, st->i_dec, st->j_dec, in, out, count);
}

}  // extern "C"
