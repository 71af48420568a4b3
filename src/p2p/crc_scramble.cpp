/*
 * Scrambles a byte stream with a key, and separately decodes lettered strings. KeyState runs the
 * key's characters through CRCSelect4Key from a fixed start state. Run then XORs each byte with
 * the XOR of the four state bytes and feeds the scrambled byte back into the state. Encoder and
 * decoder therefore step through the same states. PPPP_CRCEnc appends four marker bytes before
 * scrambling, and PPPP_CRCDec accepts the data only if they come back intact. PPPP_DecodeString
 * uses its own table and a running chain.
 */
#include "p2p/crc_scramble.h"

#include <cstring>
#include <vector>

namespace norvale::p2p {
namespace {

constexpr uint8_t kStartState[4] = {0x4E, 0x76, 0x2D, 0x93};
constexpr uint8_t kMarker = 'N';
constexpr uint8_t kTable[64] = {0x7C, 0x9B, 0x1F, 0xE4, 0x33, 0x58, 0xA6, 0x0D, 0xC1, 0x6A, 0x92, 0x2E, 0xF7,
                                0x45, 0x18, 0xBD, 0x5B, 0xE0, 0x84, 0x3A, 0xD9, 0x07, 0x6F, 0xAC, 0x21, 0x96,
                                0x4D, 0xF2, 0x8B, 0x10, 0xC8, 0x73, 0xEA, 0x35, 0xB1, 0x5E, 0x0A, 0xD4, 0x67,
                                0x99, 0x2C, 0xF1, 0x48, 0x86, 0x1B, 0xC3, 0x7E, 0x50, 0xA3, 0x0F, 0xD6, 0x6C,
                                0x39, 0x94, 0xE7, 0x22, 0x8F, 0x5A, 0xB8, 0x13, 0xCD, 0x71, 0x04, 0xBE};
constexpr uint8_t kDecodeTable[54] = {0x3A, 0x91, 0x5C, 0xE2, 0x07, 0xB4, 0x6D, 0xF8, 0x21, 0x9E, 0x43,
                                      0xC7, 0x18, 0x75, 0xAB, 0x0E, 0xD2, 0x66, 0x8C, 0x31, 0xF5, 0x4A,
                                      0xBF, 0x12, 0x97, 0x2D, 0xE9, 0x50, 0xC4, 0x7B, 0x03, 0xA8, 0x5F,
                                      0xD1, 0x36, 0x8A, 0xED, 0x24, 0x79, 0xB2, 0x0B, 0xC6, 0x63, 0x9D,
                                      0x48, 0xF1, 0x15, 0xAE, 0x82, 0x3C, 0xD7, 0x6A, 0xFB, 0x27};
constexpr uint8_t kChainStart = 0x5A;

void KeyState(const char* key, uint8_t state[4]) {
  std::memcpy(state, kStartState, 4);
  // A null key is read as an empty one, which leaves the start state unchanged.
  for (const char* k = key == nullptr ? "" : key; *k != '\0'; ++k) {
    uint8_t next[4];
    CRCSelect4Key(static_cast<uint8_t>(*k), state, next);
    std::memcpy(state, next, 4);
  }
}

// Scrambles (or unscrambles) in place; the scrambled byte drives the state.
void Run(uint8_t state[4], uint8_t* bytes, int length, bool encode) {
  for (int i = 0; i < length; ++i) {
    const uint8_t mask = state[0] ^ state[1] ^ state[2] ^ state[3];
    // When decoding, the input byte is already the scrambled one; both directions must feed the
    // same byte to stay in step.
    const uint8_t scrambled = encode ? static_cast<uint8_t>(bytes[i] ^ mask) : bytes[i];
    bytes[i] = static_cast<uint8_t>(bytes[i] ^ mask);
    uint8_t next[4];
    CRCSelect4Key(scrambled, state, next);
    std::memcpy(state, next, 4);
  }
}

// Maps 'A' to 0 up to 'P' to 15; anything else gives -1.
int Nibble(char c) { return c >= 'A' && c <= 'P' ? c - 'A' : -1; }

}  // namespace

void CRCSelect4Key(uint8_t byte, const uint8_t state[4], uint8_t next[4]) {
  // Each table index is masked to 6 bits to fit the 64-entry table. The input byte is also mixed
  // directly into the fourth byte.
  next[0] = static_cast<uint8_t>(kTable[(byte ^ state[0]) & 63] ^ state[1]);
  next[1] = static_cast<uint8_t>(kTable[(byte + state[1]) & 63] ^ state[2]);
  next[2] = static_cast<uint8_t>(kTable[((byte >> 2) ^ state[2]) & 63] ^ state[3]);
  next[3] = static_cast<uint8_t>(kTable[(byte ^ (state[3] >> 2)) & 63] ^ state[0] ^ byte);
}

int PPPP_CRCEnc(const uint8_t* data, int length, uint8_t* output, int capacity, const char* key) {
  if (length < 0 || capacity < length + 4 || output == nullptr || (data == nullptr && length > 0)) return -1;
  // memmove lets data and output be the same buffer. Example: length 10 needs a capacity of 14 and
  // returns 14.
  if (length > 0) std::memmove(output, data, static_cast<size_t>(length));
  std::memset(output + length, kMarker, 4);
  uint8_t state[4];
  KeyState(key, state);
  Run(state, output, length + 4, true);
  return length + 4;
}

int PPPP_CRCDec(const uint8_t* data, int length, uint8_t* output, int capacity, const char* key) {
  if (data == nullptr || output == nullptr || length < 4 || capacity < length - 4) return -1;
  // Works on a copy, so the input is never changed and output may overlap data.
  std::vector<uint8_t> plain(data, data + length);
  uint8_t state[4];
  KeyState(key, state);
  Run(state, plain.data(), length, false);
  // The last four bytes must all decode to the marker. A wrong key or damaged data almost always
  // breaks at least one of them.
  for (int i = length - 4; i < length; ++i) {
    if (plain[static_cast<size_t>(i)] != kMarker) return -1;
  }
  std::memcpy(output, plain.data(), static_cast<size_t>(length - 4));
  return length - 4;
}

int PPPP_DecodeString(const char* text, char* output, int maximum) {
  if (text == nullptr || output == nullptr) return -1;
  uint8_t chain = kChainStart;
  int written = 0;
  // Reads one letter pair per step and stops at the terminator or before a trailing odd letter.
  // Example: "BC" gives nibbles 1 and 2, so the raw byte is 0x12.
  for (size_t i = 0; text[i] != '\0' && text[i + 1] != '\0'; i += 2) {
    // Checked before each pair: more text after maximum bytes gives -1.
    if (written >= maximum) return -1;
    const int hi = Nibble(text[i]);
    const int lo = Nibble(text[i + 1]);
    // A character outside A to P ends decoding early, and the call still returns 0.
    if (hi < 0 || lo < 0) break;
    const uint8_t raw = static_cast<uint8_t>((hi << 4) | lo);
    const uint8_t decoded = static_cast<uint8_t>(raw ^ kDecodeTable[written % 54] ^ chain);
    // Every decoded byte is folded into the chain, so each output depends on all the bytes before
    // it.
    chain ^= decoded;
    output[written++] = static_cast<char>(decoded);
  }
  // A terminator is written only if there is room; exactly maximum bytes leaves the output
  // unterminated.
  if (written < maximum) output[written] = '\0';
  return 0;
}

}  // namespace norvale::p2p
