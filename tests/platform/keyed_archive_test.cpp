/*
 * Tests for the keyed archive. An object names its archive class and writes its fields through
 * encodeWithCoder. It is rebuilt by a static initWithCoder that reads each key back with a
 * kind-checked decoder. archivedDataWithRootObject and unarchiveObjectWithData wrap that pair. A
 * read gives nullopt when the bytes are not an archive or the class tag differs. A single field of
 * the wrong kind or class gives nullopt for that field alone. Value::fromJson refuses input nested
 * deeper than kMaxDepth.
 */
#include "platform/keyed_archive.h"

#include <string>

#include <gtest/gtest.h>

namespace norvale::platform {
namespace {

// A minimal nested model with one optional field. archiveClassName is the tag that decodeObject
// and unarchiveObjectWithData compare against.
struct TitleStyle {
  static constexpr std::string_view archiveClassName = "TitleStyleModel";
  std::optional<std::string> color;
  // encodeIfPresent writes nothing for nullopt, so a missing color decodes back as nullopt rather
  // than as an empty text.
  void encodeWithCoder(KeyedArchiver& coder) const { coder.encodeIfPresent("color", color); }
  static TitleStyle initWithCoder(const KeyedUnarchiver& coder) { return {coder.decodeText("color")}; }
};

struct Activity {
  static constexpr std::string_view archiveClassName = "ActivityModel";
  std::optional<std::string> title;
  std::optional<std::int64_t> durationSec;
  std::optional<bool> enabled;
  std::optional<double> ratio;
  std::optional<TitleStyle> titleStyle;
  std::optional<std::vector<TitleStyle>> styles;

  void encodeWithCoder(KeyedArchiver& coder) const {
    coder.encodeIfPresent("title", title);
    coder.encodeIfPresent("durationSec", durationSec);
    coder.encodeIfPresent("enabled", enabled);
    coder.encodeIfPresent("ratio", ratio);
    if (titleStyle) coder.encodeObject("titleStyle", *titleStyle);
    if (styles) coder.encodeObjects("styles", *styles);
  }
  static Activity initWithCoder(const KeyedUnarchiver& coder) {
    Activity a;
    a.title = coder.decodeText("title");
    a.durationSec = coder.decodeInteger("durationSec");
    a.enabled = coder.decodeBool("enabled");
    a.ratio = coder.decodeReal("ratio");
    a.titleStyle = coder.decodeObject<TitleStyle>("titleStyle");
    a.styles = coder.decodeObjects<TitleStyle>("styles");
    return a;
  }
};

TEST(KeyedArchive, RoundTripKeepsEveryFieldAndAbsentStaysAbsent) {
  // The second list element has no color, which checks that an absent field survives inside an
  // object held in an array.
  Activity full{
      "Spring sale", 15, true, 0.5, TitleStyle{"#68BF39"}, std::vector<TitleStyle>{{"#fff"}, {std::nullopt}}};
  auto back = unarchiveObjectWithData<Activity>(archivedDataWithRootObject(full));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->title, "Spring sale");
  EXPECT_EQ(back->durationSec, 15);
  EXPECT_EQ(back->enabled, true);
  EXPECT_EQ(back->ratio, 0.5);
  ASSERT_TRUE(back->titleStyle);
  EXPECT_EQ(back->titleStyle->color, "#68BF39");
  ASSERT_TRUE(back->styles);
  ASSERT_EQ(back->styles->size(), 2u);
  EXPECT_EQ((*back->styles)[0].color, "#fff");
  EXPECT_EQ((*back->styles)[1].color, std::nullopt);

  // A default Activity has every field empty, so its archive holds only the class and no values.
  auto empty = unarchiveObjectWithData<Activity>(archivedDataWithRootObject(Activity{}));
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->title || empty->durationSec || empty->enabled || empty->ratio || empty->titleStyle ||
               empty->styles);
}

TEST(KeyedArchive, ReadingChecksClassAndKinds) {
  // The archive is built by hand under Activity's class name, so each key can be given a kind the
  // decoder must reject.
  KeyedArchiver coder("ActivityModel");
  coder.encode("title", 5);                      // a number where a text belongs
  coder.encode("durationSec", "15");             // a text where a number belongs
  coder.encode("enabled", 1);                    // an integer is not a Boolean
  // Writing an Activity where a TitleStyle is expected checks that decodeObject compares the
  // nested class tag.
  coder.encodeObject("titleStyle", Activity{});  // an object of another class
  coder.encode("styles", Array{archiveObject(TitleStyle{"#1"}), archiveObject(Activity{})});
  auto back = unarchiveObjectWithData<Activity>(coder.archivedData());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->title, std::nullopt);
  EXPECT_EQ(back->durationSec, std::nullopt);
  EXPECT_EQ(back->enabled, std::nullopt);
  EXPECT_FALSE(back->titleStyle);
  EXPECT_FALSE(back->styles);  // one element of another class spoils the list
}

TEST(KeyedArchive, BytesOfAnotherClassOrNoArchiveGiveNone) {
  // The same bytes must decode as their own class and be refused as another.
  const Data style = archivedDataWithRootObject(TitleStyle{"#1"});
  EXPECT_FALSE(unarchiveObjectWithData<Activity>(style));
  EXPECT_TRUE(unarchiveObjectWithData<TitleStyle>(style));

  // Every entry must be refused. The list covers empty and cut-off text, JSON that is not an
  // object, and a missing class or values. It also covers a class that is not a string, values
  // that are not an object, an unknown "$" key inside the values, and raw bytes that are not valid
  // text.
  const std::vector<std::string> bad = {"",
                                        "{",
                                        "null",
                                        "[]",
                                        R"({"title": "x"})",
                                        R"({"$class": "ActivityModel"})",
                                        R"({"$class": 7, "$values": {}})",
                                        R"({"$class": "ActivityModel", "$values": []})",
                                        R"({"$class": "ActivityModel", "$values": {"$bad": 1}})",
                                        std::string("\xff\xfe\x00", 3)};
  for (const auto& text : bad) {
    Data bytes(text.begin(), text.end());
    EXPECT_FALSE(unarchiveObjectWithData<Activity>(bytes)) << text;
  }
  // This is the smallest accepted form: an object with "$class" naming the class and "$values"
  // holding the keyed fields.
  const std::string ok = R"({"$class": "ActivityModel", "$values": {"title": "t"}})";
  auto parsed = unarchiveObjectWithData<Activity>(Data(ok.begin(), ok.end()));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->title, "t");
}

TEST(Value, NestingDeeperThanTheLimitIsRefused) {
  // A depth of d wraps the number in d-1 brackets, so the number itself counts as one level. For
  // example, depth 3 gives "[[1]]".
  auto nested = [](int depth) {
    return nlohmann::json::parse(std::string(depth - 1, '[') + "1" + std::string(depth - 1, ']'));
  };
  // Exactly kMaxDepth levels are accepted; one more is refused.
  EXPECT_TRUE(Value::fromJson(nested(Value::kMaxDepth)));
  EXPECT_FALSE(Value::fromJson(nested(Value::kMaxDepth + 1)));
}

TEST(KeyedArchive, UnarchiverReportsKeys) {
  KeyedArchiver coder("X");
  coder.encode("a", Data{1, 2});
  auto reader = KeyedUnarchiver::open(coder.archivedData(), "X");
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->className(), "X");
  EXPECT_TRUE(reader->containsValueForKey("a"));
  EXPECT_FALSE(reader->containsValueForKey("b"));
  EXPECT_EQ(reader->decodeData("a"), (Data{1, 2}));
  // A key that holds data reads as nullopt when asked for text, because decoders do not convert
  // between kinds.
  EXPECT_EQ(reader->decodeText("a"), std::nullopt);
}

}  // namespace
}  // namespace norvale::platform
