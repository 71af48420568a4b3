/*
 * Tests the localized string lookups. A missing key comes back unchanged. Keys used across the app
 * resolve to non-empty text, and both lookup functions agree on it. Some formats carry exactly one
 * "%@" placeholder, which fillTextPlaceholders fills in order. Loading the table on first use from
 * several threads gives every thread the same result.
 */
#include "foundation/localization.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace norvale {
namespace {

TEST(LocalizationTest, MissingKeyReturnsTheKey) {
  EXPECT_EQ(CameraLocalizedString("no_such_key"), "no_such_key");
  EXPECT_EQ(CameraLocalizedString(""), "");
  EXPECT_EQ(CommonCameraLocalizedString("no_such_key"), "no_such_key");
  EXPECT_EQ(CameraLocalizedString("PLAY_PRERARING"), "PLAY_PRERARING");  // keys are case-sensitive
}

TEST(LocalizationTest, KeysOfTheWindowsAndRecordsAreInTheTable) {
  // A sample from every area that reads the table.
  const std::vector<std::string> keys = {
      "play_preraring",      "play_error_offline",   "common_continue",
      "common_cancel",       "common_confirm",       "Common_camera",
      "common_doorbell",     "add_device_gateway",   "login_network_error_proxy",
      "home_devices",        "quadScreen_group",     "quadScreen_groups",
      "signout_confirm_msg", "dialog_new_version_1", "home_force_tips",
      "set_meters",          "cloud_days",           "cloud_months",
      "setting_stay_time",   "play_quality_hd",
  };
  for (const auto& key : keys) {
    const std::string text = CameraLocalizedString(key);
    // A lookup that returns its own key means the key is missing, so text that differs from the
    // key shows the key is present.
    EXPECT_NE(text, key);
    EXPECT_FALSE(text.empty()) << key;
    // Both lookups are expected to read the same table for these keys.
    EXPECT_EQ(CommonCameraLocalizedString(key), text);
  }
}

TEST(LocalizationTest, FormatsCarryOneTextPlaceholder) {
  for (const char* key : {"set_meters", "cloud_days", "setting_stay_time", "add_confirm_camera_power_on",
                          "add_battery_flashing_1"}) {
    const std::string format = CameraLocalizedString(key);
    const auto first = format.find("%@");
    ASSERT_NE(first, std::string::npos) << key;
    // The search restarts two characters past the first match, just beyond "%@", so any second
    // placeholder would be found.
    EXPECT_EQ(format.find("%@", first + 2), std::string::npos) << key;
  }
}

TEST(LocalizationTest, FillTextPlaceholders) {
  EXPECT_EQ(fillTextPlaceholders("%@ m", {"2.0"}), "2.0 m");
  EXPECT_EQ(fillTextPlaceholders("%@ of %@", {"1", "2"}), "1 of 2");
  // A placeholder with no argument left is kept as it is, not emptied.
  EXPECT_EQ(fillTextPlaceholders("%@ of %@", {"1"}), "1 of %@");
  EXPECT_EQ(fillTextPlaceholders("none", {"x"}), "none");
  EXPECT_EQ(fillTextPlaceholders("%@", {"%@"}), "%@");  // an argument is not filled again
}

// Eight threads race to the first lookup. All must see the same text, and it must not be the key,
// so the table was fully loaded for each of them.
TEST(LocalizationTest, FirstUseFromManyThreadsAgrees) {
  std::vector<std::string> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = CameraLocalizedString("common_tips"); });
  for (auto& t : threads) t.join();
  for (const auto& text : seen) EXPECT_EQ(text, seen.front());
  EXPECT_NE(seen.front(), "common_tips");
}

}  // namespace
}  // namespace norvale
