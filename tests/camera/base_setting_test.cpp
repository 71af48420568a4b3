/*
 * Tests BaseSetting, a camera's base record decoded from cloud JSON text: its defaults, how the
 * numeric online code maps to a status, the charging flag, and firmware-update detection that
 * compares versions by their numeric parts. The read helper falls back to a default record when
 * decoding fails, so bad text shows up as default values instead of ending the test.
 */
#include "camera/base_setting.h"

#include <gtest/gtest.h>

namespace norvale::camera {
namespace {

BaseSetting read(const char* text) {
  return cloud::recordFromText<BaseSetting>(text).value_or(BaseSetting{});
}

TEST(BaseSetting, EmptyObjectKeepsDefaults) {
  const auto b = read("{}");
  EXPECT_EQ(b.lightMode, "0");
  EXPECT_EQ(b.onlineStatus, 1);
  EXPECT_EQ(b.status(), CameraStatus::offline);
  EXPECT_FALSE(b.isCharging());
  EXPECT_FALSE(b.fwHaveNewVersion());
  EXPECT_FALSE(b.deviceId || b.accessKey || b.wifiSignal || b.prodName);
  // Only fields that have defaults are written back; unset optional fields are left out of the
  // text.
  EXPECT_EQ(cloud::recordToText(b), R"({"lightMode":"0","onlineStatus":1})");
}

TEST(BaseSetting, StatusFromOnlineCode) {
  // Only codes 2, 4 and 8 have a status of their own; every other code, negatives and 16 included,
  // reads as offline.
  const std::vector<std::pair<int64_t, CameraStatus>> cases{
      {0, CameraStatus::offline},  {1, CameraStatus::offline},   {2, CameraStatus::online},
      {3, CameraStatus::offline},  {4, CameraStatus::upgrading}, {8, CameraStatus::hibernating},
      {16, CameraStatus::offline}, {-2, CameraStatus::offline},
  };
  for (const auto& [code, status] : cases) {
    BaseSetting b;
    b.onlineStatus = code;
    EXPECT_EQ(b.status(), status) << code;
  }
  // The raw mapping has no entry for 3, so status() supplies offline as its fallback.
  EXPECT_FALSE(cameraStatusFromRaw(3));
  EXPECT_EQ(cameraStatusFromRaw(8), CameraStatus::hibernating);
}

// The code is accepted as a number or as text, and only the value 1 counts as charging.
TEST(BaseSetting, ChargingOnlyForOne) {
  EXPECT_TRUE(read(R"({"chargeStatus": 1})").isCharging());
  EXPECT_TRUE(read(R"({"chargeStatus": "1"})").isCharging());
  EXPECT_FALSE(read(R"({"chargeStatus": 2})").isCharging());
  EXPECT_FALSE(read(R"({"chargeStatus": 0})").isCharging());
}

TEST(BaseSetting, NewFirmwareComparesNumericParts) {
  struct Case {
    int64_t online;
    std::optional<std::string> current, offered;
    bool expected;
  };
  // An update is reported only when the camera is online (code 2), both versions are present, and
  // the offered version is greater part by part. A missing trailing zero part, leading zeros and a
  // letter prefix don't make two versions differ, and parts too large for 64 bits still compare
  // correctly.
  const std::vector<Case> cases{
      {2, "1.9", "1.10", true},   // plain text order would miss this update
      {2, "1.10", "1.9", false},  // and would offer this downgrade
      {2, "2.1.9", "2.1.10", true},
      {2, "1.2.3", "1.2.3", false},
      {2, "1.2", "1.2.0", false},
      {2, "1.2", "1.2.1", true},
      {2, "V1.2.3", "V1.2.4", true},
      {2, "1.02", "1.2", false},
      {2, "1.0.0", "10.0.0", true},
      {2, "20231231", "20240101", true},
      {2, "99999999999999999999999.1", "100000000000000000000000.0", true},
      {2, "1.2.3", std::nullopt, false},
      {2, std::nullopt, "1.2.4", false},
      {4, "1.0", "2.0", false},
      {8, "1.0", "2.0", false},
      {1, "1.0", "2.0", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.current.value_or("-") + " -> " + c.offered.value_or("-") + " @" +
                 std::to_string(c.online));
    BaseSetting b;
    b.onlineStatus = c.online;
    b.fwVersion = c.current;
    b.newFwVersion = c.offered;
    EXPECT_EQ(b.fwHaveNewVersion(), c.expected);
  }
}

}  // namespace
}  // namespace norvale::camera
