#include "account/login.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account/uac_net_manager.h"
#include "cloud/cloud_environment.h"
#include "cloud/net_api.h"
#include "foundation/app_utils.h"
#include "foundation/app_variable.h"
#include "platform/user_defaults.h"
#include "platform/value.h"
#include "support/temp_dir.h"

namespace norvale::account {
namespace {

class LoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // NetAPI::shared() is made with whatever environment is installed first.
    cloud::installCloudEnvironment(std::make_shared<cloud::MemoryCloudEnvironment>());
    Login::useDefaults(&defaults_);
  }
  void TearDown() override {
    Login::useDefaults(nullptr);
    Login::setLogoutHooks({});
  }

  OauthModel record(std::optional<std::int64_t> refreshExpiresTmp) {
    OauthModel m;
    m.accessToken = "at";
    m.refreshToken = "rt";
    m.refreshExpiresTmp = refreshExpiresTmp;
    IdentModel ident;
    ident.region = "DE";
    m.ident = ident;
    return m;
  }

  test::TempDir dir_;
  platform::UserDefaults defaults_{dir_.path() / "defaults.json"};
};

TEST_F(LoginTest, IsLoginWithoutRecordIsTheFlagAlone) {
  auto& client = UACNetManager::sharedInstance();
  client.setMAccessToken("old");
  EXPECT_FALSE(Login::isLogin());
  Login::doLogin("ann@example.com");
  EXPECT_TRUE(Login::isLogin());
  EXPECT_EQ(client.mAccessToken(), "old");  // nothing copied without a record
}

TEST_F(LoginTest, IsLoginChecksTheRefreshExpiryAndCopiesTokens) {
  auto& client = UACNetManager::sharedInstance();
  Login::doLogin("ann@example.com");

  client.setMAccessToken(std::nullopt);
  Login::saveOauth(record(currentTimeStamp() + 100));
  EXPECT_TRUE(Login::isLogin());
  EXPECT_EQ(client.mAccessToken(), "at");
  EXPECT_EQ(client.mRefreshToken(), "rt");

  client.setMAccessToken("kept");
  Login::saveOauth(record(currentTimeStamp() - 10));
  EXPECT_FALSE(Login::isLogin());
  EXPECT_EQ(client.mAccessToken(), "kept");
  EXPECT_EQ(defaults_.boolean(kLoginStatus), true);  // the check changes nothing
  EXPECT_TRUE(Login::userOauth().has_value());

  Login::saveOauth(record(std::nullopt));  // never expires; the flag decides
  EXPECT_TRUE(Login::isLogin());
  EXPECT_EQ(client.mAccessToken(), "kept");
}

TEST_F(LoginTest, DamagedOrForeignRecordReadsAsNone) {
  defaults_.set(kLoginAuthData, platform::Value(platform::Data{'x', 'y'}));
  EXPECT_FALSE(Login::userOauth().has_value());
  defaults_.set(kLoginAuthData, platform::Value(platform::archivedDataWithRootObject(IdentModel{})));
  EXPECT_FALSE(Login::userOauth().has_value());
  defaults_.set(kLoginAuthData, platform::Value("text"));
  EXPECT_FALSE(Login::userOauth().has_value());
  Login::saveOauth(record(5));
  ASSERT_TRUE(Login::userOauth().has_value());
  EXPECT_EQ(Login::userOauth()->refreshExpiresTmp, 5);
}

TEST_F(LoginTest, LogoutClearsTheSessionAndResetsTheLayersAboveInOrder) {
  std::vector<std::string> calls;
  Login::setLogoutHooks({[&] { calls.push_back("devices"); }, [&] { calls.push_back("connections"); }});
  Login::doLogin("ann@example.com");
  Login::saveOauth(record(currentTimeStamp() + 100));
  cloud::AccessNodeModel node;
  node.uacNodeUrl = "https://uac-eu.cloud.test/api";
  Login::saveUacNode("ann@example.com", node);
  cloud::NetAPI::shared().setSptMallUrl("https://mall.cloud.test");
  // The store records are only named here; a held stand-in shows they are dropped.
  auto holder = std::make_shared<int>(1);
  AppVariable::sharedInstance().setCloudOrdersModel(
      std::shared_ptr<store::OrdersModel>(holder, reinterpret_cast<store::OrdersModel*>(holder.get())));
  AppVariable::sharedInstance().setCloudPlansModel(std::shared_ptr<store::CloudPlansModel>(
      holder, reinterpret_cast<store::CloudPlansModel*>(holder.get())));

  for (int run = 0; run < 2; ++run) {
    Login::doLogout();
    EXPECT_FALSE(Login::isLogin());
    EXPECT_FALSE(Login::userOauth().has_value());
    EXPECT_EQ(Login::curUsername(), "ann@example.com");
    EXPECT_TRUE(Login::getUacNode("ann@example.com").has_value());
    EXPECT_EQ(cloud::NetAPI::shared().sptMallUrl(), std::nullopt);
    EXPECT_EQ(AppVariable::sharedInstance().cloudOrdersModel(), nullptr);
    EXPECT_EQ(AppVariable::sharedInstance().cloudPlansModel(), nullptr);
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"devices", "connections", "devices", "connections"}));
  platform::UserDefaults reopened(defaults_.path());  // flushed
  EXPECT_EQ(reopened.boolean(kLoginStatus), false);
}

TEST_F(LoginTest, UsernamesAreKeptInOrderOfFirstUse) {
  Login::saveUsername("a");
  Login::saveUsername("b");
  Login::saveUsername("a");
  EXPECT_EQ(Login::curUsername(), "a");
  const auto names = defaults_.array(kLoginUsernamesArr);
  ASSERT_TRUE(names);
  EXPECT_EQ(*names, (platform::Array{platform::Value("a"), platform::Value("b")}));
  defaults_.set(kLoginUsernamesArr, platform::Value(platform::Array{platform::Value(1)}));
  Login::saveUsername("c");  // a list of other kinds starts afresh
  EXPECT_EQ(*defaults_.array(kLoginUsernamesArr), (platform::Array{platform::Value("c")}));
}

TEST_F(LoginTest, LoginTypeFollowsTheRegionSwitchThenTheStoredType) {
  EXPECT_EQ(Login::getAccountLoginType(), LoginType::email);
  Login::saveUsername("ann");
  const struct {
    std::optional<std::string> regionSwitch;
    std::optional<std::string> stored;
    LoginType expected;
  } cases[] = {{"yes", "2", LoginType::moblie},       {"YES", std::nullopt, LoginType::email},
               {"no", "3", LoginType::apple},         {std::nullopt, "1", LoginType::moblie},
               {std::nullopt, "4", LoginType::email}, {std::nullopt, std::nullopt, LoginType::email}};
  for (const auto& c : cases) {
    if (c.regionSwitch)
      defaults_.set(cloud::kRegionSwitchKey, platform::Value(*c.regionSwitch));
    else
      defaults_.remove(cloud::kRegionSwitchKey);
    if (c.stored)
      defaults_.set("annLoginType", platform::Value(*c.stored));
    else
      defaults_.remove("annLoginType");
    EXPECT_EQ(Login::getAccountLoginType(), c.expected)
        << c.regionSwitch.value_or("-") << c.stored.value_or("-");
  }
  EXPECT_EQ(Login::loginStringType(LoginType::moblie), "phone");
  EXPECT_EQ(Login::loginStringType(LoginType::email), "email");
  EXPECT_EQ(Login::loginStringType(LoginType::apple), "ally");
  EXPECT_EQ(Login::curIdentType(), "email");
}

TEST_F(LoginTest, NodeCacheKeepsOneJsonTextPerAccount) {
  EXPECT_EQ(Login::currentUacNodeAccountKey(), "");
  EXPECT_FALSE(Login::getUacNode("").has_value());
  cloud::AccessNodeModel node;
  node.accountExisted = "true";
  node.nodeName = "eu-1";
  node.uacNodeUrl = "https://uac-eu.cloud.test/api";
  node.mgrNodeUrl = "https://mgr.cloud.test";
  node.crCode = "DE";
  node.ctCode = "49";
  Login::saveUacNode("ann@example.com", node);
  EXPECT_EQ(Login::currentUacNodeAccountKey(), "ann@example.com");
  const auto back = Login::getUacNode("ann@example.com");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(cloud::recordToText(*back), cloud::recordToText(node));
  EXPECT_EQ(defaults_.text("ann@example.com"), cloud::recordToText(node));

  Login::delUacNode("ann@example.com");
  EXPECT_FALSE(Login::getUacNode("ann@example.com").has_value());
  EXPECT_EQ(Login::currentUacNodeAccountKey(), "ann@example.com");
  Login::saveCurrentUacNodeKey("bob");
  EXPECT_EQ(Login::currentUacNodeAccountKey(), "bob");
  defaults_.set("bob", platform::Value("not json"));
  EXPECT_FALSE(Login::getUacNode("bob").has_value());
}

TEST_F(LoginTest, CountryIsReadFromItsJsonText) {
  EXPECT_FALSE(Login::loginCountry("ann").has_value());
  defaults_.set("anncountry", platform::Value(R"({"code":"+49","en":"Germany"})"));
  ASSERT_TRUE(Login::loginCountry("ann").has_value());
  EXPECT_EQ(Login::loginCountry("ann")->code, "+49");
  defaults_.set("anncountry", platform::Value(true));
  EXPECT_FALSE(Login::loginCountry("ann").has_value());
}

TEST_F(LoginTest, SessionAnswersTheIdentityHelpersAndTheCloudEnvironment) {
  auto env = std::make_shared<cloud::StandardCloudEnvironment>(defaults_);
  cloud::installCloudEnvironment(env);
  installLoginSession();
  Login::doLogin("ann@example.com");
  Login::saveOauth(record(currentTimeStamp() + 100));
  EXPECT_EQ(AppUtils::isHaveNewMallURLUserDefaultsKey(), "HaveNewMallURL-ann@example.com");
  EXPECT_EQ(AppUtils::appCountryCode(), "DE");
  EXPECT_EQ(env->currentUsername(), "ann@example.com");
  EXPECT_EQ(env->accountRegion(), "DE");
  Login::doLogout();
  EXPECT_EQ(env->accountRegion(), std::nullopt);
  AppUtils::setSessionInfo(nullptr);
}

}  // namespace
}  // namespace norvale::account
