/*
 * Looks up English texts by key in a table parsed from a JSON text compiled into the library, and
 * fills "%@" placeholders. A function-local static builds the table once, on the first lookup from
 * any thread.
 */
#include "foundation/localization.h"

#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

namespace norvale {

namespace detail {
extern const char* const kLocalizationTableEn;
}  // namespace detail

namespace {

const std::unordered_map<std::string, std::string>& table() {
  static const auto* entries = [] {
    auto* map = new std::unordered_map<std::string, std::string>();
    // Without exceptions, a malformed document parses to a discarded value that is not an object.
    // The table then stays empty and every lookup answers its key; non-string values are skipped
    // likewise.
    const auto json =
        nlohmann::json::parse(detail::kLocalizationTableEn, nullptr, /*allow_exceptions=*/false);
    if (json.is_object())
      for (const auto& [key, value] : json.items())
        if (value.is_string()) map->emplace(key, value.get<std::string>());
    return map;
  }();
  return *entries;
}

}  // namespace

std::string CameraLocalizedString(std::string_view key) {
  const auto& entries = table();
  if (auto it = entries.find(std::string(key)); it != entries.end()) return it->second;
  return std::string(key);
}

std::string CommonCameraLocalizedString(std::string_view key) { return CameraLocalizedString(key); }

std::string fillTextPlaceholders(std::string_view format, std::initializer_list<std::string_view> args) {
  std::string out;
  auto next = args.begin();
  size_t pos = 0;
  // Stops at the first placeholder with no argument left, and the rest is appended verbatim below.
  // Example: "%@ of %@" with {"3"} gives "3 of %@".
  for (size_t at; (at = format.find("%@", pos)) != std::string_view::npos && next != args.end();
       pos = at + 2) {
    out.append(format.substr(pos, at - pos));
    out.append(*next++);
  }
  out.append(format.substr(pos));
  return out;
}

}  // namespace norvale
