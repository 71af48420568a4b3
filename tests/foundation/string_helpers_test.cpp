/*
 * Tests the string helpers: cutting text between markers or by a count of UTF-16 units, comparing
 * case-insensitively, trimming, splitting, mapping the URL-safe base64 alphabet, converting to
 * bool and numbers, and percent encoding and decoding. Inputs mix ASCII, CJK and a four-byte
 * emoji, so byte, code point and UTF-16 counts differ. The last test compares urlEncoded with
 * Python's quote over every ASCII character and some wider samples, and skips when python3 is not
 * found.
 */
#include "foundation/string_helpers.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace norvale {
namespace {

using Opt = std::optional<std::string>;

// "😀" is one code point, two UTF-16 units, four UTF-8 bytes; "中文" two units.
constexpr const char* kEmoji = "\xF0\x9F\x98\x80";

TEST(SubstringTest, CutsByMarkers) {
  struct Case {
    std::string text, from, to;
    Opt expected;
  };
  // The result lies between the first "from" and the next "to" after it. A missing marker gives
  // none, and markers next to each other give an empty string.
  const std::vector<Case> cases = {
      {"x=1;a=22;b=3", "a=", ";", "22"},
      {"a=22", "a=", ";", std::nullopt},
      {";a=22", "a=", ";", std::nullopt},  // a "to" before the marker is ignored
      {"a=;", "a=", ";", ""},
      {"abc", "", "c", std::nullopt},  // an empty marker never occurs
      {"abc", "a", "", std::nullopt},
      {"名字=中文;x", "名字=", ";", "中文"},
      {std::string("k=") + kEmoji + ";", "k=", ";", kEmoji},
  };
  for (const auto& c : cases) EXPECT_EQ(substring(c.text, c.from, c.to), c.expected) << c.text;
}

TEST(SubstringTest, OffsetCountsUtf16UnitsAndNeverSplitsACharacter) {
  struct Case {
    std::string text, from;
    int64_t offset;
    Opt expected;
  };
  const std::string emojis = std::string("T") + kEmoji + kEmoji + "x";
  // With "T", two emojis and "x", the offsets 2, 4 and 5 end on character boundaries, while 1 and
  // 3 end inside an emoji.
  const std::vector<Case> cases = {
      {"20200101T0930", "T", 2, "09"},
      {"20200101T0930", "T", 4, "0930"},
      {"20200101T0930", "T", 5, std::nullopt},  // fewer units follow
      {"20200101T0930", "Z", 1, std::nullopt},
      {"20200101T0930", "T", -1, std::nullopt},
      {"20200101T0930", "T", 0, ""},
      {emojis, "T", 2, kEmoji},  // one emoji is two units
      {emojis, "T", 4, std::string(kEmoji) + kEmoji},
      {emojis, "T", 5, std::string(kEmoji) + kEmoji + "x"},
      {emojis, "T", 1, std::nullopt},  // would split the surrogate pair
      {emojis, "T", 3, std::nullopt},
      {"前中文字", "前", 2, "中文"},  // CJK in the BMP: one unit each
  };
  for (const auto& c : cases)
    EXPECT_EQ(substring(c.text, c.from, c.offset), c.expected) << c.text << " " << c.offset;
}

TEST(SubstringTest, BeforeAndAfterAMarker) {
  // subStringTo keeps the text before the first marker and subStringFrom the text after it. Both
  // give none when the marker is absent or empty, and an empty string when the marker sits at the
  // edge.
  EXPECT_EQ(subStringTo("US=1", "="), Opt("US"));
  EXPECT_EQ(subStringTo("US", "="), std::nullopt);
  EXPECT_EQ(subStringTo("=1", "="), Opt(""));
  EXPECT_EQ(subStringTo("US", ""), std::nullopt);
  EXPECT_EQ(subStringFrom("a:b:c", ":"), Opt("b:c"));
  EXPECT_EQ(subStringFrom("a:b:c", ";"), std::nullopt);
  EXPECT_EQ(subStringFrom("abc:", ":"), Opt(""));
  EXPECT_EQ(subStringFrom(std::string(kEmoji) + "中" + kEmoji, "中"), Opt(kEmoji));
}

TEST(IgnoreCaseEqualTest, FoldsCaseAndHandlesAbsence) {
  EXPECT_TRUE(ignoreCaseEqual("Abc", "aBC"));
  EXPECT_TRUE(ignoreCaseEqual(std::nullopt, std::nullopt));
  EXPECT_FALSE(ignoreCaseEqual("a", std::nullopt));
  EXPECT_FALSE(ignoreCaseEqual(std::nullopt, "a"));
  EXPECT_FALSE(ignoreCaseEqual("abc", "abd"));
  EXPECT_TRUE(ignoreCaseEqual("STRASSE", "straße"));  // full case folding
  EXPECT_TRUE(ignoreCaseEqual("ÄÖÜ", "äöü"));
  EXPECT_TRUE(ignoreCaseEqual("", ""));
}

TEST(TrimTest, WhiteSpaceLineBreaksAndSets) {
  EXPECT_EQ(trimWhiteSpace(" \tab \n"), "ab \n");  // trimming stops at the line break
  EXPECT_EQ(trimWhiteSpace("\xC2\xA0"
                           "ab\xE3\x80\x80"),
            "ab");  // no-break and ideographic space
  EXPECT_EQ(trimWhiteSpace("\nab"), "\nab");
  EXPECT_EQ(trimWhiteSpace("   "), "");
  // trimSpaceAndNewline also removes line breaks and the other control and separator characters at
  // the ends, while inner spaces stay.
  EXPECT_EQ(trimSpaceAndNewline(" \t\r\nab c\xE2\x80\xA8\xC2\x85\x0B\x0C"), "ab c");
  EXPECT_EQ(trimSpaceAndNewline("\xE2\x80\x8B"
                                "a"),
            "\xE2\x80\x8B"
            "a");  // zero-width space is no Zs
  // trimString treats its second argument as a set of characters and strips any of them from both
  // ends: with "xy", x and y go until 'a' and 'c' are reached. The emoji case shows that the set
  // can hold a multi-byte character.
  EXPECT_EQ(trimString("xxabcxyx", "xy"), "abc");
  EXPECT_EQ(trimString(std::string(kEmoji) + "a" + kEmoji, kEmoji), "a");
  EXPECT_EQ(trimString("abc", ""), "abc");
  EXPECT_EQ(trimString("aaa", "a"), "");
}

TEST(TrimTest, TrimAllRemovesEveryOccurrence) {
  // trimAllString removes every occurrence of the whole string, case-sensitively: "abABab" minus
  // "ab" gives "AB". Matches do not overlap, so "aaa" minus "aa" leaves one "a".
  EXPECT_EQ(trimAllString("a-b--c-", "-"), "abc");
  EXPECT_EQ(trimAllString("abABab", "ab"), "AB");
  EXPECT_EQ(trimAllString("aaa", "aa"), "a");
  EXPECT_EQ(trimAllString("abc", ""), "abc");
}

// Only spaces and tabs count as blank; a newline makes the text non-empty.
TEST(IsEmptyStrTest, OnlyBlanksAreEmpty) {
  EXPECT_TRUE(isEmptyStr(""));
  EXPECT_TRUE(isEmptyStr(" \t "));
  EXPECT_FALSE(isEmptyStr("\n"));
  EXPECT_FALSE(isEmptyStr(" a "));
}

TEST(SplitAllTest, EverySeparatorSplits) {
  using Parts = std::vector<std::string_view>;
  // Every separator splits, so n separators give n+1 parts, empty ones included: ",a,,b," gives
  // five parts, and "" gives one empty part.
  const std::vector<std::pair<std::string_view, Parts>> cases = {
      {"2:SD,1:HD", {"2:SD", "1:HD"}},    {"", {""}},      {"a", {"a"}},
      {",a,,b,", {"", "a", "", "b", ""}}, {",", {"", ""}},
  };
  for (const auto& [text, parts] : cases) EXPECT_EQ(splitAll(text, ','), parts) << text;
}

TEST(SafeUrlBase64EncodeTest, MapsAlphabet) {
  // '+' becomes '-', '/' becomes '_', and every '=' is dropped wherever it appears, as "=x="
  // shows.
  EXPECT_EQ(safeUrlBase64Encode("a+b/c=="), "a-b_c");
  EXPECT_EQ(safeUrlBase64Encode("++//=x="), "--__x");
  EXPECT_EQ(safeUrlBase64Encode(""), "");
}

TEST(ToBoolTest, Table) {
  // Only empty text, text of spaces alone, and exactly "0" are false. Everything else is true,
  // including "false", "no", a newline and " 0".
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", false},     {"   ", false}, {"0", false}, {"TRUE", true}, {"true", true},
      {"false", true}, {"no", true},   {"1", true},  {" 0", true},   {"\n", true},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(toBool(text), expected) << "'" << text << "'";
}

TEST(ToIntTest, WholeTextWithinInt64) {
  // The whole text must be an ASCII digit run with an optional sign, within int64. Leading zeros
  // are allowed. One past either limit gives none, and so do spaces around the number, a decimal
  // point, an exponent or a lone sign.
  const std::vector<std::pair<std::string, std::optional<int64_t>>> cases = {
      {"42", 42},
      {"+7", 7},
      {"-7", -7},
      {"007", 7},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {" 42", std::nullopt},
      {"42 ", std::nullopt},
      {"4.2", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-5", std::nullopt},
      {"1e3", std::nullopt},
      {"inf", std::nullopt},
      {"\xD9\xA3", std::nullopt},  // an Arabic-Indic digit is no decimal digit here
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(toInt(text), expected) << "'" << text << "'";
}

TEST(ToDoubleTest, WholeTextInTheCLocale) {
  // Parsing uses the C locale, so "1,5" fails. Hex and leading-dot forms are accepted. The whole
  // text must be a number, so a trailing space or an unfinished exponent fails.
  const std::vector<std::pair<std::string, std::optional<double>>> cases = {
      {"1.5e3", 1500.0},    {"-2.25", -2.25},      {"+1", 1.0},          {".5", 0.5},
      {"0x10", 16.0},       {"1,5", std::nullopt}, {"", std::nullopt},   {" 1", std::nullopt},
      {"1 ", std::nullopt}, {"abc", std::nullopt}, {"1e", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(toDouble(text), expected) << "'" << text << "'";
  EXPECT_TRUE(std::isinf(*toDouble("inf")));
  EXPECT_TRUE(std::isinf(*toDouble("-Infinity")));
  EXPECT_TRUE(std::isnan(*toDouble("nan")));
  // The two-byte text holds a NUL after "1"; since the whole text must be a number, it is
  // rejected.
  EXPECT_EQ(toDouble(std::string("1\0", 2)), std::nullopt);
}

TEST(ToFloatTest, SinglePrecision) {
  EXPECT_EQ(toFloat("0.1"), 0.1f);
  EXPECT_EQ(toFloat("1,5"), std::nullopt);
  // 1e39 is beyond float range and gives infinity, not none.
  EXPECT_TRUE(std::isinf(*toFloat("1e39")));
}

TEST(UrlDecodedTest, Table) {
  // '+' is not turned into a space. A bad escape makes the whole result empty rather than partly
  // decoded. That covers non-hex digits, a cut-off '%' and a lone escape that is not complete
  // UTF-8.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a%20b", "a b"},   {"%C3%A4", "ä"}, {"a+b", "a+b"},
      {"%41%zz", ""},     {"%4", ""},      {"%", ""},
      {"abc%", ""},       {"%c3", ""},     {"%E4%B8%AD%e6%96%87", "中文"},
      {"plain", "plain"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(urlDecoded(text), expected) << text;
}

TEST(UrlEncodedTest, KeepsTheQuerySet) {
  // A space becomes %20 while '&' is kept, '%' itself becomes %25, and input that is not UTF-8
  // gives an empty string.
  EXPECT_EQ(urlEncoded("a b&c"), "a%20b&c");
  EXPECT_EQ(urlEncoded("ä"), "%C3%A4");
  EXPECT_EQ(urlEncoded("100%"), "100%25");
  EXPECT_EQ(urlEncoded("\xFF"), "");  // not UTF-8
}

// Python's urllib.parse.quote with the same safe set is the reference.
TEST(UrlEncodedTest, AgreesWithPythonQuote) {
  // The test relies on python3 at this fixed path and is skipped when the file cannot be opened.
  const char* python = "/usr/bin/python3";
  if (std::FILE* f = std::fopen(python, "r"))
    std::fclose(f);
  else
    GTEST_SKIP() << "no " << python;

  std::vector<std::string> inputs;
  // Every ASCII character except NUL, one per input, then samples with multi-byte text, the safe
  // set itself, and characters outside it.
  for (int c = 1; c < 128; ++c) inputs.push_back(std::string(1, static_cast<char>(c)));
  inputs.insert(inputs.end(), {"a b&c=d+e/f?g", "ä", "中文", kEmoji, "100% sure", "key=va lue;x@y:z",
                               "~!$&'()*+,;=:/?@", "\"<>[]{}|\\^`#", "é\xCC\x81", "\xEF\xBF\xBD"});

  test::TempDir dir;
  const auto input_path = dir.path() / "in.txt";
  {
    std::ofstream out(input_path);
    // Each input is written as hex pairs, so characters such as line breaks survive the line-based
    // file; Python turns them back with bytes.fromhex.
    for (const auto& s : inputs) {
      for (unsigned char b : s) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", b);
        out << hex;
      }
      out << "\n";
    }
  }
  // The safe set is the set urlEncoded is expected to keep, so both sides should agree byte for
  // byte.
  const std::string script =
      "import sys, urllib.parse\n"
      "for line in open(sys.argv[1]):\n"
      "    s = bytes.fromhex(line.strip()).decode('utf-8')\n"
      "    print(urllib.parse.quote(s, safe=\"-._~!$&'()*+,;=:/?@\"))\n";
  const auto script_path = dir.path() / "quote.py";
  std::ofstream(script_path) << script;
  const std::string command = std::string(python) + " " + script_path.string() + " " + input_path.string();
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  ASSERT_EQ(pclose(pipe), 0);

  std::istringstream lines(output);
  std::string expected;
  size_t i = 0;
  // Output line i belongs to input i; ASSERT_LT stops extra lines, and the final count check
  // catches missing ones.
  for (; std::getline(lines, expected); ++i) {
    ASSERT_LT(i, inputs.size());
    // The line reader cannot carry a bare line break; Python encodes it too.
    EXPECT_EQ(urlEncoded(inputs[i]), expected) << "input #" << i;
  }
  EXPECT_EQ(i, inputs.size());
}

}  // namespace
}  // namespace norvale
