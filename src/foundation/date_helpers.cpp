/*
 * Converts Date values to stamp texts and formatted texts and back. All formatting goes through
 * the per-thread formatter cache and the shared format helper, which refuses non-finite instants
 * and those beyond ICU's range. Conversions to integers go through toInt64, so out-of-range values
 * become the empty text or none instead of undefined casts.
 */
#include "foundation/date_helpers.h"

#include <cmath>
#include <memory>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "foundation/date_format_cache.h"
#include "foundation/string_helpers.h"
#include "foundation/unicode_text.h"

namespace norvale {
namespace {

// 2^63 as a double; every double strictly below it converts to int64.
constexpr double kTwo63 = 9223372036854775808.0;

std::optional<int64_t> toInt64(double value) {
  // Both bounds are exact powers of two as doubles: -2^63 itself is accepted, while 2^63 is not.
  if (!std::isfinite(value) || value >= kTwo63 || value < -kTwo63) return std::nullopt;
  return static_cast<int64_t>(value);
}

// ICU keeps instants as milliseconds in a double; stay inside its range.
constexpr double kMaxIcuMillis = 1.8e17;

std::optional<std::string> format(double millis, icu::SimpleDateFormat* formatter) {
  if (!formatter || !std::isfinite(millis) || std::fabs(millis) > kMaxIcuMillis) return std::nullopt;
  icu::UnicodeString out;
  formatter->format(static_cast<UDate>(millis), out);
  return detail::toUtf8(out);
}

std::string fixedFormat(Date date, std::string_view pattern) {
  return format(date.seconds_since_1970 * 1000.0, detail::dateFormatter(pattern)).value_or("");
}

}  // namespace

Date Date::now() { return fromTimePoint(std::chrono::system_clock::now()); }

Date Date::fromTimePoint(std::chrono::system_clock::time_point t) {
  // The sub-second part is kept as the fraction of the double.
  return Date{std::chrono::duration<double>(t.time_since_epoch()).count()};
}

std::string timeStamp(Date date) {
  const auto seconds = toInt64(std::trunc(date.seconds_since_1970));
  return seconds ? std::to_string(*seconds) : std::string();
}

std::string milliStamp(Date date) {
  const auto millis = toInt64(std::round(date.seconds_since_1970 * 1000.0));
  return millis ? std::to_string(*millis) : std::string();
}

std::string yyyyMMdd(Date date) { return fixedFormat(date, "yyyy-MM-dd"); }
std::string yyyyMMddHHmm(Date date) { return fixedFormat(date, "yyyy-MM-dd HH:mm"); }
std::string HHmm(Date date) { return fixedFormat(date, "HH:mm"); }
std::string formatDate(Date date, std::string_view pattern) { return fixedFormat(date, pattern); }

std::string postpone(Date date, int64_t year, int64_t month, int64_t days, std::string_view returnFormat) {
  const double millis = date.seconds_since_1970 * 1000.0;
  if (!std::isfinite(millis) || std::fabs(millis) > kMaxIcuMillis) return {};
  // ICU's add takes int32 amounts, so wider shifts are refused rather than narrowed.
  for (int64_t amount : {year, month, days})
    if (amount < INT32_MIN || amount > INT32_MAX) return {};

  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
  // Falls back to GMT when the default zone cannot be created. The shift always uses the Gregorian
  // calendar, while the result is written with the locale's calendar.
  icu::GregorianCalendar calendar(zone ? *zone : *icu::TimeZone::getGMT(), status);
  calendar.setTime(millis, status);
  // Larger units first; add() keeps the day inside the target month.
  calendar.add(UCAL_YEAR, static_cast<int32_t>(year), status);
  calendar.add(UCAL_MONTH, static_cast<int32_t>(month), status);
  calendar.add(UCAL_DATE, static_cast<int32_t>(days), status);
  // Errors from setTime and from each add accumulate in status, so one check after getTime covers
  // them all.
  const UDate shifted = calendar.getTime(status);
  if (U_FAILURE(status)) return {};
  return format(shifted, detail::dateFormatter(returnFormat)).value_or("");
}

std::optional<std::string> toDate(std::string_view seconds, std::string_view formatter) {
  const auto value = toDouble(seconds);
  if (!value) return std::nullopt;
  return format(*value * 1000.0, detail::dateFormatter(formatter));
}

std::optional<std::string> milliStampToDate(std::string_view millis, std::string_view formatter) {
  const auto value = toDouble(millis);
  if (!value) return std::nullopt;
  // "-1500" gives -1.5, which is truncated to -1 whole second before formatting.
  const auto seconds = toInt64(std::trunc(*value / 1000.0));
  if (!seconds) return std::nullopt;
  return toDate(std::to_string(*seconds), formatter);
}

std::optional<std::string> toTimeStamp(std::string_view text, std::string_view formatter) {
  auto* parser = detail::dateFormatter(formatter);
  const auto units = detail::toUtf16(text);
  if (!parser || !units || units->isEmpty()) return std::nullopt;
  icu::ParsePosition position(0);
  const UDate parsed = parser->parse(*units, position);
  // Trailing unparsed text also fails: "12:30x" with pattern "HH:mm" stops before "x", so the
  // index differs from the length.
  if (position.getErrorIndex() >= 0 || position.getIndex() != units->length()) return std::nullopt;
  // A parse giving -1500 ms floors to -1500 and becomes -1.5 s, which timeStamp truncates to "-1".
  return timeStamp(Date{std::floor(parsed) / 1000.0});
}

}  // namespace norvale
