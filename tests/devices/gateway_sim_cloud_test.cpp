// The device-gateway operations through the shared sender to the simulated
// cloud: what each request carries on the wire, signed, and how replies and
// error tags come back.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gateway_sim_cloud_support.h"

namespace norvale::devices {
namespace {

using nlohmann::json;

using testing::GatewaySimCloud;

// Each case runs one gateway operation against its stub route, waits for the callback, then checks
// the single request it left: POST method, host name without port, the "data" body, a "meta"
// object carrying a vendor code, and a "meta" deviceId only where the case names one.
TEST_F(GatewaySimCloud, RecordedRequestsCarryTheOperationsBodies) {
  world_.cloud->route("/api/v1/fetch-infos", [](const simcloud::Recorded&) {
    // The stub answers with one info entry for CAM1; the fetch-infos case checks that its
    // onlineStatus of 2 reaches the parsed record.
    return simcloud::Reply::ok({{"infos", {{{"did", "CAM1"}, {"info", {{"base", {{"onlineStatus", 2}}}}}}}}});
  });
  world_.cloud->route("/api/v1/live-sec-token", [](const simcloud::Recorded&) {
    // reqServer and stream.wanUrl come back through the parsed record and are checked in the
    // live-sec-token case.
    return simcloud::Reply::ok({{"reqServer", "relay.test:3478"}, {"stream", {{"wanUrl", "rtsp://wan"}}}});
  });
  // The ptz stub answers with Reply::json rather than Reply::ok; the ptzControl callback receives
  // only an error, which the case expects to be empty.
  world_.cloud->route("/api/v1/ptz-control", [](const simcloud::Recorded&) {
    return simcloud::Reply::json({{"ok", 1}});
  });
  world_.cloud->route("/api/v1/wakeup", [](const simcloud::Recorded&) {
    return simcloud::Reply::ok({{"value", true}});
  });

  // path selects the recorded requests, host is compared with the host part before any ':', and an
  // empty metaDeviceId means "meta" must not contain a deviceId at all.
  struct Case {
    std::string name;
    std::function<void(std::function<void()>)> call;
    std::string path, host;
    json data;
    std::optional<std::string> metaDeviceId;
  };
  const std::vector<Case> cases{
      {"fetch-infos",
       [&](auto done) {
         // The fixture list gives SHARED1 a conType of "1", so its entry is expected with isShare
         // true; dtype is the device type as a string, so BAT4's type 4 is sent as "4".
         gateway_.fetchCamerasInfos({"CAM1", "SHARED1", "BAT4"}, {}, {}, [done](auto record, auto error) {
           EXPECT_FALSE(error);
           ASSERT_TRUE(record && record->infos);
           EXPECT_EQ((*record->infos)[0].info->base->onlineStatus, 2);
           done();
         });
       },
       "/api/v1/fetch-infos", "gw.cloud.test",
       json{{"devices",
             {{{"did", "CAM1"}, {"dtype", "1"}, {"scopes", json::array()}, {"isShare", false}},
              {{"did", "SHARED1"}, {"dtype", "1"}, {"scopes", json::array()}, {"isShare", true}},
              {{"did", "BAT4"}, {"dtype", "4"}, {"scopes", json::array()}, {"isShare", false}}}}},
       std::nullopt},
      {"live-sec-token",
       [&](auto done) {
         // "3" and "2" are expected on the wire as reqType and quality, while the device id
         // travels only in "meta".
         gateway_.getSecToken("CAM1", "3", "2", [done](auto record, auto error) {
           EXPECT_FALSE(error);
           ASSERT_TRUE(record && record->stream);
           EXPECT_EQ(record->reqServer, "relay.test:3478");
           EXPECT_EQ(record->stream->wanUrl, "rtsp://wan");
           done();
         });
       },
       "/api/v1/live-sec-token", "gw.cloud.test", json{{"reqType", "3"}, {"quality", "2"}}, "CAM1"},
      {"ptz-control",
       [&](auto done) {
         gateway_.ptzControl("CAM1", "up", [done](auto error) {
           EXPECT_FALSE(error);
           done();
         });
       },
       "/api/v1/ptz-control", "gw.cloud.test", json{{"action", "up"}}, "CAM1"},
      {"wakeup",
       [&](auto done) {
         // The wakeup is expected at alive.cloud.test, which comes from the summary's
         // appKeepAliveUrl, not the gateway host; its device id appears in both "data" and "meta".
         gateway_.BatterySingleWakeUp("BAT4", [done](auto record, auto error) {
           EXPECT_FALSE(error);
           ASSERT_TRUE(record);
           EXPECT_TRUE(record->value);
           done();
         });
       },
       "/api/v1/wakeup", "alive.cloud.test", json{{"deviceId", "BAT4"}}, "BAT4"},
  };
  for (const auto& c : cases) {
    // await pumps the queue until this case's callback has run, so each request is recorded before
    // it is inspected.
    await(c.call);
    const auto sent = world_.cloud->requestsTo(c.path);
    ASSERT_EQ(sent.size(), 1u) << c.name;
    const auto& r = sent[0];
    EXPECT_EQ(r.request.method, "POST") << c.name;
    // A host such as "gw.cloud.test:443" is cut to "gw.cloud.test"; with no ':' find returns npos
    // and the whole host is compared.
    EXPECT_EQ(r.host.substr(0, r.host.find(':')), c.host) << c.name;
    EXPECT_EQ(r.json["data"], c.data) << c.name;
    ASSERT_TRUE(r.json["meta"].is_object()) << c.name;
    EXPECT_TRUE(r.json["meta"].contains("appVendorCode")) << c.name;
    if (c.metaDeviceId)
      EXPECT_EQ(r.json["meta"]["deviceId"], *c.metaDeviceId) << c.name;
    else
      EXPECT_FALSE(r.json["meta"].contains("deviceId")) << c.name;
  }
  std::string problem;
  // The signature check covers every request recorded across all cases, and problem receives the
  // reason for the failure message.
  EXPECT_TRUE(world_.cloud->allSigned(&problem)) << problem;
}

// Both routes fail with the same 500 "busy", yet the two operations report it with different
// message tags.
TEST_F(GatewaySimCloud, ServerErrorsComeBackTagged) {
  world_.cloud->route("/api/v1/fetch-infos",
                      [](const simcloud::Recorded&) { return simcloud::Reply::error(500, "busy"); });
  world_.cloud->route("/api/v1/ptz-control",
                      [](const simcloud::Recorded&) { return simcloud::Reply::error(500, "busy"); });
  // The errors are copied out of the callbacks so both can be checked after the two awaits finish.
  std::optional<cloud::ErrorModel> infosError, ptzError;
  await([&](auto done) {
    gateway_.fetchCamerasInfos({"CAM1"}, {}, {}, [&, done](auto, auto error) {
      infosError = error;
      done();
    });
  });
  await([&](auto done) {
    gateway_.ptzControl("CAM1", "down", [&, done](auto error) {
      ptzError = error;
      done();
    });
  });
  ASSERT_TRUE(infosError && ptzError);
  EXPECT_EQ(infosError->eCode, 500);
  // For the same server error, fetch-infos tags the message with 6500 while ptz-control keeps 500.
  EXPECT_EQ(infosError->eMessage, "busy (6500)");
  EXPECT_EQ(ptzError->eMessage, "busy (500)");
}

}  // namespace
}  // namespace norvale::devices
