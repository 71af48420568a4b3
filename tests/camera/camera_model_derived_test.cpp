/*
 * Tests values that a CameraModel derives from its sub-records: signal icons and strength labels,
 * which signal source applies, network icons and text, whether cloud recording counts as on, and
 * battery capacity. Several of these depend on the device type, which is looked up by device id in
 * a table installed through ScopedDeviceTypes, where each tN id maps to type N. make() decodes a
 * JSON record and, after flagging a null result, falls back to an empty model, so one failed
 * decode shows up as mismatches instead of ending the loop.
 */
#include <gtest/gtest.h>

#include "camera/camera_model.h"
#include "camera_test_support.h"

namespace norvale::camera {
namespace {

using test::L;
using test::ScopedDeviceTypes;

using Opt = std::optional<std::string>;

class CameraModelDerived : public ::testing::Test {
 protected:
  // There is no t7 entry, and ids missing from the table, such as zz, behave as devices of unknown
  // type.
  ScopedDeviceTypes types_{{{"t1", 1}, {"t2", 2}, {"t3", 3}, {"t4", 4}, {"t5", 5}, {"t6", 6}, {"t8", 8}}};

  static std::shared_ptr<const CameraModel> make(const Json& j) {
    auto m = cameraModelFromJson(j);
    EXPECT_NE(m, nullptr);
    return m ? m : std::make_shared<CameraModel>();
  }
};

TEST_F(CameraModelDerived, SignalIconsAndStrengthByRange) {
  struct Case {
    int64_t signal;
    Opt setting, home, strength;
  };
  // Icon level steps at 25, 51 and 76, while the strength label steps at 34 and 67, so the two
  // disagree between those points: 33 shows icon level 1 with the low label. Below 25 the home
  // icon uses the camera icon name, and a negative signal gives nothing at all.
  const std::vector<Case> cases{
      {-1, {}, {}, {}},
      {0, "icon_camera-signal_0_", "icon_camera-signal_0_", L("set_low")},
      {24, "icon_camera-signal_0_", "icon_camera-signal_0_", L("set_low")},
      {25, "icon_camera-signal_1_", "icon_wifi-signal_1_", L("set_low")},
      {32, "icon_camera-signal_1_", "icon_wifi-signal_1_", L("set_low")},
      {33, "icon_camera-signal_1_", "icon_wifi-signal_1_", L("set_low")},
      {34, "icon_camera-signal_1_", "icon_wifi-signal_1_", L("set_medium")},
      {50, "icon_camera-signal_1_", "icon_wifi-signal_1_", L("set_medium")},
      {51, "icon_camera-signal_2_", "icon_wifi-signal_2_", L("set_medium")},
      {66, "icon_camera-signal_2_", "icon_wifi-signal_2_", L("set_medium")},
      {67, "icon_camera-signal_2_", "icon_wifi-signal_2_", L("set_high")},
      {75, "icon_camera-signal_2_", "icon_wifi-signal_2_", L("set_high")},
      {76, "icon_camera-signal_3_", "icon_wifi-signal_3_", L("set_high")},
      {1000, "icon_camera-signal_3_", "icon_wifi-signal_3_", L("set_high")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signal);
    const auto m = make({{"base", {{"deviceId", "t1"}}}, {"networkConfig", {{"wifiSignal", c.signal}}}});
    EXPECT_EQ(m->settingWifiSignalImage(), c.setting);
    EXPECT_EQ(m->homeWifiSignalImage(), c.home);
    EXPECT_EQ(m->wifiSignalStrengthString(), c.strength);
  }
}

TEST_F(CameraModelDerived, SignalSourceDependsOnDeviceType) {
  struct Case {
    const char* name;
    Json record;
    int64_t signal;
  };
  // Types 3, 4 and 6 read the signal from base and report -1 when base has none. Type 8, unknown
  // types and records without a device id read it from networkConfig, and with no value anywhere
  // the result is -1.
  const std::vector<Case> cases{
      {"battery type takes base signal",
       {{"base", {{"deviceId", "t4"}, {"wifiSignal", 30}}}, {"networkConfig", {{"wifiSignal", 80}}}},
       30},
      {"battery type without base signal is -1",
       {{"base", {{"deviceId", "t3"}}}, {"networkConfig", {{"wifiSignal", 80}}}},
       -1},
      {"type 6 takes base signal", {{"base", {{"deviceId", "t6"}, {"wifiSignal", 10}}}}, 10},
      {"type 8 takes network signal",
       {{"base", {{"deviceId", "t8"}, {"wifiSignal", 30}}}, {"networkConfig", {{"wifiSignal", 80}}}},
       80},
      {"unknown device takes network signal",
       {{"base", {{"deviceId", "zz"}, {"wifiSignal", 30}}}, {"networkConfig", {{"wifiSignal", 70}}}},
       70},
      {"no device id takes network signal",
       {{"base", {{"wifiSignal", 30}}}, {"networkConfig", {{"wifiSignal", 60}}}},
       60},
      {"nothing gives -1", Json::object(), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(make(c.record)->signalValue(), c.signal);
  }
}

TEST_F(CameraModelDerived, SignalWithoutDeviceListUsesNetworkValue) {
  // With the type lookup removed, every id is unknown, so even t4 falls back to the network
  // signal.
  CameraUtils::setDeviceTypeSource(nullptr);
  const auto m =
      make({{"base", {{"deviceId", "t4"}, {"wifiSignal", 30}}}, {"networkConfig", {{"wifiSignal", 80}}}});
  EXPECT_EQ(m->signalValue(), 80);
}

TEST_F(CameraModelDerived, NetworkIconsAndText) {
  struct Case {
    const char* name;
    Json record;
    Opt header, home, player, text;
  };
  // Adds an RSSI, and a base with an online code, only when given; that base uses id t1, a type
  // that reads the network signal.
  auto net = [](Json link, int64_t signal, std::optional<int64_t> rssi, std::optional<int64_t> online) {
    Json j = {{"networkConfig", {{"netLinkType", link}, {"wifiSignal", signal}}}};
    if (rssi) j["networkConfig"]["wifiRssi"] = *rssi;
    if (online) j["base"] = {{"deviceId", "t1"}, {"onlineStatus", *online}};
    return j;
  };
  // An online code other than 2, 4 or 8 overrides the link, giving offline icons and text and no
  // player icon; a record without base is never offline. A link type equal to wifi ignoring case
  // counts as Wi-Fi, and anything else (null, empty, wi-fi, wifi5) counts as wired, though null
  // and empty give no header or home icon. The RSSI is appended only when it is non-zero, and a
  // Wi-Fi link without a signal gives nothing, not even text.
  const std::vector<Case> cases{
      {"offline code 3",
       net("wifi", 80, -45, 3),
       "icon_camera-signal_offline_",
       "icon_wifi-signal_offline_",
       {},
       L("home_offline")},
      {"offline code 1",
       net("WIFI", 80, {}, 1),
       "icon_camera-signal_offline_",
       "icon_wifi-signal_offline_",
       {},
       L("home_offline")},
      {"no base is never offline", net("eth", 80, {}, {}), "icon_camera-signal_cable_1_",
       "icon_cable-signal_1_", "icon_cable-signal_1_", L("set_wire")},
      {"link type null", net("null", 80, {}, 2), {}, {}, "icon_cable-signal_1_", L("set_wire")},
      {"link type empty", net("", 80, {}, 2), {}, {}, "icon_cable-signal_1_", L("set_wire")},
      {"lower-case wifi with rssi", net("wifi", 80, -45, 2), "icon_camera-signal_3_", "icon_wifi-signal_3_",
       "icon_wifi-signal_3_", L("set_high") + " -45dBm"},
      {"mixed-case wifi, rssi 0", net("WiFi", 80, 0, 4), "icon_camera-signal_3_", "icon_wifi-signal_3_",
       "icon_wifi-signal_3_", L("set_high")},
      {"wifi without rssi", net("wifi", 30, {}, 8), "icon_camera-signal_1_", "icon_wifi-signal_1_",
       "icon_wifi-signal_1_", L("set_low")},
      {"wifi without signal", net("wifi", -1, -61, 2), {}, {}, {}, {}},
      {"hyphenated wi-fi is wired", net("wi-fi", 80, -45, 2), "icon_camera-signal_cable_1_",
       "icon_cable-signal_1_", "icon_cable-signal_1_", L("set_wire")},
      {"wifi with suffix is wired", net("wifi5", 80, -45, 2), "icon_camera-signal_cable_1_",
       "icon_cable-signal_1_", "icon_cable-signal_1_", L("set_wire")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto m = make(c.record);
    EXPECT_EQ(m->settingHeaderNetworkImage(), c.header);
    EXPECT_EQ(m->homeNetworkImage(), c.home);
    EXPECT_EQ(m->playerNetworkImage(), c.player);
    EXPECT_EQ(m->settingHeaderNetworkString(), c.text);
  }
}

// The label comes from wifiSignal (50, medium band) and the dBm figure from wifiRssi, so the two
// are read independently.
TEST_F(CameraModelDerived, NetworkTextWithRssiMinus61) {
  const auto m = make({{"networkConfig", {{"netLinkType", "wifi"}, {"wifiSignal", 50}, {"wifiRssi", -61}}}});
  EXPECT_EQ(m->settingHeaderNetworkString(), L("set_medium") + " -61dBm");
}

TEST_F(CameraModelDerived, CloudRecordingByDeviceType) {
  struct Case {
    const char* id;
    std::optional<bool> cloud;
    std::optional<bool> action;
    bool expected;
  };
  // Types 1 and 8 and unknown types follow cloudStorConfig.enable, types 3, 4 and 6 follow
  // actionDetectConfig.enable, and a missing enable counts as off.
  const std::vector<Case> cases{
      {"t1", true, {}, true},     {"t1", false, true, false}, {"t1", {}, true, false},
      {"t4", true, {}, false},    {"t4", false, true, true},  {"t6", {}, true, true},
      {"t3", true, false, false}, {"t8", true, false, true},  {"zz", true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " cloud " + (c.cloud ? std::to_string(*c.cloud) : "-") + " action " +
                 (c.action ? std::to_string(*c.action) : "-"));
    Json j = {{"base", {{"deviceId", c.id}}}};
    if (c.cloud) j["cloudStorConfig"] = {{"enable", *c.cloud}};
    if (c.action) j["actionDetectConfig"] = {{"enable", *c.action}};
    EXPECT_EQ(make(j)->isCloudEnable(), c.expected);
  }
  // An empty cloud setting reads as off.
  EXPECT_FALSE(make({{"base", {{"deviceId", "t1"}}}, {"cloudStorConfig", Json::object()}})->isCloudEnable());
}

TEST_F(CameraModelDerived, BatteryCapacityByDeviceType) {
  struct Case {
    const char* name;
    Json record;
    std::optional<int64_t> expected;
  };
  // With no base or no device id the capacity is 0. Type 6 reads batteryConfig.quantity, ignores
  // base and is empty without a quantity; every other type, unknown ones included, reads
  // base.batteryCapacity and is empty when it is missing.
  const std::vector<Case> cases{
      {"no base", Json::object(), 0},
      {"no device id", {{"base", {{"batteryCapacity", 80}}}}, 0},
      {"type 6 without battery record",
       {{"base", {{"deviceId", "t6"}, {"batteryCapacity", 80}}}},
       std::nullopt},
      {"type 6 with quantity",
       {{"base", {{"deviceId", "t6"}, {"batteryCapacity", 80}}}, {"batteryConfig", {{"quantity", 33}}}},
       33},
      {"type 6 without quantity",
       {{"base", {{"deviceId", "t6"}}}, {"batteryConfig", {{"capacity", 9}}}},
       std::nullopt},
      {"type 4 takes base",
       {{"base", {{"deviceId", "t4"}, {"batteryCapacity", 80}}}, {"batteryConfig", {{"quantity", 33}}}},
       80},
      {"type 1 without value", {{"base", {{"deviceId", "t1"}}}}, std::nullopt},
      {"unknown device takes base", {{"base", {{"deviceId", "zz"}, {"batteryCapacity", 12}}}}, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(make(c.record)->batteryCapacity(), c.expected);
  }
}

}  // namespace
}  // namespace norvale::camera
