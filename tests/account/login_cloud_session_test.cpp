/*
 * Checks that the cloud session from makeLoginCloudSession reads and writes through Login's store
 * and UACNetManager, and that OauthModel::setExpiresTime saturates its expiry marks. SetUp
 * installs an in-memory cloud environment and points Login at a defaults file in a temporary
 * folder; TearDown detaches it.
 */
#include "account/login_cloud_session.h"

#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "account/login.h"
#include "account/uac_net_manager.h"
#include "cloud/cloud_environment.h"
#include "platform/user_defaults.h"
#include "support/temp_dir.h"

namespace norvale::account {
namespace {

class LoginCloudSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud::installCloudEnvironment(std::make_shared<cloud::MemoryCloudEnvironment>());
    Login::useDefaults(&defaults_);
  }
  void TearDown() override { Login::useDefaults(nullptr); }

  test::TempDir dir_;
  platform::UserDefaults defaults_{dir_.path() / "defaults.json"};
  // Built when the fixture is constructed, which is before SetUp runs.
  std::shared_ptr<cloud::CloudSession> session_ = makeLoginCloudSession();
};

TEST_F(LoginCloudSessionTest, TheRequestCoreSeesTheStoredRecordWhole) {
  EXPECT_EQ(session_->userOauth(), nullptr);
  cloud::OauthModel record;
  record.accessToken = "at";
  record.refreshToken = "rt";
  record.signToken = "st";
  record.accessExpiresIn = 7200;
  record.accessExpiresTmp = 1005400;
  record.uid = "u1";
  record.ident = cloud::IdentModel{};
  record.ident->region = "DE";
  cloud::AllyModel ally;
  ally.allyName = "appleid";
  ally.isPrivateEmail = true;
  record.ident->allies = std::vector<cloud::AllyModel>{ally};
  session_->saveOauth(record);

  // Stored through the session store's archive, read back the same.
  ASSERT_TRUE(Login::userOauth());
  EXPECT_EQ(Login::userOauth()->ident->region, "DE");
  auto back = session_->userOauth();
  ASSERT_TRUE(back);
  // Comparing the full text form checks every field, including the nested ident and ally.
  EXPECT_EQ(cloud::recordToText(*back), cloud::recordToText(record));
}

TEST_F(LoginCloudSessionTest, TokensNodesAndCountryGoThroughTheStore) {
  // A missing refresh token reads back as empty text.
  session_->setTokens("a1", std::nullopt);
  EXPECT_EQ(UACNetManager::sharedInstance().mAccessToken(), "a1");
  EXPECT_EQ(session_->accessToken(), "a1");
  EXPECT_EQ(session_->refreshToken(), "");

  cloud::AccessNodeModel node;
  node.uacNodeUrl = "https://node.cloud.test";
  session_->saveUacNode("ann", node);
  // Saving a node also makes its account the current node key.
  EXPECT_EQ(session_->currentUacNodeAccountKey(), "ann");
  EXPECT_EQ(Login::getUacNode("ann")->uacNodeUrl, "https://node.cloud.test");
  EXPECT_EQ(session_->getUacNode("ann")->uacNodeUrl, "https://node.cloud.test");

  EXPECT_EQ(session_->loginCountryCode("ann"), std::nullopt);
  CountryModel country;
  country.code = "49";
  Login::saveLoginCountry(country, "ann");
  EXPECT_EQ(session_->loginCountryCode("ann"), "49");

  // "yes" under this key gives the phone type, spelled moblie in LoginType.
  defaults_.set("loginTypeIsNorvaleCN", platform::Value("yes"));
  EXPECT_EQ(session_->getAccountLoginType(), cloud::LoginType::moblie);
}

TEST(CloudOauthModel, ExpiryMarksSaturateInsteadOfWrapping) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    std::optional<std::int64_t> access, refresh;
    std::int64_t accessMark, refreshMark;
  } cases[] = {
      {7200, 600, 1000 + 5400, 1600},
      {1001, std::nullopt, 1000 + 750, 1000},
      {std::nullopt, std::nullopt, 1000, 1000},
      {-5, -5, 1000 - 3, 995},
      {kMax, kMax, 1000 + 6917529027641081855, kMax},
      {kMin, kMin, 1000 - 6917529027641081856, kMin + 1000},
  };
  for (const auto& c : cases) {
    cloud::OauthModel m;
    m.accessExpiresIn = c.access;
    m.refreshExpiresIn = c.refresh;
    m.setExpiresTime(1000);
    EXPECT_EQ(m.accessExpiresTmp, c.accessMark);
    EXPECT_EQ(m.refreshExpiresTmp, c.refreshMark);
  }
  cloud::OauthModel late;
  late.refreshExpiresIn = 10;
  late.setExpiresTime(kMax - 5);
  // (kMax - 5) + 10 would exceed kMax, so the mark stops at kMax.
  EXPECT_EQ(late.refreshExpiresTmp, kMax);
}

}  // namespace
}  // namespace norvale::account
