#pragma once
// ICU date formatters cached per pattern, locale and time zone, one cache per
// thread (a formatter is not safe to share between threads). Internal.
#include <string_view>

#include <unicode/smpdtfmt.h>

namespace norvale::detail {

// A formatter for `pattern` in the current default locale and time zone, with
// the locale's own calendar; strict parsing. Null when ICU refuses the pattern.
// The pointer stays valid on this thread until the next call.
icu::SimpleDateFormat* dateFormatter(std::string_view pattern);

// The same with the Gregorian calendar whatever the locale's calendar.
icu::SimpleDateFormat* gregorianDateFormatter(std::string_view pattern);

}  // namespace norvale::detail
