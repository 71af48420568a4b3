#pragma once
// Byte helpers shared by the wire writers and readers.
#include <cstdint>
#include <cstring>

namespace norvale::p2p::wire {

inline void PutBE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
inline void PutBE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
inline uint16_t GetBE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t GetBE32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Copies at most max_chars characters of text (absent text writes nothing);
// the field is zero already.
inline void PutText(uint8_t* field, const char* text, size_t max_chars) {
  if (text == nullptr) return;
  const size_t n = strnlen(text, max_chars);
  std::memcpy(field, text, n);
}

// Reads at most max_chars characters into a buffer of max_chars + 1 bytes,
// always terminated.
inline void GetText(char* out, const uint8_t* field, size_t max_chars) {
  if (out == nullptr) return;
  const size_t n = strnlen(reinterpret_cast<const char*>(field), max_chars);
  std::memcpy(out, field, n);
  std::memset(out + n, 0, max_chars + 1 - n);
}

}  // namespace norvale::p2p::wire
