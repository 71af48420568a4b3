/*
 * Checks the Policy record: empty input, the hours:minutes form of its start and end times with
 * the fallbacks 09:00 and 17:00, equality over every field, and copying.
 */
#include "camera/policy.h"

#include <functional>

#include <gtest/gtest.h>

namespace norvale::camera {
namespace {

// Parses a Policy, falling back to Policy{} when the text yields nothing.
Policy read(const char* text) { return cloud::recordFromText<Policy>(text).value_or(Policy{}); }

TEST(Policy, EmptyObjectHasNoValuesAndFallbackTimes) {
  const Policy p = read("{}");
  EXPECT_FALSE(p.no || p.format || p.quality || p.startTime || p.endTime || p.weekDays);
  EXPECT_FALSE(p.enable);
  // Missing times show these fallbacks, never empty text.
  EXPECT_EQ(p.formatStartTime(), "09:00");
  EXPECT_EQ(p.formatEndTime(), "17:00");
}

TEST(Policy, FormatsTimesOfDay) {
  struct Case {
    std::optional<std::string> time;
    std::string start, end;
  };
  // The same text goes into both fields, so rows expecting 09:00 and 17:00 are fallbacks. "180000"
  // shows as 18:00, and "93000" as 93:00 since hours are not range-checked, while "0930" and
  // "9:30" are refused.
  const std::vector<Case> cases{
      {std::nullopt, "09:00", "17:00"},
      {"", "09:00", "17:00"},
      {"0930", "09:00", "17:00"},
      {"9:30", "09:00", "17:00"},
      {"180000", "18:00", "18:00"},
      {"000000", "00:00", "00:00"},
      {"09:30", "09:30", "09:30"},
      {"23:59:59", "23:59", "23:59"},
      {"235959", "23:59", "23:59"},
      {"93000", "93:00", "93:00"},
      // Too little left once the colons are gone: the fallback, never a read past the end.
      {"1:2:3", "09:00", "17:00"},
      {":::::", "09:00", "17:00"},
      {"1::::", "09:00", "17:00"},
      // Slices are UTF-16 units; a cut inside a surrogate pair is refused.
      {"\xC3\xA9\xC3\xA9:\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9:\xC3\xA9\xC3\xA9",
       "\xC3\xA9\xC3\xA9:\xC3\xA9\xC3\xA9"},
      {"1\xF0\x9F\x98\x80"
       "2345",
       "09:00", "17:00"},
      {"\xFF\xFE"
       "12345",
       "09:00", "17:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time.value_or("<absent>"));
    Policy p;
    p.startTime = c.time;
    p.endTime = c.time;
    EXPECT_EQ(p.formatStartTime(), c.start);
    EXPECT_EQ(p.formatEndTime(), c.end);
  }
}

TEST(Policy, EqualityComparesEveryField) {
  const Policy base = read(R"({"no": "1", "enable": true, "format": "f", "quality": "q",
      "startTime": "080000", "endTime": "170000", "weekDays": ["1", "2"]})");
  EXPECT_EQ(base, read(R"({"no": "1", "enable": true, "format": "f", "quality": "q",
      "startTime": "080000", "endTime": "170000", "weekDays": ["1", "2"]})"));

  struct Case {
    const char* name;
    std::function<void(Policy&)> change;
  };
  // Each case alters one field. Comparison is exact, so letter case, a trailing space and the
  // order of weekDays all matter.
  const std::vector<Case> cases{
      {"no", [](Policy& p) { p.no = std::nullopt; }},
      {"enable", [](Policy& p) { p.enable = false; }},
      {"format case", [](Policy& p) { p.format = "F"; }},
      {"quality spacing", [](Policy& p) { p.quality = "q "; }},
      {"start", [](Policy& p) { p.startTime = "080001"; }},
      {"end", [](Policy& p) { p.endTime = std::nullopt; }},
      {"day order",
       [](Policy& p) {
         p.weekDays = std::vector<std::string>{"2", "1"};
       }},
      {"days absent", [](Policy& p) { p.weekDays = std::nullopt; }},
  };
  for (const auto& c : cases) {
    Policy other = base;
    c.change(other);
    EXPECT_NE(base, other) << c.name;
  }
  // An absent weekDays and an empty list are not equal, so code that clears the days decides which
  // of the two forms it stores.
  Policy absentDays, emptyDays;
  emptyDays.weekDays = std::vector<std::string>{};
  EXPECT_NE(absentDays, emptyDays);
}

TEST(Policy, CopyIsIndependent) {
  const Policy original = read(R"({"startTime": "080000", "weekDays": ["1"]})");
  Policy copy = original;
  EXPECT_EQ(copy, original);
  copy.startTime = "090000";
  // weekDays is held by value inside the optional, so the push on the copy leaves the original
  // with one entry.
  copy.weekDays->push_back("2");
  EXPECT_EQ(original.startTime, "080000");
  EXPECT_EQ(original.weekDays->size(), 1u);
  EXPECT_NE(copy, original);
}

}  // namespace
}  // namespace norvale::camera
