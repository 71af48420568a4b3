#pragma once
// The application's localisation table: user-visible texts looked up by key.
// The table is English only (the client always speaks "en"); it is a JSON
// document compiled into the library (localization_table_en.cpp) and parsed
// once, on first use, safely from any thread.
#include <initializer_list>
#include <string>
#include <string_view>

namespace norvale {

// The text stored under `key`, or the key itself when the table lacks it.
std::string CameraLocalizedString(std::string_view key);

// The same lookup in the same table.
std::string CommonCameraLocalizedString(std::string_view key);

// Fills the "%@" placeholders of a localised format in order; a placeholder
// without an argument is left as it stands, extra arguments are ignored.
std::string fillTextPlaceholders(std::string_view format, std::initializer_list<std::string_view> args);

}  // namespace norvale
