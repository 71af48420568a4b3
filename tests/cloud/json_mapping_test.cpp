/*
 * Tests the field-table JSON mapping: a record lists its fields in a static fields() tuple of key
 * and member, recordFromText and fill read JSON into it with per-kind coercion rules, and
 * recordToJson and recordToText write it back in table order. Sample covers each supported field
 * kind, Inner is a nested record with a declared default, and Derived extends its parent's table
 * with tuple_cat. KindRules reads one value at a time and writes the record back, so the written
 * text shows exactly what was accepted.
 */
#include "cloud/json_mapping.h"

#include <gtest/gtest.h>

#include "cloud/result_model.h"
#include "foundation/string_helpers.h"

namespace norvale::cloud {
namespace {

// level keeps 7 whenever its key is missing or unreadable.
struct Inner : ResultModel {
  std::optional<std::string> name;
  int32_t level = 7;
  static constexpr auto fields() {
    return std::make_tuple(field("name", &Inner::name), field("level", &Inner::level));
  }
};

struct Sample : ResultModel {
  std::optional<std::string> text;
  std::optional<int32_t> i32;
  std::optional<int64_t> i64;
  std::optional<uint8_t> u8;
  std::optional<double> real;
  std::optional<float> f32;
  bool flag = false;
  // Mapped from the JSON key "switch", which is a C++ keyword.
  std::optional<bool> switch_;
  std::optional<std::string> encrytMode;
  std::optional<Inner> inner;
  std::shared_ptr<const Inner> shared;
  std::optional<std::vector<Inner>> inners;
  std::optional<std::vector<std::string>> texts;
  std::optional<std::map<std::string, Inner>> byId;
  // Holds any JSON value as it was read.
  std::optional<Json> raw;
  static constexpr auto fields() {
    return std::make_tuple(field("text", &Sample::text), field("i32", &Sample::i32),
                           field("i64", &Sample::i64), field("u8", &Sample::u8), field("real", &Sample::real),
                           field("f32", &Sample::f32), field("flag", &Sample::flag),
                           field("switch", &Sample::switch_), field("encrytMode", &Sample::encrytMode),
                           field("inner", &Sample::inner), field("shared", &Sample::shared),
                           field("inners", &Sample::inners), field("texts", &Sample::texts),
                           field("byId", &Sample::byId), field("raw", &Sample::raw));
  }
};

struct Derived : Sample {
  std::optional<std::string> extra;
  static constexpr auto fields() {
    // The parent's fields come first, so written output lists Sample's keys before "extra".
    return std::tuple_cat(Sample::fields(), std::make_tuple(field("extra", &Derived::extra)));
  }
};

// A failed read is reported and an empty Sample returned, so the test goes on.
Sample read(const std::string& text) {
  auto r = recordFromText<Sample>(text);
  EXPECT_TRUE(r.has_value()) << text;
  return r.value_or(Sample{});
}

TEST(JsonMapping, FillsEveryKindOfField) {
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so it checks that integers are read
  // without passing through double; the unknown key is ignored.
  const auto s = read(R"({"text":"a","i32":-5,"i64":9007199254740993,"u8":255,"real":1.5,"f32":0.25,
    "flag":true,"switch":false,"encrytMode":"aes","inner":{"name":"n","level":3},"shared":{"name":"s"},
    "inners":[{"name":"x"},{"level":1}],"texts":["p","q"],"byId":{"k":{"name":"v"}},"raw":{"any":[1,2]},
    "unknown":{"ignored":true}})");
  EXPECT_EQ(s.text, "a");
  EXPECT_EQ(s.i32, -5);
  EXPECT_EQ(s.i64, 9007199254740993LL);
  EXPECT_EQ(s.u8, 255);
  EXPECT_EQ(s.real, 1.5);
  EXPECT_EQ(s.f32, 0.25f);
  EXPECT_TRUE(s.flag);
  EXPECT_EQ(s.switch_, false);
  EXPECT_EQ(s.encrytMode, "aes");
  ASSERT_TRUE(s.inner);
  EXPECT_EQ(s.inner->name, "n");
  EXPECT_EQ(s.inner->level, 3);
  ASSERT_TRUE(s.shared);
  EXPECT_EQ(s.shared->name, "s");
  EXPECT_EQ(s.shared->level, 7) << "declared default kept inside a nested record";
  ASSERT_TRUE(s.inners);
  ASSERT_EQ(s.inners->size(), 2u);
  EXPECT_EQ((*s.inners)[0].name, "x");
  EXPECT_EQ((*s.inners)[1].level, 1);
  EXPECT_EQ(s.texts, (std::vector<std::string>{"p", "q"}));
  ASSERT_TRUE(s.byId);
  EXPECT_EQ(s.byId->at("k").name, "v");
  EXPECT_EQ(s.raw, Json::parse(R"({"any":[1,2]})"));
}

// One field, one JSON value, and what the field must hold afterwards.
struct KindCase {
  const char* json;
  const char* expectWritten;  // the field written back, or "" when it must stay absent/default
  // Lets gtest name a failing case by its JSON.
  friend std::ostream& operator<<(std::ostream& os, const KindCase& c) { return os << c.json; }
};

class KindRules : public ::testing::TestWithParam<KindCase> {};

TEST_P(KindRules, ReadsByTheHousePlan) {
  const auto& c = GetParam();
  Sample s = read(c.json);
  // Only fields that were read, plus those with declared defaults, are written back; absent
  // optionals are omitted.
  auto out = recordToJson(s);
  out.erase("flag");  // always written: it has a declared default
  EXPECT_EQ(out.dump(), c.expectWritten) << c.json;
}

INSTANTIATE_TEST_SUITE_P(
    Table, KindRules,
    ::testing::Values(
        // text fields take numbers in shortest decimal form, nothing else
        KindCase{R"({"text":12})", R"({"text":"12"})"}, KindCase{R"({"text":-3})", R"({"text":"-3"})"},
        KindCase{R"({"text":0.1})", R"({"text":"0.1"})"}, KindCase{R"({"text":1e21})", R"({"text":"1e+21"})"},
        KindCase{R"({"text":18446744073709551615})", R"({"text":"18446744073709551615"})"},
        KindCase{R"({"text":true})", "{}"}, KindCase{R"({"text":{}})", "{}"},
        KindCase{R"({"text":null})", "{}"}, KindCase{R"({"text":[]})", "{}"},
        // integer fields: numbers in range, integral reals, whole decimal text
        KindCase{R"({"i32":"42"})", R"({"i32":42})"}, KindCase{R"({"i32":"+42"})", R"({"i32":42})"},
        KindCase{R"({"i32":"-42"})", R"({"i32":-42})"}, KindCase{R"({"i32":3.0})", R"({"i32":3})"},
        KindCase{R"({"i32":3.5})", "{}"}, KindCase{R"({"i32":"3.5"})", "{}"},
        KindCase{R"({"i32":" 4"})", "{}"}, KindCase{R"({"i32":"4x"})", "{}"},
        KindCase{R"({"i32":"0x10"})", "{}"}, KindCase{R"({"i32":""})", "{}"},
        KindCase{R"({"i32":"inf"})", "{}"}, KindCase{R"({"i32":"nan"})", "{}"},
        KindCase{R"({"i32":2147483648})", "{}"}, KindCase{R"({"i32":"2147483648"})", "{}"},
        KindCase{R"({"i32":-2147483648})", R"({"i32":-2147483648})"}, KindCase{R"({"i32":1e300})", "{}"},
        KindCase{R"({"i64":9223372036854775807})", R"({"i64":9223372036854775807})"},
        KindCase{R"({"i64":9223372036854775808})", "{}"}, KindCase{R"({"i64":9.3e18})", "{}"},
        KindCase{R"({"u8":256})", "{}"}, KindCase{R"({"u8":-1})", "{}"}, KindCase{R"({"u8":"-1"})", "{}"},
        KindCase{R"({"i32":true})", "{}"},
        // real fields: numbers and decimal text, never inf/nan/hex
        KindCase{R"({"real":"2.5"})", R"({"real":2.5})"}, KindCase{R"({"real":7})", R"({"real":7.0})"},
        KindCase{R"({"real":"1e3"})", R"({"real":1000.0})"}, KindCase{R"({"real":"inf"})", "{}"},
        KindCase{R"({"real":"nan"})", "{}"}, KindCase{R"({"real":"0x1p3"})", "{}"},
        KindCase{R"({"real":"1e400"})", "{}"}, KindCase{R"({"f32":1e300})", "{}"},
        // one sign at most, as the text helpers read numbers
        KindCase{R"({"real":"+-5"})", "{}"}, KindCase{R"({"real":"-+5"})", "{}"},
        KindCase{R"({"real":"++5"})", "{}"}, KindCase{R"({"real":"+2.5"})", R"({"real":2.5})"},
        KindCase{R"({"i32":"+-5"})", "{}"}, KindCase{R"({"i32":"--5"})", "{}"},
        // Booleans: true/false, 0 and 1 only
        KindCase{R"({"switch":1})", R"({"switch":true})"}, KindCase{R"({"switch":0})", R"({"switch":false})"},
        KindCase{R"({"switch":2})", "{}"}, KindCase{R"({"switch":"true"})", "{}"},
        KindCase{R"({"switch":1.0})", "{}"},
        // containers are taken whole or not at all
        KindCase{R"({"texts":["a",1]})", R"({"texts":["a","1"]})"}, KindCase{R"({"texts":["a",null]})", "{}"},
        KindCase{R"({"texts":["a",{}]})", "{}"}, KindCase{R"({"inners":[{},5]})", "{}"},
        KindCase{R"({"inners":{}})", "{}"}, KindCase{R"({"byId":{"a":{},"b":1}})", "{}"},
        KindCase{R"({"inner":[1]})", "{}"}, KindCase{R"({"shared":"x"})", "{}"}));

// Number text in a record reads exactly as the text helpers read it.
TEST(JsonMapping, DecimalTextReadsAsTheTextHelpersRead) {
  // Each text goes into both an integer and a real field, and each result must equal the helper's,
  // including the cases where both reject it.
  for (const char* text : {"5",
                           "+5",
                           "-5",
                           "+-5",
                           "-+5",
                           "++5",
                           "--5",
                           "1.5",
                           "+1.5",
                           "-1e3",
                           "1e+3",
                           "",
                           "+",
                           "-",
                           " 5",
                           "5 ",
                           "007",
                           "-0",
                           ".5",
                           "5.",
                           "9223372036854775807",
                           "9223372036854775808",
                           "-9223372036854775808",
                           "1e-400"}) {
    SCOPED_TRACE(text);
    // Builds an object whose two keys hold the same string.
    Sample s = read(Json{{"i64", text}, {"real", text}}.dump());
    EXPECT_EQ(s.i64, norvale::toInt(text));
    EXPECT_EQ(s.real, norvale::toDouble(text));
  }
}

TEST(JsonMapping, KeepsDefaultsAndFlagsWhenKeysAreMissingOrWrong) {
  // A string for the Boolean leaves it false, and the unreadable nested level keeps 7 while inner
  // itself is still set.
  Sample s = read(R"({"flag":"yes","inner":{"level":"x"}})");
  EXPECT_FALSE(s.flag);
  ASSERT_TRUE(s.inner);
  EXPECT_EQ(s.inner->level, 7);
  EXPECT_FALSE(s.text);
}

TEST(JsonMapping, NonObjectsGiveNoRecord) {
  // Non-objects, malformed text and a byte that is not valid UTF-8 all give no record.
  for (const char* text : {"[]", "1", "\"x\"", "null", "", "{", "{\"a\":}", "\xff"})
    EXPECT_FALSE(recordFromText<Sample>(text)) << text;
}

TEST(JsonMapping, WritesBackInTableOrderOmittingAbsentFields) {
  Derived d;
  d.extra = "e";
  d.text = "t";
  d.switch_ = true;
  // An infinite real cannot be written as JSON and is left out; flag is written though never set,
  // and Inner{} writes only its defaulted level.
  d.real = std::numeric_limits<double>::infinity();
  d.inners = std::vector<Inner>{Inner{}};
  EXPECT_EQ(recordToText(d), R"({"text":"t","flag":false,"switch":true,"inners":[{"level":7}],"extra":"e"})");
}

TEST(JsonMapping, RoundTripsThroughText) {
  const std::string text =
      R"({"text":"a","i32":1,"flag":true,"encrytMode":"x","inner":{"name":"n","level":2},)"
      R"("shared":{"level":7},"texts":["é","😀"],"byId":{"a":{"level":1}},"extra":"z"})";
  // Exact equality holds because output follows table order and writes non-ASCII text without
  // escaping it.
  auto d = recordFromText<Derived>(text);
  ASSERT_TRUE(d);
  EXPECT_EQ(recordToText(*d), text);
}

TEST(JsonMapping, FillLeavesRecordUnchangedForNonObjects) {
  Sample s;
  s.text = "keep";
  // fill takes both Json and OrderedJson; non-objects leave the record untouched, and an object
  // overwrites only the keys it has.
  fill(s, Json::array());
  fill(s, OrderedJson("x"));
  EXPECT_EQ(s.text, "keep");
  fill(s, OrderedJson::parse(R"({"text":"new"})"));
  EXPECT_EQ(s.text, "new");
}

}  // namespace
}  // namespace norvale::cloud
