/*
 * Tests the account client's sign-in, token refresh, node query, device and account-deletion calls
 * against a simulated cloud. They check both the JSON bodies the client sends and what it stores
 * afterward. SetUp installs the defaults store, an in-memory keychain, the world's clock and a
 * sender as process-wide current objects, and TearDown clears each of them so one test doesn't
 * carry state into the next. Each call is driven through run or runRecord, which pump the world's
 * queue until the completion fires. lastData then reads the data block of the newest recorded
 * request to a path.
 */
#include "account/uac_net_manager.h"

#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "account/login.h"
#include "cloud/cloud_test_support.h"
#include "cloud/net_manager.h"
#include "foundation/app_utils.h"
#include "platform/keychain.h"
#include "platform/user_defaults.h"
#include "simcloud/account_routes.h"

namespace norvale::account {
namespace {

using cloudtest::CloudWorld;
using cloudtest::pumpUntil;

// The account client over the simulated cloud: a world of its own, the
// session store in a temporary defaults file and the client's sender pointed
// at the world.
class UACNetManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Login reads and writes its stored token record through this defaults object, so it has to be
    // set before any call that stores a record.
    Login::useDefaults(&defaults_);
    platform::Keychain::setStandard(std::make_shared<platform::MemoryKeychain>());
    installLoginSession();
    // The client's clock reads the world's time, which is what lets the expiry checks below
    // compare exactly against world_.now_s().
    setCurrentTimeSource([this] { return world_.now_s(); });
    // setCurrent hands out a raw pointer to this sender, so sender_ must outlive every request;
    // TearDown keeps that by detaching it before reset.
    sender_ = std::make_unique<cloud::NetManager>(world_.sessionConfig(), *world_.api, "cloud.test");
    cloud::NetManager::setCurrent(sender_.get());
    // The client is a shared instance that survives between tests, so tokens left by an earlier
    // test are cleared here.
    client().setMAccessToken(std::nullopt);
    client().setMRefreshToken(std::nullopt);
    // Registers the account the sign-in and delete tests use; the simulated service checks this
    // password when it opens the sealed one.
    accounts_.addAccount("ann@example.test", "correct horse");
  }
  void TearDown() override {
    // The current sender is detached before its object is destroyed, so no global points at freed
    // memory.
    cloud::NetManager::setCurrent(nullptr);
    sender_.reset();
    setCurrentTimeSource(nullptr);
    cloud::installCloudSession(nullptr);
    AppUtils::setSessionInfo(nullptr);
    platform::Keychain::setStandard(nullptr);
    Login::useDefaults(nullptr);
  }

  static UACNetManager& client() { return UACNetManager::sharedInstance(); }

  // Runs an operation with an error-only completion to its end.
  std::optional<ErrorModel> run(const std::function<void(ErrorCompletion)>& op) {
    bool done = false;
    std::optional<ErrorModel> result;
    int calls = 0;
    // The completion holds references to these locals, which is why run pumps the queue before
    // returning rather than leaving the completion pending.
    op([&](std::optional<ErrorModel> e) {
      result = std::move(e);
      done = true;
      ++calls;
    });
    EXPECT_TRUE(pumpUntil(world_.queue, [&] { return done; }));
    // Draining the queue after the first completion lets a late second call of it still be
    // counted, so the check on calls catches it.
    world_.queue.runUntilIdle();
    EXPECT_EQ(calls, 1);
    return result;
  }

  // Works like run, but for completions that deliver a record and an error; unlike run it neither
  // drains the queue afterward nor counts calls.
  template <class R, class Op>
  std::pair<std::shared_ptr<R>, std::optional<ErrorModel>> runRecord(Op op) {
    bool done = false;
    std::pair<std::shared_ptr<R>, std::optional<ErrorModel>> result;
    op([&](std::shared_ptr<R> r, std::optional<ErrorModel> e) {
      result = {std::move(r), std::move(e)};
      done = true;
    });
    EXPECT_TRUE(pumpUntil(world_.queue, [&] { return done; }));
    return result;
  }

  // Returns JSON null when the path got no request; otherwise returns the data field of the most
  // recent one.
  nlohmann::json lastData(const std::string& path) {
    auto list = world_.cloud->requestsTo(path);
    if (list.empty()) return nullptr;
    return list.back().json["data"];
  }

  CloudWorld world_;
  test::TempDir dir_;
  // Member order matters: dir_ is declared before defaults_ so its path exists, and world_ before
  // accounts_, which routes on world_.cloud.
  platform::UserDefaults defaults_{dir_.path() / "defaults.json"};
  simcloud::AccountService accounts_{*world_.cloud};
  std::unique_ptr<cloud::NetManager> sender_;
};

TEST_F(UACNetManagerTest, SignInSealsThePasswordAndStoresTheTokenRecord) {
  auto error = run([](ErrorCompletion done) { client().login("ann@example.test", "correct horse", done); });
  ASSERT_FALSE(error) << error->eMessage;
  // The service records each password it could unseal. Seeing the plain text here, while the
  // signin body's password differs from it, shows the client sent it sealed.
  EXPECT_EQ(accounts_.openedPasswords(), std::vector<std::string>{"correct horse"});
  EXPECT_TRUE(accounts_.problems().empty()) << accounts_.problems().front();

  const auto challenge = lastData("/api/v3/outer-challenge");
  EXPECT_EQ(challenge["username"], "ann@example.test");
  EXPECT_EQ(challenge["action"], "signin");
  EXPECT_EQ(challenge["vendor"], "ZQC");
  const auto signin = lastData("/api/v1/signin");
  // The nonce is checked only by its length of 32 characters.
  EXPECT_EQ(signin["nonce"].get<std::string>().size(), 32u);
  EXPECT_NE(signin["password"], "correct horse");

  const auto record = Login::userOauth();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->accessToken, "signin-access-1");
  EXPECT_EQ(record->accessExpiresTmp, world_.now_s() + 5400);  // 7200 * 3 / 4
  // The refresh expiry is 30 days in seconds: 30 × 24 × 3600 = 2,592,000 after now.
  EXPECT_EQ(record->refreshExpiresTmp, world_.now_s() + 30L * 24 * 3600);
  EXPECT_EQ(client().accessToken(), "signin-access-1");
  EXPECT_EQ(client().refreshToken(), "signin-refresh-1");
}

TEST_F(UACNetManagerTest, UnusableChallengeKeysStillSendTheSignInWithAnEmptyPassword) {
  // With no usable keys in the challenge the client can't seal the password, yet the sign-in still
  // goes out with an empty password, and the service refuses it with 1001.
  accounts_.setChallengeWithoutKeys(true);
  auto error = run([](ErrorCompletion done) { client().login("ann@example.test", "correct horse", done); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->eCode, 1001);
  const auto signin = lastData("/api/v1/signin");
  EXPECT_EQ(signin["password"], "");
  EXPECT_EQ(signin["nonce"].get<std::string>().size(), 32u);
  EXPECT_FALSE(Login::userOauth());
}

TEST_F(UACNetManagerTest, SignInErrorsStoreNothing) {
  struct Case {
    const char* what;
    std::string path;
    simcloud::Fault fault;
    std::int64_t code;
    std::size_t signIns;
  };
  // Each case injects one fault. signIns is the count of sign-in requests expected: 0 when the
  // challenge fails, because the client stops before sending one.
  const Case cases[] = {
      {"challenge refused",
       "/api/v3/outer-challenge",
       {simcloud::FaultKind::kCode, 1100, "bad", 0, 1},
       1100,
       0},
      {"sign-in refused", "/api/v1/signin", {simcloud::FaultKind::kCode, 1001, "wrong", 0, 1}, 1001, 1},
      // A success without a record used to complete as signed in with no tokens.
      {"success without record", "/api/v1/signin", {simcloud::FaultKind::kOkOne, 0, "", 0, 1}, -1, 1},
  };
  for (const auto& c : cases) {
    // Requests are cleared per case so countTo sees only this case's sign-ins.
    world_.cloud->clearRequests();
    world_.cloud->fault(c.path, c.fault);
    auto error = run([](ErrorCompletion done) { client().login("ann@example.test", "correct horse", done); });
    ASSERT_TRUE(error) << c.what;
    EXPECT_EQ(error->eCode, c.code) << c.what;
    EXPECT_EQ(world_.cloud->countTo("/api/v1/signin"), c.signIns) << c.what;
    EXPECT_FALSE(Login::userOauth()) << c.what;
    EXPECT_EQ(client().mAccessToken(), std::nullopt) << c.what;
  }
}

TEST_F(UACNetManagerTest, SignInRecordWithoutAccessTokenIsAnError) {
  // A success reply carrying a refresh token and expiry but no access token; the client treats it
  // as a failure and keeps the refresh token out too.
  world_.cloud->route("/api/v1/signin", [](const simcloud::Recorded&) {
    return simcloud::Reply::ok({{"refreshToken", "r"}, {"accessExpiresIn", 60}});
  });
  auto error = run([](ErrorCompletion done) { client().login("ann@example.test", "correct horse", done); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->eMessage, "Server model is nil");
  EXPECT_FALSE(Login::userOauth());
  EXPECT_EQ(client().mRefreshToken(), std::nullopt);
}

TEST_F(UACNetManagerTest, RefreshSendsTheCurrentTokensAndStoresTheNewRecord) {
  // Before any sign-in both tokens go out empty, and the refusal changes nothing.
  auto error = run([](ErrorCompletion done) { client().refreshAccessToken(done); });
  ASSERT_TRUE(error);
  auto data = lastData("/api/v1/refresh-token");
  EXPECT_EQ(data["refreshToken"], "");
  EXPECT_EQ(data["accessToken"], "");
  EXPECT_EQ(data["osName"], "ios");

  // Once signed in, the refresh body carries the sign-in tokens, and both the client and the
  // stored record take the new token the cloud issued.
  ASSERT_FALSE(run([](ErrorCompletion done) { client().login("ann@example.test", "correct horse", done); }));
  ASSERT_FALSE(run([](ErrorCompletion done) { client().refreshAccessToken(done); }));
  data = lastData("/api/v1/refresh-token");
  EXPECT_EQ(data["refreshToken"], "signin-refresh-1");
  EXPECT_EQ(data["accessToken"], "signin-access-1");
  EXPECT_EQ(client().accessToken(), world_.cloud->tokens().accessToken);
  EXPECT_EQ(Login::userOauth()->accessToken, world_.cloud->tokens().accessToken);
}

TEST_F(UACNetManagerTest, NodeQueriesGoToThePortalAndSendExtOnlyWhenGiven) {
  world_.cloud->setUacNode("https://node.cloud.test/api");
  auto [node, error] = runRecord<cloud::AccessNodeModel>(
      [](auto done) { client().accountNode("ann@example.test", "US", "", "2", std::nullopt, done); });
  ASSERT_FALSE(error);
  ASSERT_TRUE(node);
  EXPECT_EQ(node->uacNodeUrl, "https://node.cloud.test/api");
  auto requests = world_.cloud->requestsTo("/api/v1/account-node-query");
  ASSERT_EQ(requests.size(), 1u);
  // Node queries go to the portal host, checked by its first 10 characters.
  EXPECT_EQ(requests[0].host.substr(0, 10), "uac-portal");
  // With ext given as nullopt, the key is left out of the body entirely rather than sent as null.
  EXPECT_FALSE(requests[0].json["data"].contains("ext"));
  EXPECT_EQ(requests[0].json["data"]["accountType"], "2");

  runRecord<cloud::AccessNodeModel>([](auto done) {
    client().accountNode("", "US", "", "3", std::map<std::string, std::string>{{"allyName", "appleid"}},
                         done);
  });
  // An ext map is sent as a nested JSON object.
  EXPECT_EQ(lastData("/api/v1/account-node-query")["ext"], (nlohmann::json{{"allyName", "appleid"}}));
}

TEST_F(UACNetManagerTest, DeviceOperationsSendTheirDataBlocks) {
  auto [list, error] = runRecord<DevicesModel>([](auto done) { client().fetchDeviceList(done); });
  ASSERT_FALSE(error);
  ASSERT_TRUE(list && list->devPinners);
  // The device list sends an empty data object.
  EXPECT_EQ(lastData("/api/v3/device-list"), nlohmann::json::object());

  world_.cloud->fault("/api/v3/device-list", {simcloud::FaultKind::kCode, 2001, "busy", 0, 1});
  auto [none, failed] = runRecord<DevicesModel>([](auto done) { client().fetchDeviceList(done); });
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->eMessage, "busy (42001)");

  world_.cloud->route("/api/v3/req-bind", [](const simcloud::Recorded&) {
    return simcloud::Reply::ok({{"token", "bind-1"}, {"expireSec", 600}});
  });
  auto [token, tokenError] = runRecord<DeviceTokenModel>(
      [](auto done) { client().getCameraBindToken(std::nullopt, std::nullopt, done); });
  ASSERT_TRUE(token);
  EXPECT_EQ(token->expireSec, 600);
  auto bind = lastData("/api/v3/req-bind");
  // With both arguments nullopt, the bind body holds only the two agent fields; passing an empty
  // string instead adds deviceId with an empty value, as the next call shows.
  EXPECT_EQ(bind.size(), 2u);
  EXPECT_TRUE(bind.contains("agentName") && bind.contains("agentToken"));
  runRecord<DeviceTokenModel>(
      [](auto done) { client().getCameraBindToken(std::string(), std::nullopt, done); });
  EXPECT_EQ(lastData("/api/v3/req-bind")["deviceId"], "");

  world_.cloud->route("/api/v3/change-alias-name", [](const simcloud::Recorded&) {
    return simcloud::Reply::json({{"ok", 1}});
  });
  // A plain JSON reply of ok 1, with no data record, is enough for these error-only calls to
  // succeed.
  EXPECT_FALSE(run([](ErrorCompletion done) { client().changeNickname("DID-1", "Porch", done); }));
  EXPECT_EQ(lastData("/api/v3/change-alias-name"),
            (nlohmann::json{{"deviceId", "DID-1"}, {"name", "Porch"}}));

  world_.cloud->fault("/api/v3/unbind", {simcloud::FaultKind::kCode, 2001, "busy", 0, 1});
  auto unbind = run([](ErrorCompletion done) { client().unbindCamera("DID-1", "3", done); });
  ASSERT_TRUE(unbind);
  EXPECT_EQ(unbind->eMessage, "busy (2001)");
}

TEST_F(UACNetManagerTest, DeleteAccountAsksTheInnerChallengeThenSealsThePassword) {
  world_.cloud->route("/api/v3/logout", [](const simcloud::Recorded&) {
    return simcloud::Reply::json({{"ok", 1}});
  });
  EXPECT_FALSE(
      run([](ErrorCompletion done) { client().deleteAccount("ann@example.test", "correct horse", done); }));
  // Deletion asks the inner challenge, not the outer one used at sign-in, with action logout and
  // account type email.
  const auto inner = lastData("/api/v3/inner-challenge");
  EXPECT_EQ(inner["action"], "logout");
  EXPECT_EQ(inner["accountType"], "email");
  auto logout = lastData("/api/v3/logout");
  // The logout body has 11 fields; refreshToken is empty because no sign-in happened in this test.
  EXPECT_EQ(logout.size(), 11u);
  EXPECT_EQ(logout["refreshToken"], "");
  EXPECT_NE(logout["password"], "");
  EXPECT_EQ(logout["nonce"].get<std::string>().size(), 32u);

  // A failed challenge ends it before the second request.
  world_.cloud->clearRequests();
  world_.cloud->fault("/api/v3/inner-challenge", {simcloud::FaultKind::kCode, 1100, "no", 0, 1});
  auto error = run([](ErrorCompletion done) { client().deleteAccount("ann@example.test", "x", done); });
  ASSERT_TRUE(error);
  EXPECT_EQ(world_.cloud->countTo("/api/v3/logout"), 0u);

  // Without keys, the deletion still sends logout with an empty password, and the logout route
  // installed above still answers with success.
  accounts_.setChallengeWithoutKeys(true);
  EXPECT_FALSE(run([](ErrorCompletion done) { client().deleteAccount("ann@example.test", "x", done); }));
  EXPECT_EQ(lastData("/api/v3/logout")["password"], "");
}

}  // namespace
}  // namespace norvale::account
