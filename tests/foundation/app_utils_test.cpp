/*
 * Tests for AppUtils: the vendor code, the country code, JSON text, per-user defaults keys and the
 * subscribe-topic name table. Before each test the fixture installs a FakeSession through
 * setSessionInfo and saves the ICU default locale. In TearDown it clears the session and the
 * market-list source and restores that locale, so no test inherits another's state. The region
 * switch is driven by writing straight into the ScopedDefaults store.
 */
#include "foundation/app_utils.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include "defaults_fixture.h"
#include "foundation/app_constants.h"

namespace norvale {
namespace {

// Session double whose three fields are returned as they are, so a test sets login state, account
// region and username by plain assignment.
class FakeSession final : public SessionInfo {
 public:
  bool login = false;
  std::optional<std::string> region;
  std::optional<std::string> user;
  bool isLogin() const override { return login; }
  std::optional<std::string> accountRegion() const override { return region; }
  std::optional<std::string> curUsername() const override { return user; }
};

class AppUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppUtils::setSessionInfo(session_);
    // The locale is saved because setLocale changes the process-wide ICU default, which later
    // tests would otherwise inherit.
    saved_locale_ = icu::Locale::getDefault();
  }
  void TearDown() override {
    AppUtils::setSessionInfo(nullptr);
    AppUtils::setMarketCountryCodesSource(nullptr);
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(saved_locale_, status);
  }
  static void setLocale(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(name), status);
  }
  test::ScopedDefaults defaults_;
  std::shared_ptr<FakeSession> session_ = std::make_shared<FakeSession>();
  icu::Locale saved_locale_;
};

TEST_F(AppUtilsTest, VendorCodeFollowsTheRegionSwitchExactly) {
  EXPECT_EQ(AppUtils::appVendorCode(), "ZQC");
  // Only the exact lowercase text "yes" selects "ZQY". Upper-case "YES", "no", the boolean true,
  // the integer 1 and the empty string all keep "ZQC", as does the unset key checked just above.
  const std::vector<std::pair<platform::Value, std::string>> cases = {
      {"yes", "ZQY"}, {"YES", "ZQC"}, {"no", "ZQC"}, {true, "ZQC"}, {1, "ZQC"}, {"", "ZQC"},
  };
  for (const auto& [value, expected] : cases) {
    defaults_.store.set(kLoginTypeIsNorvaleCNKey, value);
    EXPECT_EQ(AppUtils::appVendorCode(), expected) << value.toJson();
  }
}

TEST_F(AppUtilsTest, CountryCodeOfASignedInAccount) {
  setLocale("fr_FR");
  session_->login = true;
  session_->region = "DE";
  EXPECT_EQ(AppUtils::appCountryCode(), "DE");
  // The literal text "null" and the empty string both count as no region, so the result falls back
  // to the locale's country, FR from fr_FR, exactly as when the region is reset.
  for (const char* empty : {"null", ""}) {
    session_->region = empty;
    EXPECT_EQ(AppUtils::appCountryCode(), "FR") << empty;
  }
  session_->region.reset();
  EXPECT_EQ(AppUtils::appCountryCode(), "FR");
  session_->region = "DE";
  session_->login = false;  // an expired session is not asked for its region
  setLocale("pt_BR");
  // With login false the session region DE is ignored; with no market source set, pt_BR gives "O1"
  // rather than BR, matching the next test's table.
  EXPECT_EQ(AppUtils::appCountryCode(), "O1");
}

TEST_F(AppUtilsTest, CountryCodeFromTheLocaleAndMarketList) {
  struct Case {
    std::optional<std::string> market;  // none: no start-up record
    const char* locale;
    std::string expected;
  };
  // With no start-up record fr_FR gives FR, but pt_BR and a bare "en" give "O1". With the list
  // "US,BR" only a locale whose country is in the list passes (BR). An empty list passes nothing,
  // so even en_US gives "O1".
  const std::vector<Case> cases = {
      {std::nullopt, "fr_FR", "FR"}, {std::nullopt, "pt_BR", "O1"}, {std::nullopt, "en", "O1"},
      {"US,BR", "pt_BR", "BR"},      {"US,BR", "fr_FR", "O1"},      {"", "en_US", "O1"},
      {"", "fr_FR", "O1"},
  };
  for (const auto& c : cases) {
    // The source is a callable returning the list text; resetting it to nullptr between cases
    // keeps a previous case's list from answering.
    if (c.market)
      AppUtils::setMarketCountryCodesSource([m = *c.market] { return std::optional<std::string>(m); });
    else
      AppUtils::setMarketCountryCodesSource(nullptr);
    setLocale(c.locale);
    EXPECT_EQ(AppUtils::appCountryCode(), c.expected) << c.market.value_or("<none>") << " " << c.locale;
  }
}

TEST_F(AppUtilsTest, JsonStringIsCompactWithEscapedSlashes) {
  EXPECT_EQ(AppUtils::jsonString(nlohmann::ordered_json::object()), "{}");
  nlohmann::ordered_json params;
  params["z"] = "x/y";
  params["a"] = 1;
  params["list"] = {true, nullptr, "中"};
  EXPECT_EQ(AppUtils::jsonString(params), R"({"z":"x\/y","a":1,"list":[true,null,"中"]})");
  nlohmann::ordered_json bad;
  // A lone 0xFF byte is not valid UTF-8, so serialising fails and jsonString turns that failure
  // into the empty string.
  bad["k"] = std::string("\xFF");
  EXPECT_EQ(AppUtils::jsonString(bad), "");
  // A bare JSON string, not an object, also yields the empty text.
  EXPECT_EQ(AppUtils::jsonString("text"), "");
}

TEST_F(AppUtilsTest, PerUserKeys) {
  // With no username the key is just the prefix with its trailing dash.
  EXPECT_EQ(AppUtils::isHaveNewMallURLUserDefaultsKey(), "HaveNewMallURL-");
  session_->user = "ann@example.com";
  EXPECT_EQ(AppUtils::isHaveNewMallURLUserDefaultsKey(), "HaveNewMallURL-ann@example.com");
  EXPECT_EQ(AppUtils::isHaveNewCloudURLUserDefaultsKey(), "HaveNewCloudURL-ann@example.com");
}

TEST(SubscribeTopicTest, RawValuesAndAllValues) {
  EXPECT_EQ(subscribeTopicFromRaw("StorCancel"), SubscribeTopicName::StorCancel);
  EXPECT_EQ(subscribeTopicFromRaw("storcancel"), std::nullopt);
  EXPECT_EQ(rawValue(SubscribeTopicName::DevHasBattery), "DevHasBattery");
  // The first 20 enum values round-trip through rawValue and subscribeTopicFromRaw; matching is
  // case-sensitive, as the lowercase "storcancel" case above shows.
  for (int i = 0; i < 20; ++i) {
    const auto topic = static_cast<SubscribeTopicName>(i);
    EXPECT_EQ(subscribeTopicFromRaw(rawValue(topic)), topic);
  }
  const auto& all = allValues();
  // allValues omits these three topics, is in ascending enum order, and runs from StorNoSale to
  // DevHasBattery.
  for (auto left_out :
       {SubscribeTopicName::StorCancel, SubscribeTopicName::StorCancelBattery, SubscribeTopicName::Marketing})
    EXPECT_EQ(std::find(all.begin(), all.end(), left_out), all.end());
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
  EXPECT_EQ(all.front(), SubscribeTopicName::StorNoSale);
  EXPECT_EQ(all.back(), SubscribeTopicName::DevHasBattery);
}

}  // namespace
}  // namespace norvale
