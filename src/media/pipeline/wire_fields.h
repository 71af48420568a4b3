#pragma once
// Field access for the camera's wire records: little-endian numbers and
// NUL-padded fixed-size texts. Callers guarantee the bytes are there.
//
// Pure functions; any thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace norvale::media {

inline std::uint16_t readU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t readU32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
inline std::uint64_t readU64(const std::uint8_t* p) {
  return std::uint64_t(readU32(p)) | std::uint64_t(readU32(p + 4)) << 32;
}
inline void writeU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void writeU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void writeU64(std::uint8_t* p, std::uint64_t v) {
  writeU32(p, static_cast<std::uint32_t>(v));
  writeU32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

// Copies at most `size` bytes of `text` into a zeroed field of `size` bytes
// (a text of `size` bytes fills it with no terminator).
void writeFixedText(std::uint8_t* field, std::size_t size, std::string_view text);
// Reads a NUL-padded field, stopping at the first NUL or at `size` bytes.
std::string readFixedText(const std::uint8_t* field, std::size_t size);

}  // namespace norvale::media
