/*
 * Implements the shared text helpers by first mapping a UTF-8 text to the byte offset of each
 * UTF-16 unit, then cutting at those offsets; time display builds on that, while version
 * comparison and decimal parsing use plain digit scans. Malformed UTF-8 makes every length and
 * slice query return none, which the time helpers turn into their fallback or none.
 */
#include "camera/record_text.h"

#include <charconv>
#include <cstdint>
#include <system_error>
#include <vector>

namespace norvale::camera {
namespace {

// Decodes one UTF-8 code point at `i`; its byte length, or 0 when malformed.
size_t codePointLength(std::string_view s, size_t i, uint32_t& cp) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  size_t len = 0;
  uint32_t min = 0;
  // An ASCII byte is one byte and one code point; otherwise the lead byte fixes the length, the
  // payload bits kept from it and the least value that length may encode.
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is malformed.
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Rejects overlong forms (bytes C0 80 decode to 0, below the minimum 0x80), values past U+10FFFF
  // and surrogate code points.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// Byte offset of every UTF-16 unit boundary; a boundary inside a surrogate
// pair is marked npos. The last entry is the end of the text.
std::optional<std::vector<size_t>> unitOffsets(std::string_view s) {
  std::vector<size_t> offsets;
  offsets.reserve(s.size() + 1);
  size_t i = 0;
  while (i < s.size()) {
    uint32_t cp = 0;
    const size_t len = codePointLength(s, i, cp);
    if (len == 0) return std::nullopt;
    offsets.push_back(i);
    // A code point from U+10000 takes two UTF-16 units, and the boundary between them gets npos so
    // no slice can start or end there; "a😀" gives offsets {0, 1, npos, 5}, a length of 3.
    if (cp >= 0x10000) offsets.push_back(std::string_view::npos);
    i += len;
  }
  offsets.push_back(s.size());
  return offsets;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The runs of digits of a version, each without its leading zeros.
std::vector<std::string_view> numericParts(std::string_view v) {
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i < v.size()) {
    if (!isDigit(v[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < v.size() && isDigit(v[j])) ++j;
    std::string_view run = v.substr(i, j - i);
    while (run.size() > 1 && run.front() == '0') run.remove_prefix(1);
    parts.push_back(run);
    i = j;
  }
  return parts;
}

int compareNumberTexts(std::string_view a, std::string_view b) {
  // Without leading zeros, a longer run is the larger number and equal lengths compare byte by
  // byte, so runs of any length compare without overflow.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

std::optional<size_t> utf16Length(std::string_view text) {
  auto offsets = unitOffsets(text);
  if (!offsets) return std::nullopt;
  return offsets->size() - 1;
}

std::optional<std::string> utf16Slice(std::string_view text, size_t start, size_t count) {
  auto offsets = unitOffsets(text);
  if (!offsets) return std::nullopt;
  const size_t units = offsets->size() - 1;
  // Written as count > units - start so that start + count cannot overflow.
  if (start > units || count > units - start) return std::nullopt;
  const size_t from = (*offsets)[start];
  const size_t to = (*offsets)[start + count];
  if (from == std::string_view::npos || to == std::string_view::npos) return std::nullopt;
  return std::string(text.substr(from, to - from));
}

std::string withoutColons(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != ':') out += c;
  return out;
}

std::string scheduleTimeText(const std::optional<std::string>& time, std::string_view fallback) {
  if (!time) return std::string(fallback);
  const auto length = utf16Length(*time);
  // Texts under five units fall back, so "0930" shows the fallback although it holds four digits.
  if (!length || *length < 5) return std::string(fallback);
  const std::string bare = withoutColons(*time);
  // "09:30:00" becomes "093000" and shows "09:30"; "9:3:0" becomes "930", the minutes slice fails
  // and the fallback is returned.
  auto hours = utf16Slice(bare, 0, 2);
  auto minutes = utf16Slice(bare, 2, 2);
  if (!hours || !minutes) return std::string(fallback);
  return *hours + ":" + *minutes;
}

std::optional<std::string> windowTimeText(std::string_view time) {
  const auto length = utf16Length(time);
  if (!length || *length < 5) return std::nullopt;
  const std::string bare = withoutColons(time);
  if (bare.empty()) return std::string(":00");
  auto hours = utf16Slice(bare, 0, 2);
  auto minutes = utf16Slice(bare, 2, 2);
  if (!hours || !minutes) return std::nullopt;
  return *hours + ":" + *minutes;
}

int compareVersions(std::string_view a, std::string_view b) {
  const auto pa = numericParts(a);
  const auto pb = numericParts(b);
  // Missing parts count as "0", so "1.2" equals "1.2.0", and "1.10" is newer than "1.9" because
  // "10" is the longer run.
  const size_t n = pa.size() > pb.size() ? pa.size() : pb.size();
  for (size_t i = 0; i < n; ++i) {
    const std::string_view x = i < pa.size() ? pa[i] : std::string_view("0");
    const std::string_view y = i < pb.size() ? pb[i] : std::string_view("0");
    if (const int c = compareNumberTexts(x, y); c != 0) return c;
  }
  return 0;
}

std::optional<double> strictDecimal(std::string_view text) {
  std::string_view rest = text;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) rest.remove_prefix(1);
  size_t digits = 0;
  while (digits < rest.size() && isDigit(rest[digits])) ++digits;
  // At least one digit must come first, so "", "-" and ".5" give none.
  if (digits == 0) return std::nullopt;
  if (digits < rest.size()) {
    if (rest[digits] != '.') return std::nullopt;
    size_t fraction = 0;
    const std::string_view tail = rest.substr(digits + 1);
    while (fraction < tail.size() && isDigit(tail[fraction])) ++fraction;
    // A dot needs digits after it and nothing may follow them, so "1." and "1.2x" give none.
    if (fraction == 0 || fraction != tail.size()) return std::nullopt;
  }
  // The form is checked; from_chars reads it without the process locale.
  if (text.front() == '+') text.remove_prefix(1);
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // A value too large for a double comes back as an error code, so it also gives none.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

}  // namespace norvale::camera
