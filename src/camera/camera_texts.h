#pragma once
// Localised texts of the camera records.
//
// The records name their texts by key; the application's localisation table
// answers them. Until the application installs its lookup, a key stands for
// itself (the table's own answer for a key it lacks).
//
// Threads: every function may be called from any thread; installing a lookup
// while another thread reads texts is safe.
#include <functional>
#include <string>
#include <string_view>

namespace norvale::camera {

// Answers the localised text of a key; the key itself when the table lacks it.
using TextLookup = std::function<std::string(std::string_view key)>;

// Installs the lookup every record text goes through; an empty function
// restores the default (key for itself).
void installTextLookup(TextLookup lookup);

// The localised text of `key`.
std::string cameraLocalizedString(std::string_view key);

// `format` with its one text placeholder ("%@" or "%1$@") replaced by
// `argument`, and "%%" written as "%". Nothing else in the format is
// interpreted, so a format never reads more than the one argument it is given.
std::string fillTextFormat(std::string_view format, std::string_view argument);

// The localised format of `key` filled with `argument`.
std::string localizedFormat(std::string_view key, std::string_view argument);

}  // namespace norvale::camera
