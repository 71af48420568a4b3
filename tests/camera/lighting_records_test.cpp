/*
 * Checks lighting records: the defaults filled in for missing keys, the exact JSON they write
 * back, which two time windows a floodlight picks by their "no" numbers, and the default window's
 * times and copying.
 */
#include "camera/lighting_records.h"

#include <gtest/gtest.h>

namespace norvale::camera {
namespace {

template <class R>
R read(const char* text) {
  return cloud::recordFromText<R>(text).value_or(R{});
}

TEST(LightingRecords, Defaults) {
  EXPECT_TRUE(read<IndicatorLightConfig>("{}").enable);
  const auto flood = read<FloodlightConfig>(R"({"toggle": "on"})");
  EXPECT_EQ(flood.toggle, "on");
  // switch_ maps to the JSON key "switch", as the next test confirms in both directions.
  EXPECT_EQ(flood.switch_, "off");
  EXPECT_EQ(flood.brightness, "50");
  EXPECT_FALSE(flood.autoPolicy);
  EXPECT_FALSE(flood.timePolicies);
  const auto siren = read<SirenConfig>("{}");
  EXPECT_EQ(siren.toggle, "off");
  EXPECT_FALSE(siren.autoPolicy);
  EXPECT_FALSE(read<LightingFreqConfig>("{}").freqValue);
  EXPECT_EQ(read<WhiteLightConfig>(R"({"lightMode": 2})").lightMode, 2);
}

TEST(LightingRecords, WritesByName) {
  // The expected text pins the key order and writes every value as a string, for example enable
  // "0" and lightingDur "60". FloodlightConfig's unset optional members are left out entirely.
  EXPECT_EQ(cloud::recordToText(AutoPolicy{}),
            R"({"enable":"0","lightingDur":"60","triggersOn":["action-detect"]})");
  EXPECT_EQ(cloud::recordToText(FloodlightConfig{}), R"({"toggle":"off","switch":"off","brightness":"50"})");
  EXPECT_EQ(cloud::recordToText(TimePolicy::createDefault("2")),
            R"({"no":"2","enable":"0","startTime":"180000","endTime":"235959","toggle":"on","weekDays":[]})");
  EXPECT_EQ(read<FloodlightConfig>(R"({"switch": "on"})").switch_, "on");
}

TEST(FloodlightConfig, WindowSelection) {
  struct Case {
    const char* windows;                       // JSON value of "timePolicies"; nullptr for none
    std::optional<std::string> first, second;  // startTime of the chosen windows
  };
  // The table expects the first window to be the one numbered "1", else the list's first entry,
  // and the second to be the one numbered "2", else the list's last entry. A lone window therefore
  // serves as both.
  const std::vector<Case> cases{
      {nullptr, std::nullopt, std::nullopt},
      {"[]", std::nullopt, std::nullopt},
      {R"([{"no": "2", "startTime": "a"}, {"no": "3", "startTime": "b"}])", "a", "a"},
      {R"([{"no": "3", "startTime": "a"}, {"no": "4", "startTime": "b"}])", "a", "b"},
      {R"([{"no": "1", "startTime": "a"}, {"no": "1", "startTime": "b"}])", "a", "b"},
      {R"([{"no": "4", "startTime": "a"}, {"no": "1", "startTime": "b"}, {"no": "2", "startTime": "c"}])",
       "b", "c"},
      {R"([{"startTime": "a"}])", "a", "a"},  // a window without a number is "1"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.windows ? c.windows : "<absent>");
    // nullptr leaves the key out, which must act the same as an empty list.
    const std::string body = c.windows ? std::string(R"({"timePolicies": )") + c.windows + "}" : "{}";
    const auto flood = read<FloodlightConfig>(body.c_str());
    const auto w1 = flood.timePolice1();
    const auto w2 = flood.timePolice2();
    EXPECT_EQ(w1 ? std::optional(w1->startTime) : std::nullopt, c.first);
    EXPECT_EQ(w2 ? std::optional(w2->startTime) : std::nullopt, c.second);
  }
}

TEST(TimePolicy, DefaultWindowAndCopy) {
  const TimePolicy w = TimePolicy::createDefault("2");
  EXPECT_EQ(w.no, "2");
  // The stored "180000" and "235959" drop their seconds when shown.
  EXPECT_EQ(w.formatStartTime(), "18:00");
  EXPECT_EQ(w.formatEndTime(), "23:59");

  TimePolicy copy = w;
  copy.weekDays.push_back("1");
  copy.startTime = "1800";
  EXPECT_TRUE(w.weekDays.empty());
  // Four digits without colons cannot be shown, so the result is empty rather than guessed.
  EXPECT_FALSE(copy.formatStartTime());
  copy.startTime = "18:00";
  EXPECT_EQ(copy.formatStartTime(), "18:00");
}

}  // namespace
}  // namespace norvale::camera
