/*
 * Tests for CalenderUtil, which turns "yyyy-MM-dd" or "yyyyMMdd" text into localised date phrases,
 * names weekdays and months by number, and steps a compact date to the next day. A language code
 * selects the tables: zh-Hans gets the Chinese forms, while es, en-US and upper-case ZH get the
 * English ones. Expected texts are compared literally, so separators and trailing spaces in the
 * tables are part of what is checked.
 */
#include "foundation/calender_util.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "time_zone_scope.h"

namespace norvale {
namespace {

TEST(CalenderUtilTest, DateTextsInEveryLanguage) {
  struct Case {
    const char* language;
    std::string all, mon_day, mon_year;
  };
  // Each language has its own order and separators for 2024-03-05. English gives "Mar.05.2024",
  // the German and French month-day forms end in a space, and Italian joins month and number with
  // nothing between.
  const std::vector<Case> cases = {
      {"en", "Mar.05.2024", "Mar.05", "Mar.2024"},          {"de", "05.März 2024", "05.März ", "März 2024"},
      {"fr", "05 mars 2024", "05 mars ", "mars 2024"},      {"it", "05 Mar 2024", "Mar05", "Mar2024"},
      {"ja", "2024年3月05日", "3月05日", "2024年3月"},      {"zh", "2024年3月05日", "3月05日", "2024年3月"},
      {"zh-Hans", "2024年3月05日", "3月05日", "2024年3月"}, {"ZH", "Mar.05.2024", "Mar.05", "Mar.2024"},
      {"en-US", "Mar.05.2024", "Mar.05", "Mar.2024"},       {"es", "Mar.05.2024", "Mar.05", "Mar.2024"},
  };
  for (const auto& c : cases) {
    // Both input layouts are tried for every language, so a change to either parser must keep them
    // producing identical text.
    for (const char* date : {"2024-03-05", "20240305"}) {  // both forms give the same texts
      EXPECT_EQ(CalenderUtil::dateDescAll(date, c.language), c.all) << c.language << " " << date;
      EXPECT_EQ(CalenderUtil::dateDescMonAndDay(date, c.language), c.mon_day) << c.language << " " << date;
      EXPECT_EQ(CalenderUtil::dateMonAndYear(date, c.language), c.mon_year) << c.language << " " << date;
    }
  }
  // The client's own language is English.
  EXPECT_EQ(CalenderUtil::dateDescAll("2024-03-05"), "Mar.05.2024");
}

TEST(CalenderUtilTest, PiecesAreUsedVerbatim) {
  // Pieces are copied as written: "5" stays "5". In dashed input the third dash piece is the day,
  // so "05T10" is kept whole and a fourth piece such as "extra" is dropped. Compact input takes a
  // fixed slice, so "T235959" is ignored.
  EXPECT_EQ(CalenderUtil::dateDescAll("2024-3-5", "en"), "Mar.5.2024");
  EXPECT_EQ(CalenderUtil::dateDescMonAndDay("2024-03-05T10", "en"), "Mar.05T10");
  EXPECT_EQ(CalenderUtil::dateDescAll("2024-12-31-extra", "en"), "Dec.31.2024");
  EXPECT_EQ(CalenderUtil::dateDescAll("20241231T235959", "en"), "Dec.31.2024");
}

TEST(CalenderUtilTest, UnreadableDatesGiveTheEmptyText) {
  // Month 00 or 13, a short compact form, empty text, letters in the month or an empty month piece
  // all make every formatter return the empty string, in any language.
  for (const char* date : {"2024-00-05", "2024-13-05", "20240005", "20241305", "2024-03", "2024030", "",
                           "2024-xx-05", "2024--05"}) {
    EXPECT_EQ(CalenderUtil::dateDescAll(date, "en"), "") << date;
    EXPECT_EQ(CalenderUtil::dateDescMonAndDay(date, "ja"), "") << date;
    EXPECT_EQ(CalenderUtil::dateMonAndYear(date, "de"), "") << date;
  }
}

TEST(CalenderUtilTest, NumberedNamesAndTheirBounds) {
  EXPECT_EQ(CalenderUtil::daysWithNumber(1, "en"), "Sun");
  EXPECT_EQ(CalenderUtil::daysShortWithNumber(7, "de"), "S");
  EXPECT_EQ(CalenderUtil::monthWithNumber(10, "it"), "Ottombre");
  EXPECT_EQ(CalenderUtil::monthWithNumber(3, "de"), "März");
  EXPECT_EQ(CalenderUtil::daysWithNumber(2, "zh-TW"), "周一");
  EXPECT_EQ(CalenderUtil::daysWithNumber(2, "ja"), "月");
  // Months run 1 to 12 and weekdays 1 to 7 starting with Sunday (1 gives "Sun"). Anything outside
  // those ranges, including the int64 extremes, returns the empty string.
  for (int64_t n : std::vector<int64_t>{0, 13, -1, INT64_MAX})
    EXPECT_EQ(CalenderUtil::monthWithNumber(n, "en"), "") << n;
  for (int64_t n : std::vector<int64_t>{0, 8, INT64_MIN}) {
    EXPECT_EQ(CalenderUtil::daysWithNumber(n, "en"), "") << n;
    EXPECT_EQ(CalenderUtil::daysShortWithNumber(n, "fr"), "") << n;
  }
  // monthShortWithNumber takes only a number and returns the empty string even for the in-range
  // values 1 and 12.
  for (int64_t n : {1, 12}) EXPECT_EQ(CalenderUtil::monthShortWithNumber(n), "");
}

TEST(CalenderUtilTest, WholeTables) {
  // Every code, even the unknown "xx", gets full 12-month and 7-day tables, so callers can index
  // them without checking the size.
  for (const char* code : {"en", "de", "fr", "it", "ja", "zh", "xx"}) {
    EXPECT_EQ(CalenderUtil::MonStringWithLanguage(code).size(), 12u) << code;
    EXPECT_EQ(CalenderUtil::MonshortWithLanguage(code).size(), 12u) << code;
    EXPECT_EQ(CalenderUtil::shortDayDesc(code).size(), 7u) << code;
    EXPECT_EQ(CalenderUtil::singleDayDesc(code).size(), 7u) << code;
  }
  EXPECT_EQ(CalenderUtil::MonshortWithLanguage("fr")[7], "âout ");
  EXPECT_EQ(CalenderUtil::shortDayDesc("it")[6], "Sat");
  EXPECT_EQ(CalenderUtil::singleDayDesc("zh")[1], "一");
  // The argument-free lists equal the English tables.
  EXPECT_EQ(CalenderUtil::currentMonList(), CalenderUtil::MonshortWithLanguage("en"));
  EXPECT_EQ(CalenderUtil::daysListShort(), CalenderUtil::singleDayDesc("en"));
}

TEST(CalenderUtilTest, NextDay) {
  // Leap years are honoured (20240228 gives 20240229, 20230228 gives 20230301) and the year rolls
  // over. An impossible day, a wrong length, dashes, letters or empty text give the empty string.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"20240228", "20240229"}, {"20240229", "20240301"}, {"20241231", "20250101"}, {"20230228", "20230301"},
      {"20240230", ""},         {"2024022", ""},          {"2024-02-28", ""},       {"", ""},
      {"abcdefgh", ""},
  };
  // Midnight of 2018-11-04 never happened in Sao Paulo (clocks went from
  // 00:00 to 01:00); the day must still move by one.
  for (const char* zone : {"UTC", "America/Sao_Paulo", "Pacific/Kiritimati"}) {
    // Every case is repeated in several local zones, so the result must not depend on where local
    // midnight falls.
    test::TimeZoneScope scope(zone);
    for (const auto& [date, expected] : cases)
      EXPECT_EQ(CalenderUtil::getNextDayDateString(date), expected) << date;
    EXPECT_EQ(CalenderUtil::getNextDayDateString("20181103"), "20181104") << zone;
    // The day after 20181104 must be 20181105 even in a zone where that day's midnight was
    // skipped.
    EXPECT_EQ(CalenderUtil::getNextDayDateString("20181104"), "20181105") << zone;
  }
}

}  // namespace
}  // namespace norvale
