#pragma once
// Internals of the property-list reader and writer.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "account/property_list.h"

namespace norvale::account::plist_detail {

void appendUtf8(std::string& out, std::uint32_t codePoint);
bool validUtf8(std::string_view text);

// Standard Base64 with padding; the decoder skips white space.
std::string base64Encode(const PlistData& data);
std::optional<PlistData> base64Decode(std::string_view text);

// The binary form ("bplist00").
std::optional<PlistValue> readBinary(std::string_view bytes);

}  // namespace norvale::account::plist_detail
