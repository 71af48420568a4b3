/*
 * Tests AppVersionModel, the release list decoded from an "apps" array. Entry lookup keeps only
 * ios entries whose system versions include the one asked for. upgradeRule gives a verdict from
 * that entry's release date against the date part of the running version, its priority, its grace
 * days, its list of versions that must upgrade, and releases the user dismissed. Dismissals are
 * read from a MemoryCloudEnvironment set up for each case.
 */
#include "cloud/app_version_model.h"

#include <gtest/gtest.h>

#include "cloud/cloud_environment.h"

namespace norvale::cloud {
namespace {

// Wraps the array text under "apps"; decoding failure gives an empty model, so checks fail on
// values.
AppVersionModel releases(const char* apps) {
  auto m = recordFromJson<AppVersionModel>(Json{{"apps", Json::parse(apps)}});
  return m.value_or(AppVersionModel{});
}

TEST(AppVersionModelTest, FieldsStartEmptyAndFillByName) {
  const AppModel empty;
  // A fresh entry has empty lists and an absent system name.
  EXPECT_TRUE(empty.osVers.empty());
  EXPECT_TRUE(empty.mustUpgradeVersions.empty());
  EXPECT_EQ(empty.os, std::nullopt);
  const auto m =
      releases(R"([{"os":"ios","osVers":[11,12],"versionName":"3.1","url":"https://dl.test/ios"}])");
  ASSERT_TRUE(m.apps);
  EXPECT_EQ(m.apps->front().versionName, "3.1");
  EXPECT_EQ(m.address(), "https://dl.test/ios");
}

TEST(AppVersionModelTest, MobileEntryNeedsIosAndTheFallbackSystemVersion) {
  // An ios entry listing only 15 is not found without an argument, and a macos entry is never
  // found.
  EXPECT_FALSE(releases(R"([{"os":"ios","osVers":[15]}])").getCurAppRule().has_value());
  EXPECT_FALSE(releases(R"([{"os":"macos","osVers":[11]}])").getCurAppRule().has_value());
  // The no-argument lookup finds the entry listing 10 and 11 ("b"); the parameter cases use [11]
  // and still reach verdicts, so that lookup matches 11.
  const auto m =
      releases(R"([{"os":"ios","osVers":[15],"url":"a"},{"os":"ios","osVers":[10,11],"url":"b"}])");
  EXPECT_EQ(m.getCurAppRule()->url, "b");
  EXPECT_EQ(m.getCurAppRule(15)->url, "a");
  // An empty model has no address.
  EXPECT_EQ(AppVersionModel{}.address(), std::nullopt);
}

struct RuleCase {
  const char* name;
  const char* entry;  // fields of the ios entry
  const char* version;
  ForceRule expected;
};

class MobileRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(MobileRule, GivesItsVerdict) {
  const auto& c = GetParam();
  MemoryCloudEnvironment env;
  env.setValue("3.9.0", true);  // the user dismissed release "3.9.0"
  // Builds one ios entry with system versions [11] plus the case's own fields.
  const std::string apps = std::string(R"([{"os":"ios","osVers":[11],)") + c.entry + "}]";
  EXPECT_EQ(releases(apps.c_str()).upgradeRule(c.version, env), c.expected);
}

// Version 3.2.24011501 carries 2024-01-15 in its date part. At priority 9 a newer release is a
// must and the same day is none. At priority 4 with five grace days, one day newer is optional and
// six days newer is a must; without grace days, 2024-04-15 is 91 days on, past the default 90, so
// a must. A version listed as must-upgrade is a must, and a dismissed release name is none. Other
// priorities, no release date or a version with no date part give none.
INSTANTIATE_TEST_SUITE_P(
    Verdicts, MobileRule,
    ::testing::Values(
        RuleCase{"newer_9", R"("releaseDate":"20240116","priority":"9")", "3.2.24011501", ForceRule::Must},
        RuleCase{"same_day", R"("releaseDate":"20240115","priority":"9")", "3.2.24011501", ForceRule::None},
        RuleCase{"newer_4_optional", R"("releaseDate":"20240116","priority":"4","mustUpgradeBeforeDays":"5")",
                 "3.2.24011501", ForceRule::Optional},
        RuleCase{"newer_4_past_days",
                 R"("releaseDate":"20240121","priority":"4","mustUpgradeBeforeDays":"5")", "3.2.24011501",
                 ForceRule::Must},
        RuleCase{"newer_4_default_90_days", R"("releaseDate":"20240415","priority":"4")", "3.2.24011501",
                 ForceRule::Must},
        RuleCase{"newer_4_listed",
                 R"("releaseDate":"20240116","priority":"4","mustUpgradeVersions":["3.2.24011501"])",
                 "3.2.24011501", ForceRule::Must},
        RuleCase{"newer_4_dismissed", R"("releaseDate":"20240116","priority":"4","versionName":"3.9.0")",
                 "3.2.24011501", ForceRule::None},
        RuleCase{"newer_other_priority", R"("releaseDate":"20240116","priority":"1")", "3.2.24011501",
                 ForceRule::None},
        RuleCase{"no_release_date", R"("priority":"9")", "3.2.24011501", ForceRule::None},
        RuleCase{"version_without_date", R"("releaseDate":"20240116","priority":"9")", "3", ForceRule::None},
        // The calendar year: 2024-12-30 is not in 2025 although its week is.
        RuleCase{"year_end", R"("releaseDate":"20241230","priority":"9")", "3.2.24123101", ForceRule::None}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace norvale::cloud
