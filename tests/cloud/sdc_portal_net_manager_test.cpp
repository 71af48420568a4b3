// The portal's time-zone list through the shared sender against the
// simulated cloud: gated, signed, and its reply read into the list record.
#include "cloud/sdc_portal_net_manager.h"

#include <gtest/gtest.h>

#include "cloud_test_support.h"

namespace norvale::cloud {
namespace {

using simcloud::Reply;

TEST(SDCPortalNetManagerTest, TimeZoneListComesBackAsItsRecord) {
  cloudtest::CloudWorld world;
  // Signs the session in with the simulated cloud's tokens for 3600 s from the world clock, before
  // any request leaves.
  world.session->signIn(world.cloud->tokens(), world.now_s(), 3600);
  const nlohmann::json list = {
      {"version", "7"},
      {"timeZones",
       {{{"tzGmt", "GMT+08:00"},
         {"tzName", "Asia/Shanghai"},
         {"tzValue", "480"},
         {"en", "Beijing"},
         {"jp", "北京"}},
        {{"tzGmt", "GMT-05:00"}, {"tzName", "America/New_York"}, {"tzValue", "-300"}}}},
      {"tzDistricts", nlohmann::json::array()}};
  // Every request to this path now gets the list inside an ok envelope. The route is replaced
  // further down to produce a refusal.
  world.cloud->route("/api/v1/timezones", [&](const simcloud::Recorded&) { return Reply::ok(list); });
  NetManager sender(world.sessionConfig(), *world.api, "cloud.test");
  SDCPortalNetManager portal(sender, *world.api);

  struct Outcome {
    bool done = false;
    std::shared_ptr<TimezoneListModel> record;
    std::optional<ErrorModel> error;
  };
  // The callback runs later on world.queue, and it writes into out by reference. pumpUntil must
  // therefore drive the queue until done is set before out is returned.
  auto fetch = [&](const std::string& version) {
    Outcome out;
    portal.fetchTimezones(version, [&](std::shared_ptr<TimezoneListModel> r, std::optional<ErrorModel> e) {
      out = {true, std::move(r), std::move(e)};
    });
    EXPECT_TRUE(cloudtest::pumpUntil(world.queue, [&] { return out.done; }));
    return out;
  };

  const Outcome got = fetch("6");
  ASSERT_FALSE(got.error) << got.error->eMessage;
  ASSERT_TRUE(got.record);
  EXPECT_EQ(got.record->version, "7");
  ASSERT_TRUE(got.record->timeZones);
  ASSERT_EQ(got.record->timeZones->size(), 2u);
  const auto& first = got.record->timeZones->front();
  EXPECT_EQ(first.tzName, "Asia/Shanghai");
  EXPECT_EQ(first.tzValue, "480");
  EXPECT_EQ(first.jp, "北京");
  // tzString was never sent, so it stays absent. The second zone had no "en", so that field stays
  // absent too.
  EXPECT_FALSE(first.tzString);
  EXPECT_FALSE((*got.record->timeZones)[1].en);
  ASSERT_TRUE(got.record->tzDistricts);  // an empty list stays a list
  EXPECT_TRUE(got.record->tzDistricts->empty());

  const auto sent = world.cloud->requestsTo("/api/v1/timezones");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].request.method, "POST");
  // The version argument travels under "data", beside a "meta" block that carries appName.
  EXPECT_EQ(sent[0].json["data"], (nlohmann::json{{"version", "6"}}));
  EXPECT_TRUE(sent[0].json["meta"].contains("appName"));
  std::string problem;
  EXPECT_TRUE(world.cloud->allSigned(&problem)) << problem;

  // A refusal reaches the caller as the sender delivers it.
  world.cloud->route("/api/v1/timezones",
                     [](const simcloud::Recorded&) { return Reply::error(1100, "bad version"); });
  // "x" is sent as given. The 1100 refusal reaches the callback as an error with a null record.
  const Outcome refused = fetch("x");
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(refused.error->eCode, 1100);
  EXPECT_FALSE(refused.record);
}

}  // namespace
}  // namespace norvale::cloud
