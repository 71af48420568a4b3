#pragma once
// Text readings shared by the camera records: UTF-16 slicing (the unit the
// cloud measures texts in), times of day for display, firmware versions and
// plan times. Pure functions, safe from any thread, never throw.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace norvale::camera {

// Number of UTF-16 units of a UTF-8 text; none when the bytes are not UTF-8.
std::optional<size_t> utf16Length(std::string_view text);

// `count` UTF-16 units from unit `start`; none when the text is not UTF-8,
// fewer units follow, or a cut would fall inside a surrogate pair.
std::optional<std::string> utf16Slice(std::string_view text, size_t start, size_t count);

// The text without any ":".
std::string withoutColons(std::string_view text);

// A schedule time "HHMMSS", "HH:MM" or "HH:MM:SS" shown as "HH:MM": the first
// two units and the two after them once the colons are gone. `fallback` when
// the time is absent, shorter than five units, or leaves fewer than four
// units (or cannot be cut) once the colons are gone.
std::string scheduleTimeText(const std::optional<std::string>& time, std::string_view fallback);

// A light window's time shown as "HH:MM"; none when shorter than five units.
// A text of colons only shows as ":00"; one that leaves one to three units,
// or cannot be cut, gives none.
std::optional<std::string> windowTimeText(std::string_view time);

// Firmware versions compared by their numeric parts: the runs of digits, read
// as numbers of any length, from left to right; a missing part counts as 0.
// Letters and separators do not take part. Negative, zero or positive as
// `a` is older, the same, or newer than `b`.
int compareVersions(std::string_view a, std::string_view b);

// A whole text of the form [+-]digits[.digits] as a number; none for anything
// else (empty, spaces, exponents, hex, "inf", "nan").
std::optional<double> strictDecimal(std::string_view text);

}  // namespace norvale::camera
