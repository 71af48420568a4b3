/*
 * Parses strict eight-digit "yyyyMMdd" text into a checked civil date, then gives it either as a
 * day count since 1970 or as local midnight through mktime. leadingInteger reads a decimal prefix
 * the way strtoll does, clamped to the int64 range.
 */
#include "cloud/calendar_day.h"

#include <chrono>
#include <ctime>
#include <limits>

namespace norvale::cloud {
namespace {

std::optional<std::chrono::year_month_day> civilDate(std::string_view text) {
  // Length and digit checks come first, so number() only ever reads digits; "2024-1-1" is rejected
  // here.
  if (text.size() != 8) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  auto number = [&](std::size_t from, std::size_t count) {
    int v = 0;
    for (std::size_t i = from; i < from + count; ++i) v = v * 10 + (text[i] - '0');
    return v;
  };
  const std::chrono::year_month_day date{std::chrono::year(number(0, 4)),
                                         std::chrono::month(static_cast<unsigned>(number(4, 2))),
                                         std::chrono::day(static_cast<unsigned>(number(6, 2)))};
  // ok() rejects dates that do not exist, such as "20230229" or month 13.
  if (!date.ok()) return std::nullopt;
  return date;
}

}  // namespace

std::optional<std::int64_t> calendarDayFromYyyyMMdd(std::string_view text) {
  const auto date = civilDate(text);
  if (!date) return std::nullopt;
  // sys_days counts whole days, so "19700102" gives 1.
  return std::chrono::sys_days(*date).time_since_epoch().count();
}

double localMidnightFromYyyyMMdd(std::string_view text) {
  const auto date = civilDate(text);
  if (!date) return 0;
  std::tm tm{};
  tm.tm_year = static_cast<int>(date->year()) - 1900;
  tm.tm_mon = static_cast<int>(static_cast<unsigned>(date->month())) - 1;
  tm.tm_mday = static_cast<int>(static_cast<unsigned>(date->day()));
  // -1 lets mktime decide whether daylight saving applies on that day.
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  // A mktime failure gives 0, the same as invalid text.
  return t == static_cast<std::time_t>(-1) ? 0 : static_cast<double>(t);
}

std::int64_t leadingInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t v = 0;
  bool saturated = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int d = text[i] - '0';
    // Stops before v * 10 + d passes the maximum; "-9223372036854775808" saturates and returns the
    // minimum.
    if (!saturated && v > (kMax - d) / 10) saturated = true;
    if (!saturated) v = v * 10 + d;
  }
  if (saturated) return negative ? std::numeric_limits<std::int64_t>::min() : kMax;
  return negative ? -v : v;
}

}  // namespace norvale::cloud
