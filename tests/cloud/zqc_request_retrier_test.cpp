// The pre-send gate against the simulated cloud: start-up first, token
// refresh past the mark, exempt paths, queue order, the node lookup, and that
// every waiting request ends.
#include "cloud/zqc_request_retrier.h"

#include <gtest/gtest.h>

#include "cloud/oauth_model.h"
#include "cloud_test_support.h"
#include "foundation/app_variable.h"

namespace norvale::cloud {
namespace {

using simcloud::Fault;
using simcloud::FaultKind;

// Wires one ZQCRequestRetrier to a simulated cloud. world is declared before gate so that it is
// built first, because the gate's constructor reads world's session config and api; swapping these
// members would pass the gate unbuilt objects.
class GateTest : public ::testing::Test {
 protected:
  GateTest()
      : gate(world.sessionConfig(), *world.api, [this] {
          ++logouts;
          world.session->doLogout();
        }) {}

  struct Probe {
    std::vector<std::string>* log;
    std::string name;
  };
  // Asks the gate about `path`; the result lands in `events` as "name:1" or
  // "name:0", a drop as "name:dropped:<code>".
  void ask(const std::string& name, std::string path = "v1/op") {
    // Every probe goes to the sdc base URL with an empty JSON body; only the path varies, which is
    // what the exempt-path tests need.
    DynamicUrlNetRequest<ResultModel> request(world.url("sdc"), std::move(path), OrderedJson::object());
    gate.shouldRetry(
        request,
        [this, name](bool ok, double delay) {
          // The gate is expected to ask only for an immediate retry, never a delayed one.
          EXPECT_EQ(delay, 0);
          events.push_back(name + (ok ? ":1" : ":0"));
        },
        [this, name](ErrorModel e) { events.push_back(name + ":dropped:" + std::to_string(e.eCode)); });
  }
  // Pumps the simulated queue until at least count answers have arrived and no start-up fetch or
  // token refresh is in flight, so a test never ends with a call still pending; callers ASSERT the
  // result.
  bool settle(std::size_t count) {
    return cloudtest::pumpUntil(world.queue, [&] {
      return events.size() >= count && !gate.isFetchingAppStartup() && !gate.isRefreshingToken();
    });
  }
  // Marks the start-up configuration as already loaded, so the gate goes straight to the token
  // check.
  void markStartupApplied() { world.api->setHaveLoadAppStartUpRequestSuccess(true); }

  cloudtest::CloudWorld world;
  int logouts = 0;
  ZQCRequestRetrier gate;
  std::vector<std::string> events;
};

// Two waiters share one start-up call. The empty events right after asking show that both are held
// rather than answered inline, and they are released in the order asked.
TEST_F(GateTest, FetchesTheStartUpConfigurationOnceForEveryWaiter) {
  world.cloud->setStartUp({{"appConfig", {{"capUrl", "https://cap-new.cloud.test/api"}}}});
  ask("a");
  ask("b", "v1/signin");  // exempt from the token test, not from the start-up
  EXPECT_TRUE(events.empty());
  ASSERT_TRUE(settle(2));
  EXPECT_EQ(events, (std::vector<std::string>{"a:1", "b:1"}));
  EXPECT_EQ(world.cloud->countTo("/api/v1/app-startup"), 1u);
  EXPECT_TRUE(world.api->haveLoadAppStartUpRequestSuccess());
  EXPECT_EQ(world.api->capUrl(), "https://cap-new.cloud.test/api");
  ASSERT_TRUE(AppVariable::sharedInstance().startUpModel());
  std::string problem;
  // allSigned fills problem with a description when some request lacks a valid signature.
  EXPECT_TRUE(world.cloud->allSigned(&problem)) << problem;
  // Applied: the next request passes at once, with no call.
  ask("c");
  EXPECT_EQ(events.back(), "c:1");
  EXPECT_EQ(world.cloud->countTo("/api/v1/app-startup"), 1u);
}

TEST_F(GateTest, AStartUpReplyWithoutRecordStillCountsAsApplied) {
  // kOkOne makes the start-up call succeed with no record; the loaded flag is still set, but no
  // model is stored.
  world.cloud->fault("/api/v1/app-startup", {FaultKind::kOkOne});
  ask("a");
  ASSERT_TRUE(settle(1));
  EXPECT_EQ(events, (std::vector<std::string>{"a:1"}));
  EXPECT_TRUE(world.api->haveLoadAppStartUpRequestSuccess());
  EXPECT_FALSE(AppVariable::sharedInstance().startUpModel());
}

// A failed fetch releases its waiter with false and leaves the flag down, so the next request
// starts a second fetch.
TEST_F(GateTest, AFailedStartUpReleasesWithFalseAndIsTriedAgain) {
  world.cloud->fault("/api/v1/app-startup", {FaultKind::kHtml502});
  ask("a");
  ASSERT_TRUE(settle(1));
  EXPECT_EQ(events, (std::vector<std::string>{"a:0"}));
  EXPECT_FALSE(world.api->haveLoadAppStartUpRequestSuccess());
  ask("b");
  ASSERT_TRUE(settle(2));
  EXPECT_EQ(events.back(), "b:1");
  EXPECT_EQ(world.cloud->countTo("/api/v1/app-startup"), 2u);
}

TEST_F(GateTest, ASignedInUserGetsARefreshRightAfterTheStartUp) {
  // A token that expires in an hour would need no refresh, yet a signed-in user is refreshed right
  // after the start-up step, whatever that step's outcome.
  world.session->signIn(world.cloud->tokens(), world.now_s(), 3600);  // fresh token
  world.cloud->setUacNode(world.url("uac"));
  world.cloud->fault("/api/v1/app-startup", {FaultKind::kHtml502});  // even when it fails
  ask("a");
  ASSERT_TRUE(settle(1));
  EXPECT_EQ(events, (std::vector<std::string>{"a:1"}));  // the refresh's result
  EXPECT_EQ(world.cloud->countTo("/api/v1/refresh-token"), 1u);
  EXPECT_EQ(world.session->access, world.cloud->tokens().accessToken);
  ASSERT_TRUE(world.session->oauth);
  // The new mark is three quarters of a 7200-second lifetime after now, that is 5400 seconds, so
  // the next refresh comes before the token really expires.
  EXPECT_EQ(world.session->oauth->accessExpiresTmp, world.now_s() + 7200 * 3 / 4);
}

TEST_F(GateTest, RefreshesOnceWhenTheMarkHasPassed) {
  markStartupApplied();
  world.cloud->setUacNode(world.url("uac"));
  // With an offset of 0 the mark equals now; the gate treats that as still valid and only a later
  // time as expired.
  world.session->signIn(world.cloud->tokens(), world.now_s(), 0);  // mark == now: not expired
  ask("now");
  EXPECT_EQ(events, (std::vector<std::string>{"now:1"}));
  // One second later the mark has passed. The exempt sign-in path still answers inline, while a, b
  // and c wait behind a single refresh.
  world.clock.now_s->store(world.clock.now_s->load() + 1);
  ask("signin", "v1/signin");  // exempt
  EXPECT_EQ(events.back(), "signin:1");
  ask("a");
  ask("b");
  ask("c");
  ASSERT_TRUE(settle(5));
  EXPECT_EQ(events, (std::vector<std::string>{"now:1", "signin:1", "a:1", "b:1", "c:1"}));
  EXPECT_EQ(world.cloud->countTo("/api/v1/refresh-token"), 1u);
  const auto refresh = world.cloud->requestsTo("/api/v1/refresh-token").front();
  EXPECT_EQ(refresh.json["data"]["refreshToken"], "refresh-0");
  EXPECT_EQ(refresh.json["data"]["origin"], "mac_device");
  // The refresh body carries six fields, among them the stored refresh token and the device
  // origin.
  EXPECT_EQ(refresh.json["data"].size(), 6u);
  std::string problem;
  EXPECT_TRUE(world.cloud->allSigned(&problem)) << problem;
}

TEST_F(GateTest, ARefreshWithoutNewTokensIsAFailure) {
  markStartupApplied();
  world.cloud->setUacNode(world.url("uac"));
  // The refresh reply lacks accessExpiresIn, so the gate must answer false without saving the
  // session or moving its mark.
  world.cloud->setRefreshOmits({"accessExpiresIn"});
  // An offset of -10 puts the mark ten seconds in the past, which forces a refresh on the first
  // request.
  world.session->signIn(world.cloud->tokens(), world.now_s(), -10);
  const auto before = world.session->oauth->accessExpiresTmp;
  ask("a");
  ASSERT_TRUE(settle(1));
  EXPECT_EQ(events, (std::vector<std::string>{"a:0"}));
  EXPECT_EQ(world.session->saves, 0);
  EXPECT_EQ(world.session->oauth->accessExpiresTmp, before);
}

TEST_F(GateTest, SessionEndingRepliesDropEveryWaiterWithAnAnswer) {
  // Both session-ending replies run on one fixture, so each round clears events and compares
  // logouts against the count taken before it.
  for (auto kind : {FaultKind::kKicked, FaultKind::kLogout}) {
    SCOPED_TRACE(kind == FaultKind::kKicked ? "1011" : "1008");
    events.clear();
    markStartupApplied();
    world.cloud->setUacNode(world.url("uac"));
    world.session->signIn(world.cloud->tokens(), world.now_s(), -10);
    world.cloud->fault("/api/v1/refresh-token", {kind});
    const int before = logouts;
    ask("a");
    ask("b");
    ASSERT_TRUE(settle(2));
    const std::string code = kind == FaultKind::kKicked ? "1011" : "1008";
    // Each waiter gets its drop callback with the reply's code instead of the success callback,
    // and the logout hook runs once per round, not once per waiter.
    EXPECT_EQ(events, (std::vector<std::string>{"a:dropped:" + code, "b:dropped:" + code}));
    EXPECT_EQ(logouts, before + 1);
    // Signed out: no record, no refresh test.
    ask("later");
    EXPECT_EQ(events.back(), "later:1");
  }
}

// A node cached under the session's nodeKey becomes the uac URL without any query, the refresh
// goes to that node's host, and nothing is added to the cache.
TEST_F(GateTest, ACachedNodeIsUsedWithoutAQuery) {
  markStartupApplied();
  world.session->nodeKey = "acct-key";
  AccessNodeModel node;
  node.uacNodeUrl = world.url("uac-eu");
  world.session->nodes["acct-key"] = node;
  world.session->signIn(world.cloud->tokens(), world.now_s(), -10);
  ask("a");
  ASSERT_TRUE(settle(1));
  EXPECT_EQ(world.cloud->countTo("/api/v1/account-node-query"), 0u);
  EXPECT_EQ(world.api->uacUrl(), world.url("uac-eu"));
  EXPECT_EQ(world.cloud->requestsTo("/api/v1/refresh-token").front().host,
            "uac-eu.cloud.test:" + std::to_string(world.port));
  EXPECT_EQ(world.session->nodes.size(), 1u);
}

TEST_F(GateTest, NodeQueriesNameTheAccountByItsKind) {
  struct Case {
    LoginType kind;
    std::string username;
    bool ext;
  };
  // The phone kind is expected to send the user name with a 0000 prefix, email the name as is, and
  // apple an empty name plus an ext object.
  const std::vector<Case> cases = {{LoginType::moblie, "0000user@example.test", false},
                                   {LoginType::email, "user@example.test", false},
                                   {LoginType::apple, "", true}};
  world.cloud->setUacNode(world.url("uac-node"));
  for (const auto& c : cases) {
    // Requests and cached nodes are cleared each round, so exactly one query is counted and none
    // is skipped by a cache hit.
    world.cloud->clearRequests();
    world.session->nodes.clear();
    world.session->loginType = c.kind;
    bool done = false;
    // Calls accessUacNode directly instead of going through shouldRetry, so only the node lookup
    // runs.
    gate.accessUacNode([&](bool ok, double) {
      EXPECT_TRUE(ok);
      done = true;
    });
    ASSERT_TRUE(cloudtest::pumpUntil(world.queue, [&] { return done; }));
    const auto q = world.cloud->requestsTo("/api/v1/account-node-query");
    ASSERT_EQ(q.size(), 1u);
    const auto& data = q[0].json["data"];
    EXPECT_EQ(data["username"], c.username);
    EXPECT_EQ(data["accountType"], loginStringType(c.kind));
    EXPECT_EQ(data["crCode"], "US");
    EXPECT_EQ(data["ctCode"], "en_US");
    EXPECT_EQ(data.contains("ext"), c.ext);
    if (c.ext) {
      EXPECT_EQ(data["ext"]["allyName"], "appleid");
    }
    EXPECT_EQ(world.api->uacUrl(), world.url("uac-node"));
    // Cached under the user name, as no key is stored.
    EXPECT_TRUE(world.session->nodes.count("user@example.test"));
  }
}

// A success callback calls shouldRetry again while the gate is answering, and the inner call must
// still get its own answer; both calls pass nullptr for the drop callback.
TEST_F(GateTest, ACallbackMayAskTheGateAgain) {
  bool inner = false;
  DynamicUrlNetRequest<ResultModel> request(world.url("sdc"), "v1/op", OrderedJson::object());
  gate.shouldRetry(
      request,
      [&](bool, double) {
        gate.shouldRetry(
            request, [&](bool, double) { inner = true; }, nullptr);
      },
      nullptr);
  ASSERT_TRUE(cloudtest::pumpUntil(world.queue, [&] { return inner; }));
}

}  // namespace
}  // namespace norvale::cloud
