#pragma once
// Conversions between the UTF-8 texts the code passes around and the UTF-16
// units that positions and lengths are counted in. Internal to foundation.
#include <optional>
#include <string>
#include <string_view>

#include <unicode/unistr.h>

namespace norvale::detail {

// UTF-8 to UTF-16; none when the bytes are not well-formed UTF-8.
std::optional<icu::UnicodeString> toUtf16(std::string_view utf8);

// UTF-8 to UTF-16, ill-formed sequences replaced by U+FFFD.
icu::UnicodeString toUtf16Lenient(std::string_view utf8);

std::string toUtf8(const icu::UnicodeString& text);

// True when the bytes are well-formed UTF-8 (no surrogates, no overlong forms).
bool isValidUtf8(std::string_view bytes);

}  // namespace norvale::detail
