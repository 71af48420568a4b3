#pragma once
// Release dates of the start-up reply as whole calendar days. Comparing day
// numbers rather than local midnights keeps a daylight-saving change from
// making a release an hour more or less than N days newer. Pure; any thread.

#include <cstdint>
#include <optional>
#include <string_view>

namespace norvale::cloud {

// Days since 1970-01-01 of an eight-digit "yyyyMMdd" text (calendar year,
// a real date of the Gregorian calendar); none for anything else.
std::optional<std::int64_t> calendarDayFromYyyyMMdd(std::string_view text);

// Seconds since 1970 of local midnight of that day (the current TZ); 0 for a
// text that is not such a date.
double localMidnightFromYyyyMMdd(std::string_view text);

// The leading decimal integer of a text, as the C library reads one: leading
// white space, an optional sign, digits; saturated at the int64 range; 0 when
// the text does not start with a number.
std::int64_t leadingInteger(std::string_view text);

}  // namespace norvale::cloud
