/*
 * Tests for the date helpers, which turn a Date (seconds since the epoch, as a double) into stamps
 * and local-time text, shift it by calendar units and parse text back. Local results follow the
 * process time zone, so each case sets the zone through TimeZoneScope. The New York instants
 * around the 2024 changes pin behaviour at the skipped and repeated hours. Non-finite or
 * out-of-range input yields the empty string or nullopt rather than a value.
 */
#include "foundation/date_helpers.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "time_zone_scope.h"

namespace norvale {
namespace {

using Opt = std::optional<std::string>;

// 2024-03-10 07:00:00 UTC: New York springs forward from 02:00 EST to 03:00 EDT.
constexpr double kSpringForwardUtc = 1710054000;
// 2024-11-03 06:00:00 UTC: New York falls back from 02:00 EDT to 01:00 EST.
constexpr double kFallBackUtc = 1730613600;

TEST(TimeStampTest, TruncatesTowardZero) {
  // The fraction is dropped toward zero, so -1.9 gives "-1", not "-2". NaN, infinity and
  // magnitudes beyond int64 (1e19 is above about 9.22e18) give "".
  const std::vector<std::pair<double, std::string>> cases = {
      {1.9, "1"},
      {-1.9, "-1"},
      {0.1234, "0"},
      {0, "0"},
      {1700000000.999, "1700000000"},
      {std::nan(""), ""},
      {std::numeric_limits<double>::infinity(), ""},
      {1e19, ""},
      {-1e19, ""},
  };
  for (const auto& [seconds, expected] : cases) EXPECT_EQ(timeStamp(Date{seconds}), expected) << seconds;
}

TEST(MilliStampTest, RoundsHalfAwayFromZero) {
  // Seconds are scaled to milliseconds and halves round away from zero: 0.0025 s is 2.5 ms and
  // gives "3", -0.0025 gives "-3", and -0.0004 rounds to "0" with no minus sign. 1e17 s is 1e20
  // ms, past int64, so it gives "".
  const std::vector<std::pair<double, std::string>> cases = {
      {0.0025, "3"},
      {-0.0025, "-3"},
      {0.0024, "2"},
      {0.1234, "123"},
      {1.9, "1900"},
      {-0.0004, "0"},
      {1700000000.1235, "1700000000124"},
      {std::nan(""), ""},
      {1e17, ""},
  };
  for (const auto& [seconds, expected] : cases) EXPECT_EQ(milliStamp(Date{seconds}), expected) << seconds;
}

TEST(DisplayTextTest, FollowsTheTimeZone) {
  struct Case {
    const char* zone;
    double seconds;
    std::string day, day_minute, hour_minute;
  };
  // Epoch second 0 is 08:00 in Shanghai (UTC+8), 05:30 in Kolkata and 19:00 the previous day in
  // New York (UTC-5), so the calendar day itself changes with the zone.
  const std::vector<Case> cases = {
      {"Asia/Shanghai", 0.1234, "1970-01-01", "1970-01-01 08:00", "08:00"},
      {"UTC", 0.1234, "1970-01-01", "1970-01-01 00:00", "00:00"},
      {"America/New_York", 0.1234, "1969-12-31", "1969-12-31 19:00", "19:00"},
      {"Asia/Kolkata", 0, "1970-01-01", "1970-01-01 05:30", "05:30"},
      // Daylight saving: the second before and the second of the change.
      {"America/New_York", kSpringForwardUtc - 1, "2024-03-10", "2024-03-10 01:59", "01:59"},
      {"America/New_York", kSpringForwardUtc, "2024-03-10", "2024-03-10 03:00", "03:00"},
      {"America/New_York", kFallBackUtc - 1, "2024-11-03", "2024-11-03 01:59", "01:59"},
      {"America/New_York", kFallBackUtc, "2024-11-03", "2024-11-03 01:00", "01:00"},
      {"Europe/Berlin", 1711846800, "2024-03-31", "2024-03-31 03:00", "03:00"},  // 01:00 UTC
  };
  for (const auto& c : cases) {
    test::TimeZoneScope zone(c.zone);
    const Date date{c.seconds};
    EXPECT_EQ(yyyyMMdd(date), c.day) << c.zone << " " << c.seconds;
    EXPECT_EQ(yyyyMMddHHmm(date), c.day_minute) << c.zone << " " << c.seconds;
    EXPECT_EQ(HHmm(date), c.hour_minute) << c.zone << " " << c.seconds;
  }
}

TEST(PostponeTest, ClampsMonthEndsAndKeepsLocalTimeOverDaylightSaving) {
  struct Case {
    const char* zone;
    double seconds;
    int64_t years, months, days;
    std::string expected;
  };
  const char* kPattern = "yyyy-MM-dd HH:mm";
  const double jan31_2023 = 1675166400;     // 2023-01-31 12:00 UTC
  const double jan31_2024 = 1706702400;     // 2024-01-31 12:00 UTC
  const double mar31_2024 = 1711886400;     // 2024-03-31 12:00 UTC
  const double ny_mar09_noon = 1710003600;  // 2024-03-09 12:00 EST
  // A month shift clamps to the target month's last day: Jan 31 plus one month is Feb 28, or Feb
  // 29 in 2024. Years and months apply before days, so 2024-03-31 minus one year is 2023-03-31,
  // and minus 31 days is then 2023-02-28. Days move the local date, so New York noon stays noon
  // across the 23-hour day.
  const std::vector<Case> cases = {
      {"UTC", jan31_2023, 0, 0, 0, "2023-01-31 12:00"},
      {"UTC", jan31_2023, 0, 1, 0, "2023-02-28 12:00"},
      {"UTC", jan31_2023, 0, 12, 0, "2024-01-31 12:00"},
      {"UTC", jan31_2024, 0, 1, 0, "2024-02-29 12:00"},
      {"UTC", jan31_2024, 1, 1, 0, "2025-02-28 12:00"},
      {"UTC", jan31_2023, 0, 1, 1, "2023-03-01 12:00"},  // the day is added after clamping
      {"UTC", mar31_2024, 0, -1, 0, "2024-02-29 12:00"},
      {"UTC", mar31_2024, -1, 0, -31, "2023-02-28 12:00"},
      {"UTC", jan31_2024, 0, 0, 366, "2025-01-31 12:00"},
      {"America/New_York", ny_mar09_noon, 0, 0, 1, "2024-03-10 12:00"},  // a 23-hour day
      {"America/New_York", ny_mar09_noon, 0, 0, -1, "2024-03-08 12:00"},
      {"Asia/Shanghai", jan31_2023, 0, 1, 0, "2023-02-28 20:00"},
  };
  for (const auto& c : cases) {
    test::TimeZoneScope zone(c.zone);
    // The shift works in local time. In Shanghai, jan31_2023 is 20:00 local, so one month later is
    // 2023-02-28 20:00.
    EXPECT_EQ(postpone(Date{c.seconds}, c.years, c.months, c.days, kPattern), c.expected)
        << c.zone << " " << c.years << "/" << c.months << "/" << c.days;
  }
}

TEST(PostponeTest, UnfitInputGivesTheEmptyText) {
  test::TimeZoneScope zone("UTC");
  // Adding 2^40 years leaves the calendar's range and gives "", as does a NaN date, while a zero
  // shift just formats the date in the given pattern.
  EXPECT_EQ(postpone(Date{0}, int64_t{1} << 40, 0, 0, "yyyy"), "");
  EXPECT_EQ(postpone(Date{std::nan("")}, 0, 0, 0, "yyyy"), "");
  EXPECT_EQ(postpone(Date{0}, 0, 0, 0, "yyyy.MM.dd"), "1970.01.01");
}

TEST(ToDateTest, SecondsAndMillisecondsTexts) {
  test::TimeZoneScope zone("UTC");
  // Seconds are parsed as a double and the fraction is kept, so 1.5 gives "01.500". Unparsable
  // text, infinity, NaN or values as far out as 1e300 give nullopt.
  const std::vector<std::tuple<std::string, std::string, Opt>> seconds_cases = {
      {"0", "yyyy-MM-dd HH:mm:ss", "1970-01-01 00:00:00"},
      {"1.5", "ss.SSS", "01.500"},  // the fraction is kept
      {"-1", "yyyy-MM-dd HH:mm:ss", "1969-12-31 23:59:59"},
      {"abc", "yyyy", std::nullopt},
      {"", "yyyy", std::nullopt},
      {"inf", "yyyy", std::nullopt},
      {"nan", "yyyy", std::nullopt},
      {"1e300", "yyyy", std::nullopt},
  };
  for (const auto& [text, pattern, expected] : seconds_cases)
    EXPECT_EQ(toDate(text, pattern), expected) << text;

  // Milliseconds are divided by 1000 and truncated toward zero to whole seconds: 999 is second 0,
  // 1999.9 is second 1 and -1500 is second -1. The leftover milliseconds are dropped, so "ss.SSS"
  // shows "00.000" for 999.
  const std::vector<std::tuple<std::string, Opt>> milli_cases = {
      {"999", toDate("0", "HH:mm:ss")},
      {"1999.9", toDate("1", "HH:mm:ss")},
      {"-1500", toDate("-1", "HH:mm:ss")},  // truncated toward zero
      {"1700000000123", toDate("1700000000", "HH:mm:ss")},
      {"x", std::nullopt},
      {"inf", std::nullopt},
      {"-nan", std::nullopt},
      {"1e30", std::nullopt},
  };
  for (const auto& [text, expected] : milli_cases)
    EXPECT_EQ(milliStampToDate(text, "HH:mm:ss"), expected) << text;
  EXPECT_EQ(milliStampToDate("999", "ss.SSS"), Opt("00.000"));
}

TEST(ToTimeStampTest, ParsesWholeTextInTheRightZone) {
  struct Case {
    const char* zone;
    std::string text, pattern;
    Opt expected;
  };
  // The whole text must match the pattern. An explicit offset such as +0900 overrides the zone;
  // otherwise the text is read in the process zone, so 00:00:42 in Tokyo is 42 - 9×3600 = -32358.
  // In New York, 01:30 on 2024-03-10 is EST, 1800 s before kSpringForwardUtc; 03:30 is EDT, 1800 s
  // after it. Trailing text, month 13, non-date text and empty text give nullopt.
  const std::vector<Case> cases = {
      {"Asia/Tokyo", "1970-01-01T00:00:42+0000", "yyyy-MM-dd'T'HH:mm:ssZ", "42"},
      {"UTC", "1970-01-01T09:00:42+0900", "yyyy-MM-dd'T'HH:mm:ssZ", "42"},
      {"Asia/Tokyo", "1970-01-01 00:00:42", "yyyy-MM-dd HH:mm:ss", "-32358"},
      {"America/New_York", "2024-03-10 03:30:00", "yyyy-MM-dd HH:mm:ss", "1710055800"},  // EDT
      {"America/New_York", "2024-03-10 01:30:00", "yyyy-MM-dd HH:mm:ss", "1710052200"},  // EST
      {"America/New_York", "2024-07-01 00:00:00", "yyyy-MM-dd HH:mm:ss", "1719806400"},
      {"UTC", "1969-12-31 23:59:59", "yyyy-MM-dd HH:mm:ss", "-1"},
      {"UTC", "1970-01-01 00:00:42 trailing", "yyyy-MM-dd HH:mm:ss", std::nullopt},
      {"UTC", "1970-13-01 00:00:00", "yyyy-MM-dd HH:mm:ss", std::nullopt},
      {"UTC", "not a date", "yyyy-MM-dd", std::nullopt},
      {"UTC", "", "yyyy-MM-dd", std::nullopt},
  };
  for (const auto& c : cases) {
    test::TimeZoneScope zone(c.zone);
    EXPECT_EQ(toTimeStamp(c.text, c.pattern), c.expected) << c.zone << " " << c.text;
  }
}

TEST(FormatterCacheTest, AZoneChangeIsSeenByTheNextCall) {
  // The same pattern formatted in two zones in a row: a formatter cached for
  // the first zone must not answer for the second.
  const Date date{0};
  std::string first, second;
  {
    test::TimeZoneScope zone("Asia/Shanghai");
    first = HHmm(date);
  }
  {
    test::TimeZoneScope zone("America/Los_Angeles");
    // Los Angeles is UTC-8, so epoch 0 is 16:00 there; this result appears only if the formatter
    // takes up the new zone instead of reusing the Shanghai one.
    second = HHmm(date);
  }
  EXPECT_EQ(first, "08:00");
  EXPECT_EQ(second, "16:00");
}

}  // namespace
}  // namespace norvale
