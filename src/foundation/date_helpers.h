#pragma once
// Time stamps and date texts. Patterns use the Unicode date-format syntax
// ("yyyy-MM-dd HH:mm"). Formatting uses the default locale (its calendar) and
// the default time zone as ICU sees them; formatters are cached per pattern,
// locale and zone. Pure functions of their inputs and of those settings;
// safe from any thread; never throw. Unfit input gives none or the empty text.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace norvale {

// An instant: seconds since 1970-01-01 00:00:00 UTC as a 64-bit real.
struct Date {
  double seconds_since_1970 = 0;

  static Date now();
  static Date fromTimePoint(std::chrono::system_clock::time_point t);
};

// Whole seconds, truncated toward zero ("-1" for -1.9 s); the empty text for
// a value that is not finite or lies outside int64.
std::string timeStamp(Date date);

// Milliseconds rounded half away from zero; the empty text when not finite or
// outside int64.
std::string milliStamp(Date date);

std::string yyyyMMdd(Date date);      // "yyyy-MM-dd"
std::string yyyyMMddHHmm(Date date);  // "yyyy-MM-dd HH:mm"
std::string HHmm(Date date);          // "HH:mm"

// The date formatted with `pattern`; the empty text when the pattern is refused.
std::string formatDate(Date date, std::string_view pattern);

// The date moved by years, months and days in the Gregorian calendar (a day
// past the end of the target month clamps to its last day), written with
// `returnFormat`; the empty text when the shift has no result.
std::string postpone(Date date, int64_t year, int64_t month, int64_t days, std::string_view returnFormat);

// A seconds text (fraction kept) written with `formatter`; none when not a number.
std::optional<std::string> toDate(std::string_view seconds, std::string_view formatter);

// A milliseconds text, truncated to whole seconds, written with `formatter`.
std::optional<std::string> milliStampToDate(std::string_view millis, std::string_view formatter);

// The whole text parsed with `formatter` (a zone field decides the zone, else
// the default zone); its timeStamp, or none when it does not parse.
std::optional<std::string> toTimeStamp(std::string_view text, std::string_view formatter);

}  // namespace norvale
