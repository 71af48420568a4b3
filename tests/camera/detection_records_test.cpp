/*
 * Checks how detection records read from JSON: the defaults for an empty object, how the "areas"
 * strings become four optional coordinates, how a PIR level text picks an enum, a localised
 * comment and a preset, and how range and stay-time texts are built. Records come through the
 * local read helper, and localised expectations go through test::L so they match the active
 * language.
 */
#include "camera/detection_records.h"

#include <gtest/gtest.h>

#include "camera_test_support.h"

namespace norvale::camera {
namespace {

template <class R>
R read(const char* text) {
  // A failed parse yields a default-constructed R, so a bad case compares against the record's
  // defaults instead of aborting the test.
  return cloud::recordFromText<R>(text).value_or(R{});
}

constexpr std::nullopt_t none = std::nullopt;

TEST(DetectionRecords, Defaults) {
  const auto mask = read<PrivateRegionConfig>("{}");
  EXPECT_FALSE(mask.enable);
  // Without "areas" the mask still has the box 2500..7500, whereas a DetectionShare gets four
  // absent values, as the next test checks last.
  EXPECT_EQ(mask.coordinateArea(), (AreaCoordinates{2500, 2500, 7500, 7500}));
  EXPECT_TRUE(read<DetectionShare>(R"({"name": "z"})").fullViewport);
  const auto monitor = read<MonitorConfig>("{}");
  EXPECT_FALSE(monitor.enable || monitor.genAlarmThumb || monitor.susceptiveness || monitor.policies);
  const auto action = read<ActionDetectConfig>("{}");
  EXPECT_FALSE(action.enable || action.backupToLocalStor || action.clipLength || action.susceptiveness);
}

TEST(DetectionRecords, AreaCoordinates) {
  struct Case {
    const char* areas;  // JSON value of "areas"
    AreaCoordinates mask, share;
  };
  // Only the first string counts. It is split on commas into at most four slots, and an item that
  // is not a whole integer leaves its slot absent. So "10, 20,30,40" gives 10, absent, 30, 40
  // because of the space, "+2" gives 2, and the twenty nines overflow to absent.
  const std::vector<Case> cases{
      {"[]", {none, none, none, none}, {none, none, none, none}},
      {R"(["1,2,3"])", {1, 2, 3, none}, {1, 2, 3, none}},
      {R"(["1,2,3,4,5", "9,9,9,9"])", {1, 2, 3, 4}, {1, 2, 3, 4}},
      {R"(["10, 20,30,40"])", {10, none, 30, 40}, {10, none, 30, 40}},
      {R"(["-1,+2,x,99999999999999999999"])", {-1, 2, none, none}, {-1, 2, none, none}},
      {R"([""])", {none, none, none, none}, {none, none, none, none}},
      {R"([",,,"])", {none, none, none, none}, {none, none, none, none}},
      {R"(["7"])", {7, none, none, none}, {7, none, none, none}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.areas);
    const std::string body = std::string(R"({"areas": )") + c.areas + "}";
    EXPECT_EQ(read<PrivateRegionConfig>(body.c_str()).coordinateArea(), c.mask);
    EXPECT_EQ(read<DetectionShare>(body.c_str()).coordinateArea(), c.share);
  }
  EXPECT_EQ(read<DetectionShare>("{}").coordinateArea(), (AreaCoordinates{none, none, none, none}));
  EXPECT_TRUE(read<PrivateRegionConfig>(R"({"areas": []})").selectAreas().empty());
}

TEST(PirConfig, LevelAndPresets) {
  struct Case {
    std::optional<std::string> level;
    LevelEnum levelEnum;
    const char* presetLevel;
    int64_t linger, range;
    const char* comment;
  };
  // An absent, empty or wrongly cased level falls back to Normal, with linger 5 and range 2.
  // Custom shares High's preset numbers.
  const std::vector<Case> cases{
      {std::nullopt, LevelEnum::Normal, "Normal", 5, 2, "set_normal"},
      {"Low", LevelEnum::Low, "Low", 10, 1, "set_low"},
      {"Normal", LevelEnum::Normal, "Normal", 5, 2, "set_normal"},
      {"High", LevelEnum::High, "High", 3, 3, "set_high"},
      {"Custom", LevelEnum::Custom, "Custom", 3, 3, "set_custom"},
      {"low", LevelEnum::Normal, "Normal", 5, 2, "set_normal"},
      {"", LevelEnum::Normal, "Normal", 5, 2, "set_normal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level.value_or("<absent>"));
    PirConfig pir;
    pir.level = c.level;
    // No preset uses this value, so when preset.lingerDuration matches the table, the preset must
    // have been built from the level.
    pir.lingerDuration = 99;
    EXPECT_EQ(pir.levelEnum(), c.levelEnum);
    EXPECT_EQ(pir.levelComment(), test::L(c.comment));
    const PirConfig preset = pir.defaultPirConfig();
    EXPECT_EQ(preset.level, c.presetLevel);
    EXPECT_EQ(preset.lingerDuration, c.linger);
    EXPECT_EQ(preset.detectionRange, c.range);
    EXPECT_EQ(pir.lingerDuration, 99);  // the source is unchanged
  }
}

TEST(PirConfig, RangeText) {
  struct Case {
    std::optional<int64_t> range;
    std::string ranges;
    std::string expected;
  };
  // detectionRange picks the comma item whose whole step before the first colon equals it, and the
  // rest of that item is shown verbatim followed by " m". An unset range acts as step 2. With no
  // match, such as step 4 or an item lacking a colon, the text is "2.0 m".
  const std::vector<Case> cases{
      {3, "1:3.0,2:5.0,3:8.0", "8.0 m"},
      {std::nullopt, "1:3.0,2:5.0,3:8.0", "5.0 m"},
      {4, "1:3.0,2:5.0,3:8.0", "2.0 m"},
      {2, "2,3:8.0", "2.0 m"},
      {2, "", "2.0 m"},
      {1, ",,1:4.5", "4.5 m"},
      {1, "1:", " m"},
      {1, "1:a:b", "a:b m"},
      // The whole step is compared, not the item's first character.
      {1, "10:9.0,1:4.0", "4.0 m"},
      {1, "10:9.0", "2.0 m"},
      {10, "1:3.0,10:9.0", "9.0 m"},
      {-1, "-1:9.0", "9.0 m"},
      {2, " 2:9.0", "2.0 m"},
      {2, "\xF0\x9F\x98\x80:1,2:7.0", "7.0 m"},
      {1, "1:%@ %s %n", "%@ %s %n m"},  // the distance is text, never a format
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ranges);
    PirConfig pir;
    pir.detectionRange = c.range;
    EXPECT_EQ(pir.detectionRangeComment(c.ranges), c.expected);
  }
}

TEST(PirConfig, StayTimeTextAndCopy) {
  PirConfig pir;
  EXPECT_EQ(pir.lengthComment(), "1 s");
  pir.lingerDuration = 30;
  EXPECT_EQ(pir.lengthComment(), "30 s");

  // The copy is a separate value: changing it leaves pir at 30.
  PirConfig copy = pir;
  EXPECT_FALSE(copy.detectionRange);
  copy.lingerDuration = 5;
  EXPECT_EQ(pir.lingerDuration, 30);
}

TEST(LevelEnum, RawTexts) {
  EXPECT_EQ(levelFromRaw("Custom"), LevelEnum::Custom);
  // Level texts match case-sensitively, which is why "low" fell back to Normal above.
  EXPECT_FALSE(levelFromRaw("HIGH"));
  EXPECT_EQ(rawValue(LevelEnum::Low), "Low");
}

}  // namespace
}  // namespace norvale::camera
