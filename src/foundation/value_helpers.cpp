/*
 * Turns byte spans into text or hex, seconds into millisecond text, and integers into JSON
 * numbers.
 */
#include "foundation/value_helpers.h"

#include <cstdio>

#include "foundation/unicode_text.h"

namespace norvale {

std::optional<std::string> stringValue(std::span<const uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!detail::isValidUtf8(text)) return std::nullopt;
  return std::string(text);
}

std::string hexadecimal(std::span<const uint8_t> bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0x0F]);
  }
  return out;
}

std::string cautionTSToString(double seconds) {
  // printf handles every double, inf and nan included; no integer cast here.
  char buffer[400];
  // A finite double has at most 309 integer digits plus a sign in this format, so 400 bytes hold
  // any result; 2.5 seconds gives "2500".
  const int n = std::snprintf(buffer, sizeof buffer, "%.f", seconds * 1000.0);
  if (n < 0) return {};
  // The min keeps the length within the buffer if snprintf reports a longer result than it wrote.
  return std::string(buffer, static_cast<size_t>(std::min<int>(n, sizeof buffer - 1)));
}

nlohmann::ordered_json toNumber(int64_t value) { return nlohmann::ordered_json(value); }

// The unsigned overload keeps values above INT64_MAX as unsigned JSON numbers rather than wrapping
// them.
nlohmann::ordered_json toNumber(uint64_t value) { return nlohmann::ordered_json(value); }

}  // namespace norvale
