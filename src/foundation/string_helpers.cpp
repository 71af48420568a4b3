/*
 * Implements the text helpers on UTF-8 input, with ICU doing code point decoding, case folding and
 * UTF-16 counting. Trimming walks code points in from both ends through trimWhere, with each
 * caller supplying the predicate. The marker cuts search raw bytes; only substring with an offset
 * converts to UTF-16 to count units. Integers are parsed by hand, and reals go through the C
 * library in a fixed C locale.
 */
#include "foundation/string_helpers.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <functional>
#include <limits>
#include <vector>

#include <locale.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "foundation/unicode_text.h"

namespace norvale {
namespace {

using detail::toUtf16Lenient;
using detail::toUtf8;

// Trims code points matching `drop` from both ends of UTF-8 text. An ill-formed
// byte is never trimmed.
std::string trimWhere(std::string_view text, const std::function<bool(UChar32)>& drop) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
  int32_t begin = 0;
  while (begin < length) {
    int32_t next = begin;
    UChar32 c;
    U8_NEXT(s, next, length, c);
    if (c < 0 || !drop(c)) break;
    begin = next;
  }
  int32_t end = length;
  while (end > begin) {
    int32_t prev = end;
    UChar32 c;
    // This steps back one code point from end and never goes past begin, so the two scans cannot
    // overlap. For "  ab " with trimWhiteSpace, begin stops at 2 and end at 4, giving "ab".
    U8_PREV(s, begin, prev, c);
    if (c < 0 || !drop(c)) break;
    end = prev;
  }
  return std::string(text.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin)));
}

// U+0020 and U+00A0 are in category Zs, so both count; line breaks are not Zs.
bool isWhiteSpace(UChar32 c) { return c == 0x09 || u_charType(c) == U_SPACE_SEPARATOR; }

bool isWhiteSpaceOrNewline(UChar32 c) {
  return isWhiteSpace(c) || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

locale_t cLocale() {
  // Created once on first use and shared, so the _l parsers read "1.5" the same way whatever
  // locale the process has set.
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

// The C library's reading of the whole text in the C locale.
template <typename T, typename Parse>
std::optional<T> parseReal(std::string_view text, Parse parse) {
  if (text.empty()) return std::nullopt;
  const unsigned char first = static_cast<unsigned char>(text.front());
  // strtod would skip leading white space by itself, so such text is rejected here to keep the
  // whole-text rule.
  if (first == ' ' || (first >= '\t' && first <= '\r')) return std::nullopt;
  const std::string copy(text);  // strtod needs a terminator
  // An embedded NUL would end the C string early and let a prefix parse as the whole text.
  if (copy.find('\0') != std::string::npos) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const T value = parse(copy.c_str(), &end, cLocale());
  // Trailing characters, as in "1.5x", leave end short of the terminator and give none.
  if (end != copy.c_str() + copy.size()) return std::nullopt;
  return value;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> substring(std::string_view text, std::string_view from, std::string_view to) {
  auto rest = subStringFrom(text, from);
  if (!rest) return std::nullopt;
  return subStringTo(*rest, to);
}

std::optional<std::string> substring(std::string_view text, std::string_view from, int64_t offset) {
  auto rest = subStringFrom(text, from);
  if (!rest || offset < 0) return std::nullopt;
  const icu::UnicodeString units = toUtf16Lenient(*rest);
  // Offsets count UTF-16 units of the text after the marker; each ill-formed byte has become one
  // U+FFFD unit.
  if (offset > units.length()) return std::nullopt;
  const auto count = static_cast<int32_t>(offset);
  // Refuses a cut inside a surrogate pair. For "id=😀x" with marker "id=", offset 1 falls inside
  // the emoji and gives none, while offset 2 gives "😀".
  if (count > 0 && count < units.length() && U16_IS_LEAD(units.charAt(count - 1)) &&
      U16_IS_TRAIL(units.charAt(count)))
    return std::nullopt;
  return toUtf8(units.tempSubString(0, count));
}

// A match of well-formed UTF-8 in UTF-8 always starts and ends on character
// boundaries, so searching the bytes is the same as searching the units.
std::optional<std::string> subStringTo(std::string_view text, std::string_view to) {
  // An empty marker would match at position 0, so it is refused.
  if (to.empty()) return std::nullopt;
  const auto at = text.find(to);
  if (at == std::string_view::npos) return std::nullopt;
  return std::string(text.substr(0, at));
}

std::optional<std::string> subStringFrom(std::string_view text, std::string_view from) {
  if (from.empty()) return std::nullopt;
  const auto at = text.find(from);
  if (at == std::string_view::npos) return std::nullopt;
  return std::string(text.substr(at + from.size()));
}

bool ignoreCaseEqual(std::optional<std::string_view> a, std::optional<std::string_view> b) {
  if (!a && !b) return true;
  if (!a || !b) return false;
  return toUtf16Lenient(*a).caseCompare(toUtf16Lenient(*b), U_FOLD_CASE_DEFAULT) == 0;
}

std::string trimString(std::string_view text, std::string_view set) {
  std::vector<UChar32> members;
  const auto* s = reinterpret_cast<const uint8_t*>(set.data());
  const auto length = static_cast<int32_t>(std::min<size_t>(set.size(), INT32_MAX));
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    // Ill-formed bytes in the set are skipped rather than matched.
    if (c >= 0) members.push_back(c);
  }
  return trimWhere(text,
                   [&](UChar32 c) { return std::find(members.begin(), members.end(), c) != members.end(); });
}

std::string trimWhiteSpace(std::string_view text) { return trimWhere(text, isWhiteSpace); }

std::string trimSpaceAndNewline(std::string_view text) { return trimWhere(text, isWhiteSpaceOrNewline); }

std::string trimAllString(std::string_view text, std::string_view remove) {
  if (remove.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  // Occurrences are removed left to right without overlap, so removing "aa" from "aaa" leaves "a".
  for (size_t at; (at = text.find(remove, pos)) != std::string_view::npos; pos = at + remove.size())
    out.append(text.substr(pos, at - pos));
  out.append(text.substr(pos));
  return out;
}

std::vector<std::string_view> splitAll(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      // The last part is whatever follows the final separator: "" gives one empty part, and "a,"
      // gives "a" and "".
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

bool isEmptyStr(std::string_view text) { return trimWhiteSpace(text).empty(); }

std::string safeUrlBase64Encode(std::string_view base64) {
  std::string out;
  out.reserve(base64.size());
  for (char c : base64) {
    if (c == '=') continue;
    // Every '=' is dropped, not only the trailing padding.
    out.push_back(c == '+' ? '-' : c == '/' ? '_' : c);
  }
  return out;
}

bool toBool(std::string_view text) {
  if (isEmptyStr(text)) return false;
  if (text.size() == 4) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    if (lower == "true") return true;
  }
  // Any other text is true, including "false" and " 0"; only the exact text "0" is false.
  return text != "0";
}

std::optional<int64_t> toInt(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    i = 1;
  }
  // Empty text and a lone sign have no digits.
  if (i == text.size()) return std::nullopt;
  // Accumulate toward the sign so that INT64_MIN reads without overflow.
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    if (negative) {
      // The bound is checked before multiplying. For "-9223372036854775808" the value is
      // -922337203685477580 before the last digit, which equals (INT64_MIN + 8) / 10, so the step
      // passes and lands exactly on INT64_MIN.
      if (value < (std::numeric_limits<int64_t>::min() + digit) / 10) return std::nullopt;
      value = value * 10 - digit;
    } else {
      // For "9223372036854775808" the bound (INT64_MAX - 8) / 10 is 922337203685477579, which is
      // below the value, so the result is none.
      if (value > (std::numeric_limits<int64_t>::max() - digit) / 10) return std::nullopt;
      value = value * 10 + digit;
    }
  }
  return value;
}

std::optional<float> toFloat(std::string_view text) {
  return parseReal<float>(text,
                          [](const char* s, char** end, locale_t loc) { return strtof_l(s, end, loc); });
}

std::optional<double> toDouble(std::string_view text) {
  return parseReal<double>(text,
                           [](const char* s, char** end, locale_t loc) { return strtod_l(s, end, loc); });
}

std::string urlEncoded(std::string_view text) {
  if (!detail::isValidUtf8(text)) return {};
  static constexpr std::string_view kKept = "-._~!$&'()*+,;=:/?@";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    // Bytes 0x80 and above are always escaped, so "é" becomes "%C3%A9".
    if (alnum || (c < 0x80 && kKept.find(static_cast<char>(c)) != std::string_view::npos)) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

std::string urlDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Two characters must follow the '%'. For "a%4", i is 1 and i + 2 equals the size 3, so the
    // result is empty.
    if (i + 2 >= text.size()) return {};
    const int high = hexValue(text[i + 1]);
    const int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return {};
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  // Decoded bytes can form ill-formed UTF-8, as "%FF" does, and that empties the result.
  if (!detail::isValidUtf8(out)) return {};
  return out;
}

}  // namespace norvale
