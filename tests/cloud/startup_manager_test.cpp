/*
 * Checks how StartupManager turns a start-up record into update flags, and checks the two date
 * readers it relies on. Each policy case builds a record with startUp, passes it to setModel, then
 * reads isNeedUpdate, isForceUpdate and updateUrl while counting the notification that setModel
 * posts. Read together, the cases give the rule. Only the first entry whose os is exactly "macos"
 * counts. An update is offered only when its readable releaseDate is a later calendar day than the
 * version's date part. Priority, the day limit and the version list then decide whether the update
 * is forced. Other tests cover clearing the record, a stale URL, a clock change and the parsers.
 */
#include "cloud/startup_manager.h"

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include "cloud/calendar_day.h"
#include "platform/notification_center.h"

namespace norvale::cloud {
namespace {

// The part after the last dot is read as a yyMMdd build date, and each case's releaseDate is
// compared against it.
constexpr const char* kVersion = "1.2.240301";  // built on 2024-03-01

// One row of the update table; name becomes the generated test name, so it must be unique and use
// only letters, digits and underscores.
struct PolicyCase {
  const char* name;
  const char* apps;  // JSON list of releases, or nullptr for a record without "appVersion"
  bool need;
  bool force;
  // Defaults to kVersion; only the last few rows override it, to test how the build date is read
  // from the version.
  const char* version = kVersion;
};

// Builds a parsed StartUpModel from JSON: apps goes under appVersion.apps and wanIp under
// appConfig.wanIp, and each key is left out when its argument is null, so a record with no release
// list can be told apart from one with an empty list. The result is wrapped as a shared const
// model, the form setModel takes.
std::shared_ptr<const StartUpModel> startUp(const char* apps, const char* wanIp = nullptr) {
  Json result = Json::object();
  if (apps) result["appVersion"] = {{"apps", Json::parse(apps)}};
  if (wanIp) result["appConfig"] = {{"wanIp", wanIp}};
  auto m = recordFromJson<StartUpModel>(result);
  return std::make_shared<const StartUpModel>(*m);
}

class UpdatePolicy : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(UpdatePolicy, DecidesOfferedForcedOrNone) {
  const auto& c = GetParam();
  platform::NotificationCenter center;
  int posted = 0;
  // Every setModel call is expected to post kNeedUpdateNotificationName exactly once, whether or
  // not an update was found; sub keeps the observer registered for the whole test.
  auto sub = center.addObserver(kNeedUpdateNotificationName, std::nullopt, [&](const auto&) { ++posted; });
  StartupManager manager(c.version, center);
  manager.setModel(startUp(c.apps));
  EXPECT_EQ(manager.isNeedUpdate(), c.need);
  EXPECT_EQ(manager.isForceUpdate(), c.force);
  // A URL is present exactly when an update is offered, and it is taken from the chosen entry.
  EXPECT_EQ(manager.updateUrl().has_value(), c.need);
  if (c.need) {
    EXPECT_EQ(manager.updateUrl(), "https://dl.test/mac");
  }
  EXPECT_EQ(posted, 1);
}

// Joins a fixed prefix, the caller's fields and a closing brace into one literal by
// adjacent-string concatenation, so fields must be a string literal with no leading or trailing
// comma; every entry built this way is a macos release with the same URL.
#define MAC(fields) R"({"os":"macos","url":"https://dl.test/mac",)" fields "}"

// With the build on day D, priority 4 and a limit of 30, a release on D+30 stays optional and one
// on D+31 is forced. A missing limit forces even at D+30, " 30 days" counts as 30, and "soon"
// forces at D+1. Priority 9 forces whatever the limit, while priority 1 or no priority is
// optional, and a listed current version forces at once. A release date that is not eight digits
// of a real day offers nothing. An empty version offers nothing either, while a short or malformed
// one is offered the release.
INSTANTIATE_TEST_SUITE_P(
    Releases, UpdatePolicy,
    ::testing::Values(
        PolicyCase{"no_release_list", nullptr, false, false}, PolicyCase{"empty_list", "[]", false, false},
        PolicyCase{"ios_only", R"([{"os":"ios","releaseDate":"20250101","priority":"9"}])", false, false},
        PolicyCase{"other_letter_case", R"([{"os":"macOS","releaseDate":"20250101","priority":"9"}])", false,
                   false},
        PolicyCase{"same_day", "[" MAC(R"("releaseDate":"20240301","priority":"9")") "]", false, false},
        PolicyCase{"older", "[" MAC(R"("releaseDate":"20240229","priority":"9")") "]", false, false},
        PolicyCase{"one_day_newer_optional", "[" MAC(R"("releaseDate":"20240302","priority":"1")") "]", true,
                   false},
        PolicyCase{"no_priority", "[" MAC(R"("releaseDate":"20240302")") "]", true, false},
        PolicyCase{"priority_9",
                   "[" MAC(R"("releaseDate":"20240302","priority":"9","mustUpgradeBeforeDays":"999")") "]",
                   true, true},
        PolicyCase{"priority_4_listed_version",
                   "[" MAC(R"("releaseDate":"20240302","priority":"4","mustUpgradeBeforeDays":"90",
                              "mustUpgradeVersions":["1.1.231001","1.2.240301"])") "]",
                   true, true},
        PolicyCase{"priority_4_30_days",
                   "[" MAC(R"("releaseDate":"20240331","priority":"4","mustUpgradeBeforeDays":"30")") "]",
                   true, false},
        PolicyCase{"priority_4_31_days",
                   "[" MAC(R"("releaseDate":"20240401","priority":"4","mustUpgradeBeforeDays":"30")") "]",
                   true, true},
        PolicyCase{"priority_4_no_day_count", "[" MAC(R"("releaseDate":"20240331","priority":"4")") "]", true,
                   true},
        PolicyCase{
            "priority_4_day_count_with_words",
            "[" MAC(R"("releaseDate":"20240331","priority":"4","mustUpgradeBeforeDays":" 30 days")") "]",
            true, false},
        PolicyCase{"priority_4_day_count_not_a_number",
                   "[" MAC(R"("releaseDate":"20240302","priority":"4","mustUpgradeBeforeDays":"soon")") "]",
                   true, true},
        PolicyCase{"unreadable_release_date", "[" MAC(R"("releaseDate":"2024-03-02","priority":"9")") "]",
                   false, false},
        PolicyCase{"impossible_release_date", "[" MAC(R"("releaseDate":"20240230","priority":"9")") "]",
                   false, false},
        PolicyCase{"first_mac_entry_decides",
                   "[" MAC(R"("releaseDate":"20240201","priority":"9")") "," MAC(
                       R"("releaseDate":"20250101","priority":"9")") "]",
                   false, false},
        // A version without its date part counts as built in 1970.
        PolicyCase{"short_version", "[" MAC(R"("releaseDate":"20240302","priority":"1")") "]", true, false,
                   "1.2"},
        PolicyCase{"version_with_bad_date", "[" MAC(R"("releaseDate":"20240302","priority":"1")") "]", true,
                   false, "1.2.24x301"},
        PolicyCase{"empty_version", "[" MAC(R"("releaseDate":"20240302","priority":"9")") "]", false, false,
                   ""},
        // "YYYY" would read the week-based year: 2024-12-30 belongs to week 1 of 2025.
        PolicyCase{"calendar_year_at_year_end", "[" MAC(R"("releaseDate":"20241230","priority":"9")") "]",
                   false, false, "1.2.241231"}),
    [](const auto& p) { return std::string(p.param.name); });

// setModel(nullptr) drops the record and resets every derived value, including the wanIp and the
// current-OS entry, yet still posts the notification, with no object attached.
TEST(StartupManagerTest, NoRecordClearsFlagsAndStillAnnounces) {
  platform::NotificationCenter center;
  int posted = 0;
  auto sub =
      center.addObserver(kNeedUpdateNotificationName, std::nullopt, [&](const platform::Notification& n) {
        EXPECT_FALSE(n.object.has_value());
        ++posted;
      });
  StartupManager manager(kVersion, center);
  // Priority 9 and one day newer than the build gives a forced update, and the wanIp from
  // appConfig is exposed.
  manager.setModel(startUp("[" MAC(R"("releaseDate":"20240302","priority":"9")") "]", "203.0.113.5"));
  EXPECT_TRUE(manager.isForceUpdate());
  EXPECT_EQ(manager.latestWanIp(), "203.0.113.5");
  EXPECT_TRUE(manager.currentOsModel().has_value());

  manager.setModel(nullptr);
  EXPECT_EQ(manager.model(), nullptr);
  EXPECT_EQ(manager.latestWanIp(), std::nullopt);
  EXPECT_FALSE(manager.isNeedUpdate());
  EXPECT_FALSE(manager.isForceUpdate());
  EXPECT_FALSE(manager.currentOsModel().has_value());
  EXPECT_EQ(posted, 2);
}

// A later record with an older release clears both flags, but updateUrl keeps the URL of the last
// offered release instead of taking the old entry's URL.
TEST(StartupManagerTest, RepeatedOldReleaseKeepsTheLastUpdateUrl) {
  platform::NotificationCenter center;
  StartupManager manager(kVersion, center);
  manager.setModel(startUp("[" MAC(R"("releaseDate":"20240401","priority":"1")") "]"));
  ASSERT_TRUE(manager.isNeedUpdate());
  manager.setModel(startUp(R"([{"os":"macos","url":"https://dl.test/old","releaseDate":"20240101"}])"));
  EXPECT_FALSE(manager.isNeedUpdate());
  EXPECT_FALSE(manager.isForceUpdate());
  EXPECT_EQ(manager.updateUrl(), "https://dl.test/mac");
}

// Sets TZ for the lifetime of the object.
class ScopedTimeZone {
 public:
  // Remembers any earlier TZ before overwriting it; tzset makes the C library's local-time
  // conversions use the new zone at once.
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  // Puts back the earlier value, or removes TZ if there was none, and calls tzset again so later
  // tests run in the original zone.
  ~ScopedTimeZone() {
    if (old_)
      setenv("TZ", old_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  // Empty when TZ was unset at construction, which makes the destructor call unsetenv instead of
  // restoring a value.
  std::optional<std::string> old_;
};

// Across the autumn clock change a release exactly 30 days newer is 30 days
// and one hour newer in local midnights; it stays optional.
TEST(StartupManagerTest, DaylightSavingChangeDoesNotForceARelease) {
  ScopedTimeZone zone("Europe/Berlin");
  // timeIntervalWithDateString gives the instant of local midnight for the day, so in a zone with
  // summer time the gap between two midnights is not always a multiple of 86400.
  const double build = StartupManager::timeIntervalWithDateString("20241001");
  const double release = StartupManager::timeIntervalWithDateString("20241031");
  // Here the gap is 30 days plus 3600 seconds because of the autumn clock change; divided by 86400
  // it is about 30.04.
  ASSERT_EQ(release - build, 30 * 86400.0 + 3600);  // the fixture does cross the change

  platform::NotificationCenter center;
  StartupManager manager("1.2.241001", center);
  manager.setModel(
      startUp("[" MAC(R"("releaseDate":"20241031","priority":"4","mustUpgradeBeforeDays":"30")") "]"));
  // With a limit of 30 the release must still be optional, so the manager is expected to compare
  // whole calendar days, not raw seconds.
  EXPECT_TRUE(manager.isNeedUpdate());
  EXPECT_FALSE(manager.isForceUpdate());
}

TEST(CalendarDayTest, ReadsOnlyRealEightDigitDates) {
  // Days are counted from the epoch day, which is day 0.
  EXPECT_EQ(calendarDayFromYyyyMMdd("19700101"), 0);
  EXPECT_EQ(calendarDayFromYyyyMMdd("19700102"), 1);
  // Traced: 54 years of 365 days plus 13 leap days give 19723 for the first day of the year, and
  // adding 31 for January and 28 for February reaches 19782.
  EXPECT_EQ(calendarDayFromYyyyMMdd("20240229"), 19782);
  // Rejected inputs cover a wrong length, separators, non-digits, a leading space or sign, month
  // 13 or 0, and a leap day in a non-leap year.
  for (const char* bad : {"", "2024031", "202403011", "2024-3-1", "20230229", "20241301", "20240001",
                          "2024030a", " 20240301", "+2024030"})
    EXPECT_EQ(calendarDayFromYyyyMMdd(bad), std::nullopt) << bad;
  // An absent or unreadable date gives 0, the same value as the epoch.
  EXPECT_EQ(StartupManager::timeIntervalWithDateString(std::nullopt), 0);
  EXPECT_EQ(StartupManager::timeIntervalWithDateString("tomorrow"), 0);
}

TEST(CalendarDayTest, LeadingIntegerReadsLikeTheCLibrary) {
  // Expected values follow strtoll-style reading: leading whitespace is skipped, one optional sign
  // must sit directly before the digits, reading stops at the first non-digit, no digits gives 0,
  // and out-of-range values clamp to the int64 limits.
  const std::pair<const char*, std::int64_t> cases[] = {{"30", 30},
                                                        {" 30", 30},
                                                        {"30days", 30},
                                                        {"+7", 7},
                                                        {"-5", -5},
                                                        {"", 0},
                                                        {"days", 0},
                                                        {"- 5", 0},
                                                        {"\t\n12", 12},
                                                        {"99999999999999999999", INT64_MAX},
                                                        {"-99999999999999999999", INT64_MIN}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(leadingInteger(text), expected) << text;
}

}  // namespace
}  // namespace norvale::cloud
