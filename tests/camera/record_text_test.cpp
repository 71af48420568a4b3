/*
 * Checks the text helpers behind the records: UTF-16 slicing and length with bounds and encoding
 * checks, window times as hours:minutes, a strict decimal parser, and dotted version comparison.
 * The first four report bad input as an empty optional.
 */
#include "camera/record_text.h"

#include <gtest/gtest.h>

namespace norvale::camera {
namespace {

TEST(RecordText, Utf16SlicesAreBoundsChecked) {
  struct Case {
    std::string text;
    size_t start, count;
    std::optional<std::string> expected;
  };
  const std::string grin = "\xF0\x9F\x98\x80";  // two UTF-16 units
  // start and count are UTF-16 units, and the slice must end inside the text: start 4 with count 0
  // on "abcd" gives "", while start 5 is refused. A slice may not split a pair, the input must be
  // valid UTF-8, and SIZE_MAX in either place is refused instead of wrapping.
  const std::vector<Case> cases{
      {"abcd", 0, 2, "ab"},
      {"abcd", 2, 2, "cd"},
      {"abcd", 3, 2, std::nullopt},
      {"abcd", 4, 0, ""},
      {"abcd", 5, 0, std::nullopt},
      {"", 0, 1, std::nullopt},
      {"a" + grin + "b", 1, 2, grin},
      {"a" + grin + "b", 0, 2, std::nullopt},
      {"a" + grin + "b", 2, 2, std::nullopt},
      {"\xC3\xA9x", 0, 1, "\xC3\xA9"},
      {"\xC3", 0, 1, std::nullopt},
      {"\xED\xA0\x80", 0, 1, std::nullopt},  // an encoded surrogate is not UTF-8
      {"abcd", SIZE_MAX, 1, std::nullopt},
      {"abcd", 1, SIZE_MAX, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " @" + std::to_string(c.start) + "+" + std::to_string(c.count));
    EXPECT_EQ(utf16Slice(c.text, c.start, c.count), c.expected);
  }
  EXPECT_EQ(utf16Length("a" + grin), 3u);
  EXPECT_FALSE(utf16Length("\xC0\x80"));  // overlong form
}

TEST(RecordText, WindowTimes) {
  // Six digits or an hh:mm prefix give hours:minutes. Four bare digits, the empty string and
  // partial forms such as "1:2:3" give nothing.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
      {"180000", "18:00"},
      {"18:30:00", "18:30"},
      {"09:30", "09:30"},
      {"18:00", "18:00"},
      {"1800", std::nullopt},
      {"", std::nullopt},
      {":::::", ":00"},
      {"::::::::", ":00"},
      {"1:2:3", std::nullopt},
      {"1::::", std::nullopt},
      {"12:3::", std::nullopt},
      {"1\xF0\x9F\x98\x80"
       "2345",
       std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(windowTimeText(text), expected) << text;
}

TEST(RecordText, StrictDecimal) {
  // Only a sign, digits and a fraction with digits on both sides of the point pass. Spaces,
  // commas, exponents, hex, inf and nan fail, and so does a 400-digit run.
  const std::vector<std::pair<std::string, std::optional<double>>> cases{
      {"1765500000000", 1765500000000.0},
      {"-5", -5.0},
      {"+7", 7.0},
      {"12.5", 12.5},
      {"0", 0.0},
      {"", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"inf", std::nullopt},
      {"infinity", std::nullopt},
      {"nan", std::nullopt},
      {"0x1p60", std::nullopt},
      {"0x10", std::nullopt},
      {"1e20", std::nullopt},
      {"1.", std::nullopt},
      {".5", std::nullopt},
      {"-", std::nullopt},
      {"1,5", std::nullopt},
      {"++1", std::nullopt},
      {std::string(400, '9'), std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(strictDecimal(text), expected) << text;
}

TEST(RecordText, VersionOrder) {
  // Parts compare as numbers, so 9 sorts below 10. Missing parts count as zero, a "v" and leading
  // zeros are ignored, and texts without numbers compare equal.
  EXPECT_LT(compareVersions("1.9", "1.10"), 0);
  EXPECT_GT(compareVersions("1.10", "1.9"), 0);
  EXPECT_EQ(compareVersions("1.2", "1.2.0"), 0);
  EXPECT_EQ(compareVersions("v01.002", "1.2"), 0);
  EXPECT_EQ(compareVersions("", "abc"), 0);
  EXPECT_GT(compareVersions("1.0.1-beta", "1.0"), 0);
}

}  // namespace
}  // namespace norvale::camera
