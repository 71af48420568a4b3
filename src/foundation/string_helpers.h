#pragma once
// Stateless operations on texts: cutting server texts by markers, trimming,
// emptiness, number parsing, percent-encoding and URL-safe Base64.
//
// Texts are UTF-8. Positions and lengths (the `offset` count) are UTF-16
// units, as the cloud's texts are measured; a cut never splits a character.
// Every function is pure, never throws and may be called from any thread.
// A result that does not fit is none (std::nullopt), the empty text or false.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvale {

// The text between the end of the first `from` and the first `to` after it;
// none when either marker is missing. An empty marker never occurs.
std::optional<std::string> substring(std::string_view text, std::string_view from, std::string_view to);

// The `offset` UTF-16 units right after the first `from`; none when `from` is
// missing, `offset` is negative, fewer units follow, or the cut would split a
// surrogate pair.
std::optional<std::string> substring(std::string_view text, std::string_view from, int64_t offset);

// The text before the first `to`; none when `to` does not occur.
std::optional<std::string> subStringTo(std::string_view text, std::string_view to);

// The text after the first `from`; none when `from` does not occur.
std::optional<std::string> subStringFrom(std::string_view text, std::string_view from);

// Both none: true; one none: false; otherwise equal under Unicode case folding.
bool ignoreCaseEqual(std::optional<std::string_view> a, std::optional<std::string_view> b);

// Removes from both ends every character (code point) that occurs in `set`.
std::string trimString(std::string_view text, std::string_view set);

// Removes tab and Unicode space separators (Zs) from both ends; line breaks stay.
std::string trimWhiteSpace(std::string_view text);

// As trimWhiteSpace, and also U+000A..U+000D, U+0085, U+2028, U+2029.
std::string trimSpaceAndNewline(std::string_view text);

// Removes every literal, case-sensitive occurrence of `remove`.
std::string trimAllString(std::string_view text, std::string_view remove);

// The parts of `text` between its `separator`s: every separator splits, so
// adjacent or edge separators give empty parts. The parts view `text`.
std::vector<std::string_view> splitAll(std::string_view text, char separator);

// True when nothing is left after trimWhiteSpace (a line break is not empty).
bool isEmptyStr(std::string_view text);

// Standard Base64 text to its URL-safe form: "+" -> "-", "/" -> "_", "=" dropped.
std::string safeUrlBase64Encode(std::string_view base64);

// False for an empty (blank) text or exactly "0"; "true" in any case is true;
// every other text is true.
bool toBool(std::string_view text);

// Whole text as an optional sign and decimal digits; none outside int64.
std::optional<int64_t> toInt(std::string_view text);

// Whole text as the C library reads a float in the C locale ("inf" and "nan"
// forms included); none for empty text, leading white space or any rest.
std::optional<float> toFloat(std::string_view text);
std::optional<double> toDouble(std::string_view text);

// Percent-encodes (UTF-8 bytes, upper-case hex) everything outside letters,
// digits and -._~!$&'()*+,;=:/?@ ; the empty text when `text` is not UTF-8.
std::string urlEncoded(std::string_view text);

// Decodes %XX sequences; the empty text when a "%" is not followed by two hex
// digits or the result is not UTF-8. "+" stays "+".
std::string urlDecoded(std::string_view text);

}  // namespace norvale
