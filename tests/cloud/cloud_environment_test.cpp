/*
 * Tests StandardCloudEnvironment on top of a file-backed platform::UserDefaults: typed reads that
 * give nothing for a stored value of another kind, registered defaults that answer reads without
 * being written to disk, writes that are flushed to the file, and lookups passed on to an
 * installed SessionInfo and to the start-up model held by the process-wide AppVariable.
 * FakeSession answers as a signed-in user with fixed values.
 */
#include "cloud/cloud_environment.h"

#include <gtest/gtest.h>

#include "cloud/start_up_model.h"
#include "foundation/app_variable.h"
#include "platform/user_defaults.h"
#include "platform/value.h"
#include "support/temp_dir.h"

namespace norvale::cloud {
namespace {

// Fixed answers so the environment's pass-through can be checked by value.
class FakeSession final : public SessionInfo {
 public:
  bool isLogin() const override { return true; }
  std::optional<std::string> accountRegion() const override { return "DE"; }
  std::optional<std::string> curUsername() const override { return "ann@example.com"; }
};

TEST(StandardCloudEnvironmentTest, ReadsAndWritesTheUserDefaultsByKind) {
  test::TempDir dir;
  const auto file = dir.path() / "defaults.json";
  platform::UserDefaults defaults(file);
  StandardCloudEnvironment env(defaults);

  // Nothing stored yet, so no region switch.
  EXPECT_EQ(env.regionSwitch(), std::nullopt);
  defaults.set(kRegionSwitchKey, platform::Value(true));  // a Boolean is not the text "yes"
  EXPECT_EQ(env.regionSwitch(), std::nullopt);
  defaults.set(kRegionSwitchKey, platform::Value("yes"));
  EXPECT_EQ(env.regionSwitch(), "yes");

  EXPECT_FALSE(env.hasValue(kCertificateCheckKey));
  // Registering "sd_certificate_enabled" makes kCertificateCheckKey answer, so the two name the
  // same entry.
  env.registerDefaults(Json::parse(R"({"sd_certificate_enabled": false})"));
  EXPECT_TRUE(env.hasValue(kCertificateCheckKey));
  EXPECT_FALSE(env.boolValue(kCertificateCheckKey));

  env.setBoolValue("HaveNewMallURL-", true);
  EXPECT_TRUE(env.boolValue("HaveNewMallURL-"));
  platform::UserDefaults reopened(file);  // flushed to disk; registrations are not
  EXPECT_EQ(reopened.boolean("HaveNewMallURL-"), true);
  EXPECT_FALSE(reopened.object(kCertificateCheckKey).has_value());
}

TEST(StandardCloudEnvironmentTest, AsksTheSessionAndTheAppWideState) {
  test::TempDir dir;
  platform::UserDefaults defaults(dir.path() / "defaults.json");
  StandardCloudEnvironment env(defaults);
  // With no session installed, the session-backed lookups give nothing.
  EXPECT_EQ(env.currentUsername(), std::nullopt);
  EXPECT_EQ(env.accountRegion(), std::nullopt);
  env.setSessionInfo(std::make_shared<FakeSession>());
  EXPECT_EQ(env.currentUsername(), "ann@example.com");
  EXPECT_EQ(env.accountRegion(), "DE");

  auto held = std::make_shared<StartUpModel>();
  // AppVariable is process-wide state, so the test sets it back to nullptr before finishing.
  AppVariable::sharedInstance().setStartUpModel(held);
  EXPECT_EQ(env.heldStartUp(), held);
  AppVariable::sharedInstance().setStartUpModel(nullptr);
  // The environment reads the shared holder on each call, so clearing it is seen at once.
  EXPECT_EQ(env.heldStartUp(), nullptr);
}

}  // namespace
}  // namespace norvale::cloud
