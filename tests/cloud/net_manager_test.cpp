// The shared sender against the simulated cloud: signed sends through the
// gate, 1008, the "-acc." resend on -999, and the error tags.
#include "cloud/net_manager.h"

#include <gtest/gtest.h>

#include "cloud_test_support.h"
#include "foundation/localization.h"

namespace norvale::cloud {
namespace {

using simcloud::Fault;
using simcloud::FaultKind;
using simcloud::Reply;

// What the completion handed back; calls lets the fixture check that the completion runs exactly
// once.
struct Outcome {
  int calls = 0;
  std::shared_ptr<SuccessResultModel> record;
  std::optional<ErrorModel> error;
};

class NetManagerTest : public ::testing::Test {
 protected:
  // The start-up flag is raised before any send so requests count as sent after start-up. The
  // rogue credential for uac.cloud.test is presented by tests that need a host to fail with the
  // cancelled code.
  NetManagerTest() : sender(world.sessionConfig(), *world.api, "cloud.test") {
    world.api->setHaveLoadAppStartUpRequestSuccess(true);
    rogue = simcloud::issue({"rogue", {"uac.cloud.test"}}, nullptr);
  }

  template <class R>
  Outcome call(R request) {
    Outcome out;
    sender.send(std::move(request),
                SendCompletion<R>([&](std::shared_ptr<SuccessResultModel> r, std::optional<ErrorModel> e) {
                  ++out.calls;
                  out.record = std::move(r);
                  out.error = std::move(e);
                }));
    EXPECT_TRUE(cloudtest::pumpUntil(world.queue, [&] { return out.calls > 0; }));
    // Nothing more arrives for this call.
    world.queue.runUntilIdle();
    EXPECT_EQ(out.calls, 1);
    return out;
  }

  cloudtest::CloudWorld world;
  NetManager sender;
  simcloud::Credential rogue;
};

// allSigned fills problem with a description if any recorded request was unsigned.
TEST_F(NetManagerTest, SendsSignedRequestsAndPassesSuccessOn) {
  world.cloud->route("/api/v1/thing", [](const simcloud::Recorded&) { return Reply::ok({{"value", true}}); });
  auto out =
      call(UACNetRequest<SuccessResultModel>(*world.api, "v1/thing", OrderedJson{{"data", {{"p", "a/b"}}}}));
  ASSERT_FALSE(out.error) << out.error->eMessage;
  EXPECT_TRUE(out.record->value);
  std::string problem;
  EXPECT_TRUE(world.cloud->allSigned(&problem)) << problem;
}

// A logout fault on every path (empty prefix) makes the sender end the logged-in session exactly
// once and still answer with 1008. Stdout must show the logout line followed by
// setupLoginViewController.
TEST_F(NetManagerTest, SessionEndEndsTheSessionAndStillAnswers) {
  world.cloud->fault("", {FaultKind::kLogout});
  world.session->loggedIn = true;
  ::testing::internal::CaptureStdout();
  auto out = call(UACNetRequest<SuccessResultModel>(*world.api, "v1/thing", OrderedJson::object()));
  const std::string log = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(world.session->logouts, 1);
  ASSERT_TRUE(out.error);
  EXPECT_EQ(out.error->eCode, 1008);
  EXPECT_NE(log.find("logout()["), std::string::npos);
  EXPECT_NE(log.find("]:\nsetupLoginViewController\n"), std::string::npos) << log;
}

// With the rogue credential on uac.cloud.test, the request reaches the server only once, on
// uac-acc. NetAPI's uacUrl stays switched, so the next request goes straight to the acc host.
TEST_F(NetManagerTest, ACancelledCloudHostIsSentAgainToItsAccVariant) {
  world.cloud->presentFor("uac.cloud.test", rogue);
  world.cloud->route("/api/v1/thing", [](const simcloud::Recorded&) { return Reply::ok({{"value", true}}); });
  auto out = call(UACNetRequest<SuccessResultModel>(*world.api, "v1/thing", OrderedJson::object()));
  ASSERT_FALSE(out.error) << out.error->eMessage;
  const auto got = world.cloud->requestsTo("/api/v1/thing");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].host, "uac-acc.cloud.test:" + std::to_string(world.port));
  // The account service's base URL stays switched.
  EXPECT_EQ(world.api->uacUrl(), world.url("uac-acc"));
  call(UACNetRequest<SuccessResultModel>(*world.api, "v1/thing", OrderedJson::object()));
  EXPECT_EQ(world.cloud->requestsTo("/api/v1/thing").back().host, got[0].host);
}

// Because call copies the request, the switch to dev-acc affects only that send. Both sends reach
// dev-acc, yet the caller's request still holds the dev URL.
TEST_F(NetManagerTest, AStoredHostIsSwitchedForThatRequestOnly) {
  world.cloud->presentFor("dev.cloud.test", simcloud::issue({"rogue", {"dev.cloud.test"}}, nullptr));
  world.cloud->route("/api/v1/x", [](const simcloud::Recorded&) { return Reply::ok({{"value", true}}); });
  DynamicUrlNetRequest<SuccessResultModel> request(world.url("dev"), "v1/x", OrderedJson::object());
  EXPECT_FALSE(call(request).error);
  EXPECT_FALSE(call(request).error);
  const auto got = world.cloud->requestsTo("/api/v1/x");
  ASSERT_EQ(got.size(), 2u);
  for (const auto& r : got) EXPECT_EQ(r.host, "dev-acc.cloud.test:" + std::to_string(world.port));
  EXPECT_EQ(request.host(), world.url("dev"));
}

// Messages are tagged in parentheses: the code alone for most paths, prefixed by a path digit for
// others. For example, code -1 on v3/device-list gives "(4-1)", and code 9 gives "(59)" on
// v1/dev-config and "(69)" on v1/fetch-infos.
TEST_F(NetManagerTest, ErrorTextsCarryTheirTags) {
  const std::string proxy = CameraLocalizedString("login_network_error_proxy");
  // Presented for sdc, its acc variant and a host outside cloud.test. The switched resend is
  // refused again, the outside host is not switched, and both end with -999 and the proxy text.
  simcloud::Credential rogueAny = simcloud::issue({"rogue", {"*.cloud.test", "camera.lan.test"}}, nullptr);
  for (const char* name : {"sdc.cloud.test", "sdc-acc.cloud.test", "camera.lan.test"})
    world.cloud->presentFor(name, rogueAny);
  struct Case {
    const char* name;
    std::string host;
    std::string path;
    std::optional<Fault> fault;
    std::int64_t code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"device list", world.url("uac"), "v3/device-list", Fault{FaultKind::kCode, -1, "bad"}, -1,
       "bad (4-1)"},
      {"account service", world.url("uac"), "v1/other", Fault{FaultKind::kCode, -1, "bad"}, -1, "bad (-1)"},
      {"dev config", world.url("uac"), "v1/dev-config", Fault{FaultKind::kCode, 9, "x"}, 9, "x (59)"},
      {"fetch infos", world.url("uac"), "v1/fetch-infos", Fault{FaultKind::kCode, 9, "x"}, 9, "x (69)"},
      {"account activation keeps its text", world.url("uac"), "v2/account-active",
       Fault{FaultKind::kCode, 1100, "as sent"}, 1100, "as sent"},
      {"kicked is an ordinary error", world.url("uac"), "v1/other", Fault{FaultKind::kKicked}, 1011,
       "signed in elsewhere (1011)"},
      {"html", world.url("uac"), "v1/other", Fault{FaultKind::kHtml502}, 502, ""},
      {"switched and refused again", world.url("sdc"), "v3/device-list", std::nullopt, kErrorCancelled,
       proxy + " (4-999)"},
      {"outside the cloud domain", "https://camera.lan.test:" + std::to_string(world.port) + "/api", "v1/x",
       std::nullopt, kErrorCancelled, proxy + " (-999)"},
  };
  for (const auto& c : cases) {
    // Cleared per case so one path's fault cannot affect the next case.
    world.cloud->clearFaults();
    if (c.fault) world.cloud->fault("/api/" + c.path, *c.fault);
    auto out = call(DynamicUrlNetRequest<SuccessResultModel>(c.host, c.path, OrderedJson::object()));
    ASSERT_TRUE(out.error) << c.name;
    EXPECT_EQ(out.error->eCode, c.code) << c.name;
    // The 502 HTML reply's text is not fixed, so only its " (502)" tag is checked.
    if (!c.message.empty())
      EXPECT_EQ(out.error->eMessage, c.message) << c.name;
    else
      EXPECT_TRUE(out.error->eMessage.ends_with(" (502)")) << out.error->eMessage;
  }
}

// A list reply goes through the same handling as a record: the "-acc."
// resend, the error tags and the session end.
TEST_F(NetManagerTest, ListRepliesGetTheSameReplyHandling) {
  using Request = UACNetRequest<SuccessResultModel>;
  struct ListOutcome {
    int calls = 0;
    std::optional<std::vector<SuccessResultModel>> list;
    std::optional<ErrorModel> error;
  };
  // Mirrors call() for arrSend, with a list in place of a record.
  auto callList = [&](const std::string& path) {
    ListOutcome out;
    sender.arrSend(Request(*world.api, path, OrderedJson::object()),
                   ArrSendCompletion<Request>([&](auto list, std::optional<ErrorModel> e) {
                     ++out.calls;
                     out.list = std::move(list);
                     out.error = std::move(e);
                   }));
    EXPECT_TRUE(cloudtest::pumpUntil(world.queue, [&] { return out.calls > 0; }));
    world.queue.runUntilIdle();
    EXPECT_EQ(out.calls, 1) << path;
    return out;
  };
  world.cloud->presentFor("uac.cloud.test", rogue);
  world.cloud->route("/api/v1/list", [](const simcloud::Recorded&) {
    return Reply::json({{"status", "ok"}, {"result", {{{"value", true}}, {{"value", false}}}}});
  });
  auto listed = callList("v1/list");
  ASSERT_FALSE(listed.error) << listed.error->eMessage;
  ASSERT_TRUE(listed.list);
  EXPECT_EQ(listed.list->size(), 2u);
  const auto got = world.cloud->requestsTo("/api/v1/list");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].host, "uac-acc.cloud.test:" + std::to_string(world.port));
  EXPECT_EQ(world.api->uacUrl(), world.url("uac-acc"));

  // The same tag rule applies to lists: code 7 on device-list gives "seven (47)", and no list
  // accompanies the error.
  world.cloud->fault("/api/v3/device-list", {FaultKind::kCode, 7, "seven"});
  auto failed = callList("v3/device-list");
  ASSERT_TRUE(failed.error);
  EXPECT_EQ(failed.error->eMessage, "seven (47)");
  EXPECT_FALSE(failed.list);

  world.cloud->fault("", {FaultKind::kLogout});
  world.session->loggedIn = true;
  auto ended = callList("v1/list");
  ASSERT_TRUE(ended.error);
  EXPECT_EQ(ended.error->eCode, LogoutCode);
  EXPECT_EQ(world.session->logouts, 1);
}

// The completion that takes only an error still gets the tagged message, here code 5 giving "five
// (5)".
TEST_F(NetManagerTest, TheErrorOnlyFormDropsTheRecord) {
  world.cloud->fault("/api/v1/e", {FaultKind::kCode, 5, "five"});
  std::optional<ErrorModel> error;
  bool done = false;
  sender.send(DynamicUrlNetRequest<ResultModel>(world.url("uac"), "v1/e", OrderedJson::object()),
              std::function<void(std::optional<ErrorModel>)>([&](std::optional<ErrorModel> e) {
                error = std::move(e);
                done = true;
              }));
  ASSERT_TRUE(cloudtest::pumpUntil(world.queue, [&] { return done; }));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->eMessage, "five (5)");
}

// Every match is replaced, including the one in the path. An empty search text leaves the input
// unchanged.
TEST(ReplacingOccurrences, ReplacesEveryOne) {
  EXPECT_EQ(replacingOccurrences("https://a.cloud.test/x.cloud.test", ".cloud.test", "-acc.cloud.test"),
            "https://a-acc.cloud.test/x-acc.cloud.test");
  EXPECT_EQ(replacingOccurrences("abc", "", "x"), "abc");
}

}  // namespace
}  // namespace norvale::cloud
