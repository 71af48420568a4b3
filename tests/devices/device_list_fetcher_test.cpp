/*
 * Drives DeviceListFetcher against a scripted cloud that answers the account list, the data-centre
 * summaries and the per-gateway settings calls, and checks what each run reports. A run reports
 * through its callback once per device id and separately with the FetchDeviceList stage; the
 * recorder snapshots the device's record at that moment, so a report shows whether settings were
 * already stored. The fetcher fills a DevicesManager and uses a DeviceNetManager built on it.
 * Replies arrive only when a test pumps the cloud, which lets tests order replies and start runs
 * while others are in flight.
 */
#include "devices/device_list_fetcher.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cloud/start_up_model.h"
#include "devices/device_net_manager.h"
#include "devices/devices_manager.h"
#include "devices/play_view_data_manager.h"
#include "foundation/app_variable.h"
#include "pipeline_test_support.h"

namespace norvale::devices {
namespace {

using cloud::Json;
using testing::ScriptedCloud;
using testing::SentRequest;

// One report, with the reported device's record as it stood at that moment:
// the window dials a camera as soon as it is reported.
struct Report {
  // A device id, or FetchDeviceList when the list stage itself is reported.
  std::string stage;
  std::optional<cloud::ErrorModel> error;
  // hadSettings and state stay at their defaults for the list-stage report.
  bool hadSettings = false;
  DeviceState state = DeviceState::fresh;
};

// An account with every kind of device: own, shared, revoked, stand-alone
// battery, a gateway with two children, and a shared child whose gateway is
// not on the account.
Json accountList() {
  // GW1 names BAT3 and BAT6 as slaves; SBAT3's master GW2 is not in conDevices, so GW2 reaches the
  // fetcher only through the generals.
  return Json{{"conDevices",
               {{{"deviceId", "OWN1"}, {"deviceType", 1}, {"conType", "0"}},
                {{"deviceId", "SHARE1"}, {"deviceType", 1}, {"conType", "1"}, {"conStatus", "1"}},
                {{"deviceId", "REV1"}, {"deviceType", 1}, {"conType", "1"}, {"conStatus", "0"}},
                {{"deviceId", "GW1"}, {"deviceType", 8}, {"conType", "0"}},
                {{"deviceId", "BAT3"}, {"deviceType", 3}, {"conType", "2"}},
                {{"deviceId", "BAT6"}, {"deviceType", 6}, {"conType", "2"}},
                {{"deviceId", "BAT4"}, {"deviceType", 4}, {"conType", "0"}},
                {{"deviceId", "SBAT3"}, {"deviceType", 3}, {"conType", "1"}, {"conStatus", "1"}}}},
              {"devGenerals",
               {{{"deviceId", "GW1"}, {"deviceType", 8}, {"slaves", {"BAT3", "BAT6"}}},
                {{"deviceId", "BAT3"}, {"deviceType", 3}, {"master", "GW1"}},
                {{"deviceId", "BAT6"}, {"deviceType", 6}, {"master", "GW1"}},
                {{"deviceId", "SBAT3"}, {"deviceType", 3}, {"master", "GW2"}}}}};
}

// The ids in conDevices order; the list-failure test expects devicesArray to keep exactly this
// order.
const std::vector<std::string> kListed{"OWN1", "SHARE1", "REV1", "GW1", "BAT3", "BAT6", "BAT4", "SBAT3"};

// Summaries naming one gateway for every device; gateways list their children's addresses by kind.
Json summariesFor(const SentRequest& r) {
  Json devices = Json::array();
  for (const auto& d : r.body["data"]["devices"]) {
    std::string id = d["deviceId"];
    // Every device's own gatewayUrl is gw-a; a gateway's subDevConfigs, keyed by device type and
    // appGatewayUrl, send children of types 3 and 6 to gw-b instead.
    Json s{{"deviceId", id}, {"gatewayUrl", "https://gw-a.test"}, {"stunServers", "stun-" + id}};
    if (id == "GW1" || id == "GW2")
      s["subDevConfigs"] = {{"3.appGatewayUrl", "https://gw-b.test"},
                            {"6.appGatewayUrl", "https://gw-b.test"}};
    devices.push_back(s);
  }
  return Json{{"devices", devices}};
}

Json infosFor(const SentRequest& r) {
  Json infos = Json::array();
  // Every requested did gets an info, so each settings request covers all the devices it asked
  // for.
  for (const auto& d : r.body["data"]["devices"])
    infos.push_back({{"did", d["did"]}, {"info", {{"base", {{"onlineStatus", 2}}}}}});
  return Json{{"infos", infos}};
}

class DeviceListFetcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Default answers for the three calls; a test replaces one by registering its path again.
    cloud_.on("v3/device-list", [](const SentRequest&) { return ScriptedCloud::ok(accountList()); });
    cloud_.on("v1/dev-config", [](const SentRequest& r) { return ScriptedCloud::ok(summariesFor(r)); });
    cloud_.on("v1/fetch-infos", [](const SentRequest& r) { return ScriptedCloud::ok(infosFor(r)); });
  }
  // Static so the failing-replies cases can record against their own DevicesManager; the record is
  // looked up when the callback runs, not when the run starts.
  static DeviceListFetcher::Complete recorder(std::vector<Report>& into, DevicesManager& devices) {
    return [&into, &devices](const std::string& stage, std::optional<cloud::ErrorModel> error) {
      Report r{stage, std::move(error)};
      if (stage != FetchDeviceList) {
        auto record = devices.cameraInfomation(stage);
        r.hadSettings = record->camera() != nullptr;
        r.state = record->state();
      }
      into.push_back(std::move(r));
    };
  }
  DeviceListFetcher::Complete recorder(std::vector<Report>& into) { return recorder(into, devices_); }
  // List-stage reports are left out so the map holds device reports only.
  static std::map<std::string, int> countIds(const std::vector<Report>& reports) {
    std::map<std::string, int> counts;
    for (const auto& r : reports)
      if (r.stage != FetchDeviceList) ++counts[r.stage];
    return counts;
  }

  // Declared in construction order: each manager takes a reference to the one before it, so moving
  // a member up would hand over an unbuilt object.
  ScriptedCloud cloud_;
  PlayViewDataManager facade_;
  DevicesManager devices_{facade_};
  DeviceNetManager gateway_{devices_};
  DeviceListFetcher fetcher_{devices_, gateway_};
};

TEST_F(DeviceListFetcherTest, MixedAccountReportsEveryCameraOnceAfterTheListStage) {
  int loads = 0;
  fetcher_.setLoadCameras([&] { ++loads; });
  std::vector<Report> reports;
  fetcher_.fetchCamerasList(recorder(reports));
  cloud_.pump();

  EXPECT_EQ(loads, 1);
  // The revoked share first, then the list stage, before any settings.
  ASSERT_GE(reports.size(), 2u);
  // REV1 is reported before the list stage, because a revoked share gets no summary or settings
  // request.
  EXPECT_EQ(reports[0].stage, "REV1");
  EXPECT_EQ(reports[1].stage, FetchDeviceList);
  EXPECT_FALSE(reports[1].error);

  auto counts = countIds(reports);
  for (const auto& id : kListed) EXPECT_EQ(counts[id], 1) << id;
  for (const auto& r : reports) EXPECT_FALSE(r.error) << r.stage;
  // The gateway's reply comes first; its children are still reported only
  // once their own settings are stored.
  for (const auto& r : reports) {
    if (r.stage == FetchDeviceList || r.stage == "REV1") continue;
    EXPECT_TRUE(r.hadSettings) << r.stage;
    EXPECT_EQ(r.state, DeviceState::cameraPresent) << r.stage;
  }
  for (const auto& id : kListed) {
    auto expected = id == "REV1" ? DeviceState::cameraMissing : DeviceState::cameraPresent;
    EXPECT_EQ(devices_.cameraInfomation(id)->state(), expected) << id;
  }

  // The shared child brings its gateway into the data-centre request as a gateway.
  auto config = cloud_.sentTo("v1/dev-config");
  // None of these generals names a data centre, so all summaries go in one request to the portal
  // host.
  ASSERT_EQ(config.size(), 1u);
  EXPECT_EQ(config[0].host, "https://portal.example.test");
  bool gw2 = false;
  // GW2 is added with its deviceType sent as the string "8".
  for (const auto& d : config[0].body["data"]["devices"])
    if (d["deviceId"] == "GW2") gw2 = d["deviceType"] == "8";
  EXPECT_TRUE(gw2);
  // Children go to the gateway their base names for their kind.
  EXPECT_EQ(devices_.cameraSummary("BAT6")->gatewayUrl, "https://gw-b.test");
  EXPECT_EQ(devices_.cameraSummary("BAT3")->gatewayUrl, "https://gw-b.test");
  // Settings calls are grouped by gateway address: gw-a for most devices and gw-b for BAT3 and
  // BAT6, hence two.
  EXPECT_EQ(cloud_.sentTo("v1/fetch-infos").size(), 2u);
}

TEST_F(DeviceListFetcherTest, FailingRepliesEndEveryDeviceInAReportedState) {
  struct Case {
    std::string name, path;
    ScriptedCloud::Answer answer;
  };
  // Each case overrides one reply; whichever step breaks, every listed device is still reported
  // exactly once and ends cameraMissing, and each report carries an error except REV1's, which
  // comes before any request.
  const std::vector<Case> cases{
      {"summary call fails", "v1/dev-config", [](auto&) { return ScriptedCloud::fail(1100, "busy"); }},
      {"summary reply without devices", "v1/dev-config",
       [](auto&) { return ScriptedCloud::ok(Json::object()); }},
      {"summaries without gateways", "v1/dev-config",
       [](const SentRequest& r) {
         // Summaries without gatewayUrl leave the settings call no address, so it fails at once.
         Json devices = Json::array();
         for (const auto& d : r.body["data"]["devices"]) devices.push_back({{"deviceId", d["deviceId"]}});
         return ScriptedCloud::ok(Json{{"devices", devices}});
       }},
      {"settings call fails", "v1/fetch-infos",
       [](auto&) { return ScriptedCloud::lost(-1001, "timed out"); }},
      {"settings reply without infos", "v1/fetch-infos",
       [](auto&) { return ScriptedCloud::ok(Json::object()); }},
      {"settings reply missing devices", "v1/fetch-infos",
       [](auto&) {
         // An info without a did matches none of the requested devices.
         return ScriptedCloud::ok(Json{{"infos", {{{"info", Json::object()}}}}});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh cloud and fresh managers per case keep one case's records out of the next.
    ScriptedCloud cloud;
    cloud.on("v3/device-list", [](auto&) { return ScriptedCloud::ok(accountList()); });
    cloud.on("v1/dev-config", [](const SentRequest& r) { return ScriptedCloud::ok(summariesFor(r)); });
    cloud.on("v1/fetch-infos", [](const SentRequest& r) { return ScriptedCloud::ok(infosFor(r)); });
    cloud.on(c.path, c.answer);
    PlayViewDataManager facade;
    DevicesManager devices{facade};
    DeviceNetManager gateway{devices};
    DeviceListFetcher fetcher{devices, gateway};
    std::vector<Report> reports;
    fetcher.fetchCamerasList(recorder(reports, devices));
    cloud.pump();

    auto counts = countIds(reports);
    for (const auto& id : kListed) {
      EXPECT_EQ(counts[id], 1) << id;
      EXPECT_EQ(devices.cameraInfomation(id)->state(), DeviceState::cameraMissing) << id;
    }
    for (const auto& r : reports)
      if (r.stage != FetchDeviceList) {
        EXPECT_EQ(r.state, DeviceState::cameraMissing) << r.stage;
        if (r.stage != "REV1") {
          EXPECT_TRUE(r.error) << r.stage;
        }
      }
  }
}

// Each data-centre group goes to its own centre's address, the one the
// start-up configuration names; a device whose centre it does not list, and
// one without general data, go to the portal.
TEST_F(DeviceListFetcherTest, EachDataCentreGroupGoesToItsOwnCentre) {
  // The start-up model lives in the shared AppVariable, so it is saved here and put back right
  // after the run, before any check.
  const auto savedStartUp = AppVariable::sharedInstance().startUpModel();
  auto startUp = std::make_shared<cloud::StartUpModel>();
  cloud::fill(*startUp, Json{{"multiSdc",
                              {{{"name", "eu"}, {"appUrl", "https://sdc-eu.test"}},
                               {{"name", "us"}, {"appUrl", "https://sdc-us.test"}}}}});
  AppVariable::sharedInstance().setStartUpModel(startUp);
  // context is a JSON string, not an object, carrying config.sdcName.
  auto inCentre = [](const std::string& name) { return Json{{"config", {{"sdcName", name}}}}.dump(); };
  cloud_.on("v3/device-list", [&](const SentRequest&) {
    return ScriptedCloud::ok(Json{{"conDevices",
                                   {{{"deviceId", "EU1"}, {"deviceType", 1}},
                                    {{"deviceId", "US1"}, {"deviceType", 1}},
                                    {{"deviceId", "EU2"}, {"deviceType", 1}},
                                    {{"deviceId", "AS1"}, {"deviceType", 1}},
                                    {{"deviceId", "NONE1"}, {"deviceType", 1}}}},
                                  {"devGenerals",
                                   {{{"deviceId", "EU1"}, {"context", inCentre("eu")}},
                                    {{"deviceId", "US1"}, {"context", inCentre("us")}},
                                    {{"deviceId", "EU2"}, {"context", inCentre("eu")}},
                                    {{"deviceId", "AS1"}, {"context", inCentre("asia")}}}}});
  });
  std::vector<Report> reports;
  fetcher_.fetchCamerasList(recorder(reports));
  cloud_.pump();
  AppVariable::sharedInstance().setStartUpModel(savedStartUp);

  std::map<std::string, std::vector<std::string>> asked;
  for (const auto& sent : cloud_.sentTo("v1/dev-config"))
    for (const auto& d : sent.body["data"]["devices"]) asked[sent.host].push_back(d["deviceId"]);
  // Each centre gets one request with its devices in list order; AS1 names a centre multiSdc lacks
  // and NONE1 has no general, so both go to the portal.
  const std::map<std::string, std::vector<std::string>> expected{
      {"https://sdc-eu.test", {"EU1", "EU2"}},
      {"https://sdc-us.test", {"US1"}},
      {"https://portal.example.test", {"AS1", "NONE1"}},
  };
  EXPECT_EQ(asked, expected);
  auto counts = countIds(reports);
  for (const auto* id : {"EU1", "US1", "EU2", "AS1", "NONE1"}) {
    EXPECT_EQ(counts[id], 1) << id;
    EXPECT_EQ(devices_.cameraInfomation(id)->state(), DeviceState::cameraPresent) << id;
  }
}

TEST_F(DeviceListFetcherTest, ListFailureReportsOnceAndKeepsTheLists) {
  std::vector<Report> first;
  fetcher_.fetchCamerasList(recorder(first));
  cloud_.pump();
  // The second list call fails in transport: only the list stage is reported, with that code, and
  // the first run's device list stays.
  cloud_.on("v3/device-list", [](auto&) { return ScriptedCloud::lost(-1009, "offline"); });
  std::vector<Report> reports;
  fetcher_.fetchCamerasList(recorder(reports));
  cloud_.pump();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].stage, FetchDeviceList);
  ASSERT_TRUE(reports[0].error);
  EXPECT_EQ(reports[0].error->eCode, -1009);
  EXPECT_EQ(devices_.devicesArray(), kListed);
}

TEST_F(DeviceListFetcherTest, OverlappingRunsAreCoalesced) {
  // A run asked while the list is on its way joins it: one list call, both hear everything.
  std::vector<Report> a, b;
  fetcher_.fetchCamerasList(recorder(a));
  fetcher_.fetchCamerasList(recorder(b));
  cloud_.pump();
  EXPECT_EQ(cloud_.sentTo("v3/device-list").size(), 1u);
  EXPECT_EQ(countIds(a), countIds(b));
  // One more than kListed, because GW2 is reported along with its shared child SBAT3.
  EXPECT_EQ(countIds(a).size(), kListed.size() + 1);  // GW2 comes with its shared child

  // A run asked later supersedes the older one, whose late replies are dropped.
  std::vector<Report> c, d;
  fetcher_.fetchCamerasList(recorder(c));
  // Only c's list request is queued, since a and b have completed.
  ASSERT_EQ(cloud_.queued(), 1u);
  // Deliver c's list only, so its summary requests are in flight.
  cloud_.pumpOne();
  fetcher_.fetchCamerasList(recorder(d));
  cloud_.pump();
  // c hears only the list stage and REV1; its summary replies, arriving after d started, are
  // dropped.
  for (const auto& r : c) EXPECT_TRUE(r.stage == FetchDeviceList || r.stage == "REV1") << r.stage;
  auto counts = countIds(d);
  for (const auto& id : kListed) EXPECT_EQ(counts[id], 1) << id;
}

TEST_F(DeviceListFetcherTest, ChildKeepsItsOwnSummaryWhereTheGatewaySaysNothing) {
  // A run with no callback is started; dev-config is then made to answer with an empty object, so
  // only loadLocalSummaryInfo supplies summaries.
  fetcher_.fetchCamerasList(nullptr);
  cloud_.on("v1/dev-config", [](auto&) { return ScriptedCloud::ok(Json::object()); });
  // BAT3's own summary; its gateway has none, then one without kind keys.
  CameraSummaryModel own;
  cloud::fill(own, Json{{"deviceId", "BAT3"}, {"gatewayUrl", "https://own.test"}, {"tunnelUrl", "tun-own"}});
  fetcher_.loadLocalSummaryInfo({own});
  cloud_.pump();
  EXPECT_EQ(devices_.cameraSummary("BAT3")->gatewayUrl, "https://own.test");

  CameraSummaryModel gw;
  // The gateway names only type 6 in subDevConfigs: BAT3 keeps its own gatewayUrl and tunnelUrl
  // but takes the gateway's stunServers, while BAT6 gets "x".
  cloud::fill(
      gw,
      Json{{"deviceId", "GW1"}, {"stunServers", "stun-gw"}, {"subDevConfigs", {{"6.appGatewayUrl", "x"}}}});
  fetcher_.loadLocalSummaryInfo({gw});
  auto child = devices_.cameraSummary("BAT3");
  EXPECT_EQ(child->gatewayUrl, "https://own.test");
  EXPECT_EQ(child->tunnelUrl, "tun-own");
  EXPECT_EQ(child->stunServers, "stun-gw");
  EXPECT_EQ(devices_.cameraSummary("BAT6")->gatewayUrl, "x");
}

TEST_F(DeviceListFetcherTest, GatewayEntryReportsChildrenNotAskedThemselves) {
  fetcher_.fetchCamerasList(nullptr);
  // dev-config fails, so this run stores no summary for GW1.
  cloud_.on("v1/dev-config", [](auto&) { return ScriptedCloud::fail(1, "x"); });
  cloud_.pump();
  std::vector<Report> reports;
  // The mode map marks GW1 as a gateway.
  fetcher_.fetchCameraInfo("GW1", {{"GW1", DeviceModeType::gateway}}, recorder(reports));
  cloud_.pump();
  // GW1 has no summary in this run, so the call fails at once for it alone.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].stage, "GW1");

  CameraSummaryModel gw;
  cloud::fill(gw, Json{{"deviceId", "GW1"}, {"gatewayUrl", "https://gw-a.test"}});
  fetcher_.loadLocalSummaryInfo({gw});
  reports.clear();
  fetcher_.fetchCameraInfo("GW1", {{"GW1", DeviceModeType::gateway}}, recorder(reports));
  cloud_.pump();
  std::vector<std::string> stages;
  for (const auto& r : reports) stages.push_back(r.stage);
  // Once GW1 has a summary, asking for it alone reports GW1 and then its slaves BAT3 and BAT6,
  // though they were not asked for.
  EXPECT_EQ(stages, (std::vector<std::string>{"GW1", "BAT3", "BAT6"}));
}

TEST_F(DeviceListFetcherTest, RevokedSharesAloneSendNothing) {
  cloud_.on("v3/device-list", [](auto&) {
    return ScriptedCloud::ok(Json{{"conDevices",
                                   {{{"deviceId", "R1"}, {"conType", "1"}, {"conStatus", "0"}},
                                    {{"deviceId", "R2"}, {"conType", "1"}}}}});
  });
  std::vector<Report> reports;
  fetcher_.fetchCamerasList(recorder(reports));
  cloud_.pump();
  std::vector<std::string> stages;
  for (const auto& r : reports) stages.push_back(r.stage);
  // R1 is revoked and R2 has no conStatus; both are reported without any request, and the list
  // stage is reported twice.
  EXPECT_EQ(stages, (std::vector<std::string>{"R1", "R2", FetchDeviceList, FetchDeviceList}));
  EXPECT_TRUE(cloud_.sentTo("v1/dev-config").empty());
}

}  // namespace
}  // namespace norvale::devices
