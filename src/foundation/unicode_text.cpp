/*
 * Converts between UTF-8 and ICU's UTF-16 strings, with a strict path and a lenient path. The
 * strict path checks the bytes with isValidUtf8 first.
 */
#include "foundation/unicode_text.h"

#include <unicode/ustring.h>
#include <unicode/utf8.h>

namespace norvale::detail {

bool isValidUtf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto length = static_cast<int32_t>(bytes.size());
  // ICU indexes with int32_t, so longer input is reported as not UTF-8.
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) return false;
  int32_t i = 0;
  while (i < length) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    // U8_NEXT gives a negative code point for any ill-formed, overlong or surrogate sequence.
    if (c < 0) return false;
  }
  return true;
}

std::optional<icu::UnicodeString> toUtf16(std::string_view utf8) {
  if (!isValidUtf8(utf8)) return std::nullopt;
  return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

icu::UnicodeString toUtf16Lenient(std::string_view utf8) {
  // Text too long for int32_t lengths gives the empty string.
  if (utf8.size() > static_cast<size_t>(INT32_MAX)) return {};
  return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace norvale::detail
