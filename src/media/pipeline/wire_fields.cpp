/*
 * Implements the NUL-padded fixed-text helpers the header declares.
 */
#include "media/pipeline/wire_fields.h"

#include <algorithm>
#include <cstring>

namespace norvale::media {

void writeFixedText(std::uint8_t* field, std::size_t size, std::string_view text) {
  // Zeroing first pads a short text: "ab" in a 4-byte field becomes a, b, 0, 0.
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min(size, text.size()));
}

std::string readFixedText(const std::uint8_t* field, std::size_t size) {
  const auto* end = static_cast<const std::uint8_t*>(std::memchr(field, 0, size));
  return std::string(reinterpret_cast<const char*>(field),
                     end ? static_cast<std::size_t>(end - field) : size);
}

}  // namespace norvale::media
