#pragma once
// Keyed scrambling of the login records of the device and super-device
// roles: a byte-wise stream scrambler with a 4-byte state derived from a key
// text, and a trailer that lets the receiver check the key. Stateless; any
// thread.
#include <cstdint>

namespace norvale::p2p {

// Scrambles length bytes and four trailer bytes into output: length + 4, or
// -1 when capacity is below length + 4.
int PPPP_CRCEnc(const uint8_t* data, int length, uint8_t* output, int capacity, const char* key);
// Unscrambles and checks the trailer: length - 4 bytes into output, or -1
// when capacity is below length - 4, the input is shorter than the trailer
// or the check fails (wrong key, damaged data).
int PPPP_CRCDec(const uint8_t* data, int length, uint8_t* output, int capacity, const char* key);
// One state step from an input byte.
void CRCSelect4Key(uint8_t byte, const uint8_t state[4], uint8_t next[4]);
// Decodes letter pairs (A to P, one nibble each, high first) into output: 0
// at the end of the text, -1 when maximum bytes were written first.
int PPPP_DecodeString(const char* text, char* output, int maximum);

}  // namespace norvale::p2p
