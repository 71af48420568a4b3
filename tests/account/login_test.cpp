/*
 * Checks Login's static store over a UserDefaults file in a temporary folder: the login flag and
 * record, token copying into UACNetManager, logout and its hooks, the username list, the login
 * type, the per-account UAC node cache and how it moves old entries, keychain passwords, the
 * identity helpers and country records. SetUp installs an in-memory cloud environment first;
 * TearDown detaches the defaults and clears the hooks.
 */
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
#include "platform/keychain.h"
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
    // Cleared because the hooks capture locals of a test that has already ended.
    Login::setLogoutHooks({});
  }

  // isLogin compares refreshExpiresTmp with the current time; a missing value never expires.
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
  // Preset so the test can show that isLogin without a record leaves it alone.
  client.setMAccessToken("old");
  EXPECT_FALSE(Login::isLogin());
  Login::doLogin("ann@example.com");
  EXPECT_TRUE(Login::isLogin());
  EXPECT_EQ(client.mAccessToken(), "old");  // nothing copied without a record
}

TEST_F(LoginTest, IsLoginChecksTheRefreshExpiryAndCopiesTokens) {
  auto& client = UACNetManager::sharedInstance();
  Login::doLogin("ann@example.com");

  // Cleared so the copy made by isLogin is visible.
  client.setMAccessToken(std::nullopt);
  Login::saveOauth(record(currentTimeStamp() + 100));
  EXPECT_TRUE(Login::isLogin());
  EXPECT_EQ(client.mAccessToken(), "at");
  EXPECT_EQ(client.mRefreshToken(), "rt");

  client.setMAccessToken("kept");
  // Expired ten seconds ago: isLogin is false and copies nothing, while the flag and the record
  // stay.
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
  // Raw bytes that are no archive, an archive of another type, and plain text all read as none.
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
  // Each hook is called once per logout, in the order given.
  Login::setLogoutHooks({[&] { calls.push_back("devices"); }, [&] { calls.push_back("connections"); }});
  Login::doLogin("ann@example.com");
  Login::saveOauth(record(currentTimeStamp() + 100));
  cloud::AccessNodeModel node;
  node.uacNodeUrl = "https://uac-eu.cloud.test/api";
  Login::saveUacNode("ann@example.com", node);
  cloud::NetAPI::shared().setSptMallUrl("https://mall.cloud.test");
  // The store records are only named here; a held stand-in shows they are dropped.
  auto holder = std::make_shared<int>(1);
  // The aliasing pointers share ownership of the int and are never dereferenced.
  AppVariable::sharedInstance().setCloudOrdersModel(
      std::shared_ptr<store::OrdersModel>(holder, reinterpret_cast<store::OrdersModel*>(holder.get())));
  AppVariable::sharedInstance().setCloudPlansModel(std::shared_ptr<store::CloudPlansModel>(
      holder, reinterpret_cast<store::CloudPlansModel*>(holder.get())));

  // Two runs show that logging out again clears the same things and calls the hooks again.
  for (int run = 0; run < 2; ++run) {
    Login::doLogout();
    EXPECT_FALSE(Login::isLogin());
    EXPECT_FALSE(Login::userOauth().has_value());
    // The username and the UAC node survive logout; the mall URL and both store models do not.
    EXPECT_EQ(Login::curUsername(), "ann@example.com");
    EXPECT_TRUE(Login::getUacNode("ann@example.com").has_value());
    EXPECT_EQ(cloud::NetAPI::shared().sptMallUrl(), std::nullopt);
    EXPECT_EQ(AppVariable::sharedInstance().cloudOrdersModel(), nullptr);
    EXPECT_EQ(AppVariable::sharedInstance().cloudPlansModel(), nullptr);
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"devices", "connections", "devices", "connections"}));
  // A fresh reader of the file shows the cleared flag was written to disk.
  platform::UserDefaults reopened(defaults_.path());  // flushed
  EXPECT_EQ(reopened.boolean(kLoginStatus), false);
}

TEST_F(LoginTest, UsernamesAreKeptInOrderOfFirstUse) {
  Login::saveUsername("a");
  Login::saveUsername("b");
  // "a" keeps its first position and is not repeated, yet it becomes the current username.
  Login::saveUsername("a");
  EXPECT_EQ(Login::curUsername(), "a");
  const auto names = defaults_.array(kLoginUsernamesArr);
  ASSERT_TRUE(names);
  EXPECT_EQ(*names, (platform::Array{platform::Value("a"), platform::Value("b")}));
  // A list holding non-text values is replaced by a new one.
  defaults_.set(kLoginUsernamesArr, platform::Value(platform::Array{platform::Value(1)}));
  Login::saveUsername("c");  // a list of other kinds starts afresh
  EXPECT_EQ(*defaults_.array(kLoginUsernamesArr), (platform::Array{platform::Value("c")}));
}

TEST_F(LoginTest, LoginTypeFollowsTheRegionSwitchThenTheStoredType) {
  // With nothing stored the type is email.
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
  // The last case left no switch and no stored type, so the identity type is email.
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
  // Stored as JSON text under "uac_node:" plus the account name.
  EXPECT_EQ(defaults_.text("uac_node:ann@example.com"), cloud::recordToText(node));

  Login::delUacNode("ann@example.com");
  EXPECT_FALSE(Login::getUacNode("ann@example.com").has_value());
  // Deleting a node keeps the current key.
  EXPECT_EQ(Login::currentUacNodeAccountKey(), "ann@example.com");
  Login::saveCurrentUacNodeKey("bob");
  EXPECT_EQ(Login::currentUacNodeAccountKey(), "bob");
  // Text that is not JSON reads as no node.
  defaults_.set("uac_node:bob", platform::Value("not json"));
  EXPECT_FALSE(Login::getUacNode("bob").has_value());
}

TEST_F(LoginTest, AccountNamedLikeASessionKeyDoesNotOverwriteTheSession) {
  Login::doLogin("ann@example.com");
  cloud::AccessNodeModel node;
  node.uacNodeUrl = "https://uac.cloud.test";
  // The "uac_node:" prefix keeps these names apart from the session keys themselves.
  for (const char* key : {"login_status", "login_username", "login_uac_node", "login_auth_data"}) {
    Login::saveUacNode(key, node);
    ASSERT_TRUE(Login::getUacNode(key)) << key;
    EXPECT_EQ(Login::getUacNode(key)->uacNodeUrl, "https://uac.cloud.test");
  }
  EXPECT_EQ(defaults_.boolean(kLoginStatus), true);
  EXPECT_EQ(Login::curUsername(), "ann@example.com");
  Login::delUacNode("login_status");
  // Deleting the node called "login_status" leaves the login flag in place.
  EXPECT_EQ(defaults_.boolean(kLoginStatus), true);
}

TEST_F(LoginTest, NodeStoredUnderTheBareKeyIsMovedOnce) {
  cloud::AccessNodeModel node;
  node.nodeName = "eu-1";
  node.uacNodeUrl = "https://uac-eu.cloud.test";
  // An old entry holds the node's JSON under the bare account name. The first read moves it under
  // the prefixed key.
  defaults_.set("ann@example.com", platform::Value(cloud::recordToText(node)));
  auto back = Login::getUacNode("ann@example.com");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->nodeName, "eu-1");
  EXPECT_FALSE(defaults_.object("ann@example.com"));  // the bare key is free again
  EXPECT_EQ(defaults_.text("uac_node:ann@example.com"), cloud::recordToText(node));
  EXPECT_TRUE(Login::getUacNode("ann@example.com"));

  // Texts that are no node stay where they are and are not taken for one.
  defaults_.set("annacountry", platform::Value(R"({"code":"+49"})"));
  EXPECT_FALSE(Login::getUacNode("annacountry"));
  Login::delUacNode("annacountry");
  EXPECT_TRUE(defaults_.text("annacountry"));

  // Deleting also removes an unmoved legacy node, so it cannot come back.
  defaults_.set("bob", platform::Value(cloud::recordToText(node)));
  Login::delUacNode("bob");
  EXPECT_FALSE(Login::getUacNode("bob"));
}

TEST_F(LoginTest, PasswordIdentityAndUserListOperations) {
  auto keychain = std::make_shared<platform::MemoryKeychain>();
  // Restored to nullptr at the end of the test.
  platform::Keychain::setStandard(keychain);

  EXPECT_TRUE(Login::isNewAccount("ann@example.com"));
  EXPECT_EQ(Login::curUid(), std::nullopt);
  Login::doLogin("ann@example.com", "pw1");
  EXPECT_TRUE(Login::isLogin());
  EXPECT_EQ(Login::curPassword(), "pw1");
  // The password goes to the keychain under this service and account, not into the defaults.
  EXPECT_EQ(keychain->password("org.norvale.client", "login_password"), "pw1");
  EXPECT_FALSE(Login::isNewAccount("ann@example.com"));
  EXPECT_EQ(Login::curUid(), "ann@example.com");  // no record: the name, undigested

  // save changes the name and password but not the login flag.
  Login::save("bob@example.com", "pw2");  // the flag is left alone
  EXPECT_EQ(Login::curUsername(), "bob@example.com");
  EXPECT_EQ(Login::curPassword(), "pw2");

  OauthModel m = record(std::nullopt);
  m.uid = "abc";
  IdentModel ident;
  ident.phone = "5551234";
  ident.email = "bob@example.com";
  AllyModel apple;
  apple.allyName = "appleid";
  apple.allyCode = "abc";
  apple.username = "bob-apple";
  ident.allies = std::vector<AllyModel>{apple};
  m.ident = ident;
  Login::saveOauth(m);
  EXPECT_EQ(Login::curUid(), "900150983cd24fb0d6963f7d28e17f72");  // MD5 of "abc"
  EXPECT_EQ(Login::phone(), "5551234");
  EXPECT_EQ(Login::email(), "bob@example.com");
  // Gives the same digest as the uid of "abc".
  EXPECT_EQ(Login::allyCode(), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Login::appleAlly(), std::nullopt);  // an e-mail account has no Apple ally
  EXPECT_EQ(Login::accountUsername(), "bob@example.com");
  // With the stored type "3", appleAlly returns the "appleid" ally and accountUsername becomes
  // that ally's username.
  Login::saveAccountLoginType("3");
  EXPECT_EQ(Login::appleAlly()->username, "bob-apple");
  EXPECT_EQ(Login::accountUsername(), "bob-apple");

  cloud::AccessNodeModel node;
  node.uacNodeUrl = "https://uac.cloud.test";
  Login::saveUacNode("bob@example.com", node);

  // Signing out keeps the name and the password; clearing the user drops them.
  Login::doLogout();
  EXPECT_EQ(Login::curUsername(), "bob@example.com");
  EXPECT_EQ(Login::curPassword(), "pw2");
  // Clearing drops the name, the password, the user from the known accounts and that user's node,
  // but keeps the current node key; ann stays known.
  Login::clearCurrentUser();
  EXPECT_EQ(Login::curUsername(), std::nullopt);
  EXPECT_EQ(Login::curPassword(), std::nullopt);
  EXPECT_TRUE(Login::isNewAccount("bob@example.com"));
  EXPECT_FALSE(Login::isNewAccount("ann@example.com"));
  EXPECT_FALSE(Login::getUacNode("bob@example.com"));
  EXPECT_EQ(Login::currentUacNodeAccountKey(), "bob@example.com");
  platform::Keychain::setStandard(nullptr);
}

TEST_F(LoginTest, CountryJsonRoundTrip) {
  CountryModel c;
  c.code = "+49";
  c.en = "Germany";
  c.locale = "de_DE";
  Login::saveLoginCountry(c, "ann");
  auto back = Login::loginCountry("ann");
  ASSERT_TRUE(back);
  EXPECT_EQ(cloud::recordToText(*back), cloud::recordToText(c));
  // An empty country still makes a round trip, with its code missing.
  Login::saveLoginCountry(CountryModel{}, "bob");
  ASSERT_TRUE(Login::loginCountry("bob"));
  EXPECT_FALSE(Login::loginCountry("bob")->code);
}

TEST_F(LoginTest, CountryIsReadFromItsJsonText) {
  EXPECT_FALSE(Login::loginCountry("ann").has_value());
  // The key is the name followed by "country"; a value that is not text reads as none.
  defaults_.set("anncountry", platform::Value(R"({"code":"+49","en":"Germany"})"));
  ASSERT_TRUE(Login::loginCountry("ann").has_value());
  EXPECT_EQ(Login::loginCountry("ann")->code, "+49");
  defaults_.set("anncountry", platform::Value(true));
  EXPECT_FALSE(Login::loginCountry("ann").has_value());
}

TEST_F(LoginTest, SessionAnswersTheIdentityHelpersAndTheCloudEnvironment) {
  // Uses the same defaults file as Login, so the environment sees what Login writes.
  auto env = std::make_shared<cloud::StandardCloudEnvironment>(defaults_);
  cloud::installCloudEnvironment(env);
  installLoginSession();
  Login::doLogin("ann@example.com");
  Login::saveOauth(record(currentTimeStamp() + 100));
  EXPECT_EQ(AppUtils::isHaveNewMallURLUserDefaultsKey(), "HaveNewMallURL-ann@example.com");
  // The country code comes from the record's ident region.
  EXPECT_EQ(AppUtils::appCountryCode(), "DE");
  EXPECT_EQ(env->currentUsername(), "ann@example.com");
  EXPECT_EQ(env->accountRegion(), "DE");
  Login::doLogout();
  // Logging out drops the record, so the region becomes none.
  EXPECT_EQ(env->accountRegion(), std::nullopt);
  // Detaches the identity helpers from the session so later tests start without them.
  AppUtils::setSessionInfo(nullptr);
}

}  // namespace
}  // namespace norvale::account
