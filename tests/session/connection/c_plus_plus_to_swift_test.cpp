/*
 * Builds the real device layer and checks the camera facts CPlusPlusToSwift reads from it for the
 * connection code. That layer covers the device list, per-camera settings and summary, stored
 * qualities, a scripted cloud and a manual-clock main queue. SetUp fills the list from cloud JSON
 * and gives only CAM its settings, so answers for the other devices show the fallbacks used when
 * settings are absent. The play-data test needs the scripted cloud and two queue passes before its
 * callback fires. The current-camera test changes the shared AppVariable and restores it at the
 * end.
 */
#include "session/connection/c_plus_plus_to_swift.h"

#include <gtest/gtest.h>

#include "../../devices/pipeline_test_support.h"
#include "account/camera_status_manager.h"
#include "camera/camera_model.h"
#include "cloud/json_mapping.h"
#include "cloud/startup_manager.h"
#include "devices/device_list_fetcher.h"
#include "devices/device_net_manager.h"
#include "devices/devices_manager.h"
#include "devices/play_view_data_manager.h"
#include "devices/play_view_queries.h"
#include "foundation/app_variable.h"
#include "platform/clock.h"
#include "platform/notification_center.h"
#include "support/temp_dir.h"

namespace norvale::session {
namespace {

using cloud::Json;

class CameraFactsOfTheDeviceLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    auto list = std::make_shared<devices::DevicesModel>();
    // Four devices in list order. GW lists B3 as a slave, and B3 and GONE carry a share type of
    // "1", with share status "1" for B3 and "0" for GONE.
    cloud::fill(*list,
                Json{{"conDevices",
                      {{{"deviceId", "CAM"}, {"deviceType", 1}},
                       {{"deviceId", "GW"}, {"deviceType", 8}},
                       {{"deviceId", "B3"}, {"deviceType", 3}, {"conType", "1"}, {"conStatus", "1"}},
                       {{"deviceId", "GONE"}, {"deviceType", 1}, {"conType", "1"}, {"conStatus", "0"}}}},
                     {"devGenerals", {{{"deviceId", "GW"}, {"deviceType", 8}, {"slaves", {"B3"}}}}}});
    // The load must return a value that tests false before the rest of the set-up runs.
    ASSERT_FALSE(devices_.loadDeviceListReply(list, std::nullopt));
    // CAM's settings hold access key k1, online code 2, private stream support, two qualities as
    // "number:name" pairs, and a local address.
    devices_.cameraInfomation("CAM")->setCamera(camera::cameraModelFromJson(
        Json{{"base", {{"accessKey", "k1"}, {"onlineStatus", 2}}},
             {"capability", {{"privLiveStream", "1"}, {"qualities", "1:SD,2:HD"}}},
             {"networkConfig", {{"localIp", "192.168.1.9"}}}}));
    auto summary = std::make_shared<devices::CameraSummaryModel>();
    cloud::fill(*summary, Json{{"gatewayUrl", "https://gw.test"}});
    devices_.cameraInfomation("CAM")->setSummary(summary);
    // Binding the queue to this thread lets the tests run its tasks with runUntilIdle.
    mainQueue_.bindToCurrentThread();
  }

  // Members are built in declaration order, and later ones take references to earlier ones, so the
  // order must be kept; facts_ comes last.
  devices::testing::ScriptedCloud cloud_;
  test::TempDir dir_;
  devices::PlayViewDataManager facade_;
  devices::DevicesManager devices_{facade_};
  devices::DeviceNetManager gateway_{devices_};
  devices::DeviceListFetcher fetcher_{devices_, gateway_};
  std::shared_ptr<platform::ManualClock> clock_ = std::make_shared<platform::ManualClock>();
  platform::MainQueue mainQueue_{clock_};
  devices::PlayViewQueries queries_{devices_, gateway_, fetcher_, mainQueue_};
  account::CameraStatusManager resolutions_{
      {[] { return std::optional<std::string>("user"); }, [this] { return dir_.path(); }}};
  platform::NotificationCenter center_;
  cloud::StartupManager startup_{"1.0", center_};
  std::shared_ptr<CPlusPlusToSwift> facts_ = std::make_shared<CPlusPlusToSwift>(
      queries_, devices_, resolutions_, startup_, AppVariable::sharedInstance(), mainQueue_, nullptr);
};

TEST_F(CameraFactsOfTheDeviceLayer, AnswersFromTheDeviceList) {
  EXPECT_EQ(facts_->cameraType("CAM"), 1);
  EXPECT_EQ(facts_->cameraType("GW"), 8);
  // An unknown id answers type 1.
  EXPECT_EQ(facts_->cameraType("UNKNOWN"), 1);
  EXPECT_TRUE(facts_->isBatteryCam("B3"));
  EXPECT_FALSE(facts_->isBatteryCam("CAM"));
  EXPECT_EQ(facts_->batteryParentId("B3"), "GW")
      << "commands to a battery camera go to its gateway, not to \"\"";
  EXPECT_EQ(facts_->batteryParentId("CAM"), "");
  EXPECT_EQ(facts_->gatewaySubDevices("GW"), (std::vector<std::string>{"B3"}));
  // devicesArray keeps the order of the reply's list.
  EXPECT_EQ(facts_->devicesArray(), (std::vector<std::string>{"CAM", "GW", "B3", "GONE"}));
  // B3, with share status "1", is a valid share. GONE, with "0", is shared but not valid. CAM has
  // no share type and is not shared.
  EXPECT_TRUE(facts_->isShareDevice("B3"));
  EXPECT_TRUE(facts_->isShareValid("B3"));
  EXPECT_TRUE(facts_->isShareDevice("GONE"));
  EXPECT_FALSE(facts_->isShareValid("GONE"));
  EXPECT_FALSE(facts_->isShareDevice("CAM"));
  EXPECT_TRUE(facts_->isSupportPrivateStream("CAM"));
  EXPECT_EQ(facts_->accessKey("CAM"), "k1");
  EXPECT_EQ(facts_->onlineCode("CAM"), 2);
  EXPECT_EQ(facts_->onlineCode("B3"), 1) << "no settings yet";
}

TEST_F(CameraFactsOfTheDeviceLayer, CurrentCameraQueriesFollowTheSelectedCamera) {
  auto& app = AppVariable::sharedInstance();
  // AppVariable is shared by the whole process, so the selected camera is saved and put back after
  // the cases.
  const auto saved = app.currentCameraId();
  struct Case {
    std::optional<std::string> id;
    int type;
    std::optional<std::vector<camera::QualityModel>> qualities;
    std::optional<std::string> defaultQuality;
  };
  // "1:SD,2:HD" is read as quality SD numbered 1 and HD numbered 2, with default "2". GW has no
  // camera settings, so both quality answers are empty, and with no camera selected the type falls
  // back to 1.
  for (const auto& c :
       {Case{"CAM", 1, std::vector<camera::QualityModel>{{"SD", "1"}, {"HD", "2"}}, "2"},
        Case{"GW", 8, std::nullopt, std::nullopt}, Case{std::nullopt, 1, std::nullopt, std::nullopt}}) {
    app.setCurrentCameraId(c.id);
    const std::string what = c.id.value_or("(none)");
    EXPECT_EQ(facts_->currentCameraID(), c.id) << what;
    EXPECT_EQ(facts_->currentCameraType(), c.type) << what;
    EXPECT_EQ(facts_->CurrentResolutionArray(), c.qualities) << what;
    EXPECT_EQ(facts_->currentCameraDefaultResolution(), c.defaultQuality) << what;
  }
  app.setCurrentCameraId(saved);
}

TEST_F(CameraFactsOfTheDeviceLayer, PlayDataAsksWithTheStoredQualityAndNeedsARequestServer) {
  using Text = CameraFacts::Text;
  struct Case {
    const char* name;
    Text stored;
    devices::testing::WireReply reply;
    Text quality;  // asked for, and stored afterwards
    Text server, stream;
  };
  using devices::testing::ScriptedCloud;
  const std::vector<Case> cases = {
      {"default quality stored first", std::nullopt,
       ScriptedCloud::ok(Json{{"reqServer", "relay"}, {"stream", {{"localUrl", "rtsp://l"}}}}), "2", "relay",
       "rtsp://l"},
      {"stored quality", "1",
       ScriptedCloud::ok(Json{{"reqServer", "relay"}, {"stream", {{"localUrl", "rtsp://l"}}}}), "1", "relay",
       "rtsp://l"},
      {"empty request server", "1",
       ScriptedCloud::ok(Json{{"reqServer", ""}, {"stream", {{"localUrl", "rtsp://l"}}}}), "1", std::nullopt,
       std::nullopt},
      {"refused", "1", ScriptedCloud::fail(1100, "denied"), "1", std::nullopt, std::nullopt},
  };
  resolutions_.loadCameraStatus();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Writing "" clears the stored quality, which then reads back as none, as the ASSERT checks.
    resolutions_.updateResolution(c.stored.value_or(""), std::string("CAM"));  // empty reads as none
    ASSERT_EQ(resolutions_.readResolutionWithDid("CAM"), c.stored);
    std::optional<cloud::Json> asked;
    // The handler records the request's data and checks the stored quality at that moment. In the
    // first case the default "2" must already have been stored before the request.
    cloud_.on("v1/live-sec-token", [&](const devices::testing::SentRequest& r) {
      asked = r.body["data"];
      EXPECT_EQ(resolutions_.readResolutionWithDid("CAM"), c.quality) << "stored before the request";
      return c.reply;
    });
    std::optional<std::pair<Text, Text>> answer;
    facts_->sendP2PCommandToIPC("CAM", [&](Text server, Text stream) { answer = {server, stream}; });
    // Drain the main queue, let the scripted cloud answer, then drain again so the answer reaches
    // the callback.
    mainQueue_.runUntilIdle();
    cloud_.pump();
    mainQueue_.runUntilIdle();
    ASSERT_TRUE(asked);
    EXPECT_EQ((*asked)["quality"], c.quality.value_or(""));
    ASSERT_TRUE(answer);
    // An empty reqServer or a failed reply answers none for both server and stream, while the
    // quality is still asked for and stored.
    EXPECT_EQ(answer->first, c.server);
    EXPECT_EQ(answer->second, c.stream);
  }
}

TEST_F(CameraFactsOfTheDeviceLayer, LanCheckWithoutAProbeAddressAnswersNone) {
  // The nested optional separates "never called" from "called with none".
  std::optional<std::optional<std::string>> answer;
  // CAM has a local address but no probe address, so the callback runs before cameraIsInLan
  // returns.
  facts_->cameraIsInLan("CAM", [&](CameraFacts::Text lan) { answer = lan; });
  ASSERT_TRUE(answer) << "answered at once: nothing to probe";
  EXPECT_FALSE(*answer);
}

}  // namespace
}  // namespace norvale::session
