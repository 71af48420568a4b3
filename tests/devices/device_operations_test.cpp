/*
 * Sends each device client's requests through NetAPI's shared sender to a scripted cloud. It
 * checks the host, path, data body and meta.deviceId that go out, the immediate failures when a
 * device lacks an address, the immediate empty completions for empty id lists, and how replies
 * decode into records. The fixture loads a device-list fixture into DevicesManager and gives
 * summaries to OWN1, BAT4 and SHARE1; the gateway, data-centre and capability managers all read
 * addresses from those records. The data-centre and capability base URLs are swapped for test
 * hosts in SetUp and restored in TearDown because NetAPI is shared.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cloud/net_api.h"
#include "devices/cap_net_manager.h"
#include "devices/device_net_manager.h"
#include "devices/devices_manager.h"
#include "devices/play_view_data_manager.h"
#include "devices/sdc_net_manager.h"
#include "devices_test_support.h"
#include "pipeline_test_support.h"

namespace norvale::devices {
namespace {

using cloud::Json;
using cloud::OrderedJson;

// Every device client's requests go through the shared sender to a scripted
// cloud that answers each with `reply_`.
class DeviceOperations : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& api = cloud::NetAPI::shared();
    savedSdc_ = api.sdcUrl();
    savedCap_ = api.capUrl();
    api.setSdcUrl("https://sdc.example.test");
    api.setCapUrl("https://cap.example.test");
    // Every operation path gets the same handler, which reads reply_ when the request is answered,
    // so a test sets reply_ before its call.
    for (const auto& row : cloud::kCloudOperations)
      cloud_.on(std::string(row.path), [this](const testing::SentRequest&) {
        return testing::WireReply{reply_, std::nullopt};
      });
    auto list = std::make_shared<DevicesModel>();
    cloud::fill(*list, testing::fixtureJson("device_list.json")["result"]);
    // loadDeviceListReply must return no error here; ASSERT stops SetUp if it does not.
    ASSERT_FALSE(devices_.loadDeviceListReply(list, std::nullopt));
    summary("OWN1",
            {{"gatewayUrl", "https://gw.example.test"}, {"appKeepAliveUrl", "https://alive.example.test"}});
    summary("BAT4",
            {{"gatewayUrl", "https://gw4.example.test"}, {"appKeepAliveUrl", "https://alive4.example.test"}});
    // SHARE1 has a gateway but no keep-alive address, which the wakeup failure case relies on.
    summary("SHARE1", {{"gatewayUrl", "https://gw.example.test"}});
  }
  void TearDown() override {
    auto& api = cloud::NetAPI::shared();
    api.setSdcUrl(savedSdc_);
    api.setCapUrl(savedCap_);
  }
  void summary(const std::string& id, const Json& fields) {
    auto s = std::make_shared<CameraSummaryModel>();
    cloud::fill(*s, fields);
    devices_.cameraInfomation(id)->setSummary(s);
  }

  // Declaration order matters: every manager is built from devices_, which is built from facade_.
  PlayViewDataManager facade_;
  DevicesManager devices_{facade_};
  DeviceNetManager gateway_{devices_};
  SDCNetManager sdc_{devices_};
  CapNetManager cap_{devices_};
  testing::ScriptedCloud cloud_;
  // Default reply, answered for any operation until a test changes it.
  Json reply_ = Json{{"ok", 1}};
  std::string savedSdc_, savedCap_;
};

TEST_F(DeviceOperations, SendTheirBodiesToTheirAddresses) {
  struct Case {
    std::string name;
    std::function<void()> call;
    std::string host, path;
    Json data;
    std::optional<std::string> metaDeviceId;
  };
  auto ignore = [](auto, auto) {};
  auto ignoreStatus = [](auto) {};
  // Wakeup goes to BAT4's keep-alive address rather than its gateway, single-device calls carry
  // the id in meta, and capability with neither id nor mode sends an empty data object.
  const std::vector<Case> cases{
      {"fetch-infos",
       [&] {
         // NOWHERE is left out of the body; the host is OWN1's gateway, SHARE1 goes out with
         // isShare true, and BAT4's wakeUpDoorbell mode gives dtype "5" where its own type gives
         // "4".
         gateway_.fetchCamerasInfos({"OWN1", "SHARE1", "BAT4", "NOWHERE"},
                                    {{"BAT4", DeviceModeType::wakeUpDoorbell}}, {}, ignore);
       },
       "https://gw.example.test", "v1/fetch-infos",
       Json{{"devices",
             {{{"did", "OWN1"}, {"dtype", "1"}, {"scopes", Json::array()}, {"isShare", false}},
              {{"did", "SHARE1"}, {"dtype", "1"}, {"scopes", Json::array()}, {"isShare", true}},
              {{"did", "BAT4"}, {"dtype", "5"}, {"scopes", Json::array()}, {"isShare", false}}}}},
       std::nullopt},
      {"fetch-infos with scopes",
       [&] {
         // Scopes pass through as given, and the host is BAT4's own gateway.
         gateway_.fetchCamerasInfos({"BAT4"}, {}, {"base", "capability"}, ignore);
       },
       "https://gw4.example.test", "v1/fetch-infos",
       Json{{"devices",
             {{{"did", "BAT4"}, {"dtype", "4"}, {"scopes", {"base", "capability"}}, {"isShare", false}}}}},
       std::nullopt},
      {"live-sec-token", [&] { gateway_.getSecToken("OWN1", "3", "2", ignore); }, "https://gw.example.test",
       "v1/live-sec-token", Json{{"reqType", "3"}, {"quality", "2"}}, "OWN1"},
      {"ptz-control", [&] { gateway_.ptzControl("BAT4", "left", ignoreStatus); }, "https://gw4.example.test",
       "v1/ptz-control", Json{{"action", "left"}}, "BAT4"},
      {"wakeup", [&] { gateway_.BatterySingleWakeUp("BAT4", ignore); }, "https://alive4.example.test",
       "v1/wakeup", Json{{"deviceId", "BAT4"}}, "BAT4"},
      {"dev-config",
       [&] {
         // Only ids in the mode map reach the body, so OWN1 is left out; the request goes to the
         // portal.
         sdc_.fetchDevConfig({"OWN1", "GW1", "BAT6"},
                             {{"GW1", DeviceModeType::gateway}, {"BAT6", DeviceModeType::stationDoorbell}},
                             ignore);
       },
       "https://portal.example.test", "v1/dev-config",
       Json{{"devices",
             {{{"deviceId", "GW1"}, {"deviceType", "8"}}, {{"deviceId", "BAT6"}, {"deviceType", "6"}}}}},
       std::nullopt},
      {"wipe-data",
       [&] {
         // A list of ids goes to the data-centre URL, while the single-id form goes to the portal.
         sdc_.wipeData(std::vector<std::string>{"A", "B"}, ignoreStatus);
       },
       "https://sdc.example.test", "v1/wipe-data", Json{{"dids", {"A", "B"}}}, std::nullopt},
      {"wipe-data of one device", [&] { sdc_.wipeData(std::string("OWN1"), ignoreStatus); },
       "https://portal.example.test", "v1/wipe-data", Json{{"dids", {"OWN1"}}}, std::nullopt},
      {"capability", [&] { cap_.getCapability("OWN1", "NVC100", ignore); }, "https://cap.example.test",
       "v1/capability", Json{{"deviceId", "OWN1"}, {"deviceMode", "NVC100"}}, std::nullopt},
      {"capability of nothing", [&] { cap_.getCapability(std::nullopt, std::nullopt, ignore); },
       "https://cap.example.test", "v1/capability", Json::object(), std::nullopt},
  };
  for (const auto& c : cases) {
    // The sent count is taken before each call, so every case must add exactly one request.
    const std::size_t before = cloud_.sent().size();
    c.call();
    cloud_.pump();
    ASSERT_EQ(cloud_.sent().size(), before + 1) << c.name;
    const auto& s = cloud_.sent().back();
    EXPECT_EQ(s.host, c.host) << c.name;
    EXPECT_EQ(s.path, c.path) << c.name;
    EXPECT_EQ(s.body["data"], c.data) << c.name;
    ASSERT_TRUE(s.body["meta"].is_object()) << c.name;
    if (c.metaDeviceId)
      EXPECT_EQ(s.body["meta"]["deviceId"], *c.metaDeviceId) << c.name;
    else
      EXPECT_FALSE(s.body["meta"].contains("deviceId")) << c.name;
  }
}

TEST_F(DeviceOperations, CallerBodyGoesOutUnchanged) {
  OrderedJson params = {{"anything", {1, 2}}};
  gateway_.fetchDevicesInfos({"OWN1"}, params, [](auto, auto) {});
  cloud_.pump();
  ASSERT_EQ(cloud_.sent().size(), 1u);
  EXPECT_EQ(cloud_.sent()[0].path, "v1/fetch-infos");
  // The body equals the params converted to Json, with no data or meta wrapping added.
  EXPECT_EQ(cloud_.sent()[0].body, cloud::convertJson<Json>(params));
}

TEST_F(DeviceOperations, MissingAddressesFailAtOnceAndSendNothing) {
  // GW1's gateway is empty and its keep-alive uses http; BAT3 has only a keep-alive. Both count as
  // missing addresses for the calls below.
  summary("GW1", {{"gatewayUrl", ""}, {"appKeepAliveUrl", "http://alive.example.test"}});
  summary("BAT3", {{"appKeepAliveUrl", "https://alive3.example.test"}});
  struct Case {
    std::string name;
    std::function<void(std::function<void(std::optional<cloud::ErrorModel>)>)> call;
  };
  // No case pumps the cloud: each must call back once, synchronously, with code -1 and "camera
  // info error".
  const std::vector<Case> cases{
      {"no summary", [&](auto done) { gateway_.ptzControl("BAT5", "up", done); }},
      {"unknown id",
       [&](auto done) { gateway_.getSecToken("NEVER-SEEN", "1", "1", [done](auto, auto e) { done(e); }); }},
      {"empty gateway", [&](auto done) { gateway_.ptzControl("GW1", "up", done); }},
      {"plain-text keep-alive",
       [&](auto done) { gateway_.BatterySingleWakeUp("GW1", [done](auto, auto e) { done(e); }); }},
      {"keep-alive only", [&](auto done) { gateway_.ptzControl("BAT3", "up", done); }},
      {"gateway only",
       [&](auto done) { gateway_.BatterySingleWakeUp("SHARE1", [done](auto, auto e) { done(e); }); }},
      {"first id without summary",
       [&](auto done) {
         // The first id lacks a summary, so the whole call fails even though OWN1 has one.
         gateway_.fetchCamerasInfos({"BAT5", "OWN1"}, {}, {}, [done](auto, auto e) { done(e); });
       }},
  };
  for (const auto& c : cases) {
    int calls = 0;
    std::optional<cloud::ErrorModel> error;
    c.call([&](std::optional<cloud::ErrorModel> e) {
      ++calls;
      error = e;
    });
    EXPECT_EQ(calls, 1) << c.name;
    ASSERT_TRUE(error) << c.name;
    EXPECT_EQ(error->eCode, -1) << c.name;
    EXPECT_EQ(error->eMessage, "camera info error") << c.name;
  }
  EXPECT_TRUE(cloud_.sent().empty());
  // The failed lookup of an unknown id leaves its empty record.
  EXPECT_TRUE(devices_.existingCameraInfomation("NEVER-SEEN"));
}

TEST_F(DeviceOperations, EmptyIdListsCompleteWithNothing) {
  int calls = 0;
  auto expectNothing = [&](auto record, auto error) {
    ++calls;
    EXPECT_FALSE(record);
    EXPECT_FALSE(error);
  };
  // Each empty call completes at once, before any pump, with neither record nor error.
  gateway_.fetchCamerasInfos({}, {}, {}, expectNothing);
  gateway_.fetchDevicesInfos({}, OrderedJson::object(), expectNothing);
  sdc_.fetchDevConfig({}, {}, expectNothing);
  EXPECT_EQ(calls, 3);
  EXPECT_TRUE(cloud_.sent().empty());
}

TEST_F(DeviceOperations, RepliesDecodeIntoTheirRecords) {
  reply_ = testing::fixtureJson("fetch_infos.json");
  std::shared_ptr<CamerasModel> infos;
  gateway_.fetchCamerasInfos({"OWN1"}, {}, {}, [&](auto record, auto error) {
    EXPECT_FALSE(error);
    infos = record;
  });
  cloud_.pump();
  ASSERT_TRUE(infos && infos->infos);
  EXPECT_EQ((*infos->infos)[0].did, "OWN1");

  // A status/result reply decodes its result into the record type, here with a nested stream.
  reply_ =
      Json{{"status", "ok"}, {"result", {{"reqServer", "relay:1"}, {"stream", {{"localUrl", "rtsp://x"}}}}}};
  std::shared_ptr<camera::LiveSecToken> token;
  gateway_.getSecToken("OWN1", "3", "1", [&](auto record, auto) { token = record; });
  cloud_.pump();
  ASSERT_TRUE(token && token->stream);
  EXPECT_EQ(token->reqServer, "relay:1");
  EXPECT_EQ(token->stream->localUrl, "rtsp://x");

  reply_ = Json{{"status", "ok"}, {"result", {{"value", true}}}};
  std::shared_ptr<cloud::SuccessResultModel> woke;
  gateway_.BatterySingleWakeUp("BAT4", [&](auto record, auto) { woke = record; });
  cloud_.pump();
  ASSERT_TRUE(woke);
  EXPECT_TRUE(woke->value);

  // A reply with a code and a message becomes an error carrying that code.
  reply_ = Json{{"code", 500}, {"message", "busy"}};
  std::optional<cloud::ErrorModel> error;
  gateway_.ptzControl("OWN1", "down", [&](auto e) { error = e; });
  cloud_.pump();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->eCode, 500);

  // A reply without an error code counts as success for ptzControl.
  reply_ = Json{{"ok", 1}};
  bool succeeded = false;
  gateway_.ptzControl("OWN1", "down", [&](auto e) { succeeded = !e; });
  cloud_.pump();
  EXPECT_TRUE(succeeded);
}

}  // namespace
}  // namespace norvale::devices
