// The cloud road end to end on loopback: a signed-in user with an expired
// token sends through the shared sender; the simulated cloud verifies every
// signature, the gate fetches the start-up configuration first and refreshes
// the token, a refused cloud host is retried on its "-acc." variant, and a
// 1008 ends the session.
#include <gtest/gtest.h>

#include "cloud/cloud_test_support.h"
#include "cloud/net_manager.h"
#include "cloud/sdc_portal_net_manager.h"
#include "foundation/app_variable.h"

namespace norvale::cloud {
namespace {

using simcloud::FaultKind;
using simcloud::Reply;

TEST(CloudWire, SignedGatedRefreshedResentAndEnded) {
  cloudtest::CloudWorld world;
  world.cloud->setStartUp({{"appConfig", {{"wanIp", "203.0.113.7"}}}});
  world.cloud->setUacNode(world.url("uac-eu"));
  world.cloud->route("/api/v1/dev-config", [](const simcloud::Recorded&) {
    return Reply::ok({{"value", true}});
  });
  world.cloud->presentFor("sdc.cloud.test", simcloud::issue({"rogue", {"sdc.cloud.test"}}, nullptr));
  world.session->signIn(world.cloud->tokens(), world.now_s(), -60);

  NetManager sender(world.sessionConfig(), *world.api, "cloud.test");
  int calls = 0;
  std::shared_ptr<SuccessResultModel> record;
  std::optional<ErrorModel> error;
  sender.send(SDCNetRequest<SuccessResultModel>(*world.api, "v1/dev-config",
                                                OrderedJson{{"data", {{"id", "cam/1"}}}}),
              SendCompletion<SDCNetRequest<SuccessResultModel>>([&](auto r, auto e) {
                ++calls;
                record = r;
                error = e;
              }));
  ASSERT_TRUE(cloudtest::pumpUntil(world.queue, [&] { return calls > 0; }));
  world.queue.runUntilIdle();
  ASSERT_EQ(calls, 1);
  ASSERT_FALSE(error) << error->eMessage;
  EXPECT_TRUE(record->value);

  // What reached the cloud, in order, each signed with the key in force.
  std::vector<std::string> paths;
  for (const auto& r : world.cloud->requests()) paths.push_back(r.request.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"/api/v1/app-startup", "/api/v1/account-node-query",
                                             "/api/v1/refresh-token", "/api/v1/dev-config"}));
  std::string problem;
  EXPECT_TRUE(world.cloud->allSigned(&problem)) << problem;
  const auto sent = world.cloud->requestsTo("/api/v1/dev-config").front();
  EXPECT_EQ(sent.host, "sdc-acc.cloud.test:" + std::to_string(world.port));
  EXPECT_EQ(sent.request.headers.at("authorization"), "Bearer " + world.cloud->tokens().accessToken);
  EXPECT_EQ(sent.request.body.find(R"("id":"cam\/1")") != std::string::npos, true);
  EXPECT_EQ(world.api->wanIP(), "203.0.113.7");
  EXPECT_EQ(world.api->sdcUrl(), world.url("sdc-acc"));
  EXPECT_EQ(world.session->oauth->signToken, world.cloud->tokens().signToken);

  // The start-up client goes through the same road and applies its record.
  world.cloud->setStartUp({{"appConfig", {{"wanIp", "198.51.100.9"}}}});
  SDCPortalNetManager portal(sender, *world.api);
  bool started = false;
  portal.appStartUp([&](std::shared_ptr<StartUpModel> r, std::optional<ErrorModel> e) {
    EXPECT_TRUE(r);
    EXPECT_FALSE(e);
    // Applied before the caller runs.
    EXPECT_EQ(world.api->wanIP(), "198.51.100.9");
    EXPECT_EQ(AppVariable::sharedInstance().startUpModel(), r);
    started = true;
  });
  ASSERT_TRUE(cloudtest::pumpUntil(world.queue, [&] { return started; }));

  // The cloud ends the session.
  world.cloud->fault("", {FaultKind::kLogout});
  calls = 0;
  sender.send(SDCNetRequest<SuccessResultModel>(*world.api, "v1/dev-config", OrderedJson::object()),
              SendCompletion<SDCNetRequest<SuccessResultModel>>([&](auto, auto e) {
                ++calls;
                error = e;
              }));
  ASSERT_TRUE(cloudtest::pumpUntil(world.queue, [&] { return calls > 0; }));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(error->eCode, 1008);
  EXPECT_EQ(world.session->logouts, 1);
  EXPECT_FALSE(world.session->userOauth());
  EXPECT_TRUE(world.cloud->allSigned(&problem)) << problem;
}

}  // namespace
}  // namespace norvale::cloud
