/*
 * Tests PlayViewQueries against a fixture that loads a fake device list, camera records and
 * summaries into a DevicesManager. Answers that need the cloud go through ScriptedCloud, which
 * queues each request until the test pumps, so a test can check what was sent before any reply.
 * The main queue runs on a ManualClock, so timeouts pass in virtual time. The LAN probe test
 * instead uses a real HTTP server and a silent listener on loopback. Replies, retries and error
 * text are those of the code under test; the tests only script the wire and compare the short
 * answers.
 */
#include "devices/play_view_queries.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "camera/camera_model.h"
#include "cloud/net_api.h"
#include "devices/device_net_manager.h"
#include "devices/devices_manager.h"
#include "devices/play_view_data_manager.h"
#include "foundation/app_variable.h"
#include "pipeline_test_support.h"
#include "platform/clock.h"
#include "platform/main_queue.h"
#include "support/loopback_listener.h"

namespace norvale::devices {
namespace {

using cloud::Json;
using testing::ScriptedCloud;
using testing::SentRequest;
using Text = std::optional<std::string>;

// Every test gets a fresh fixture, so a record or handler one test adds never reaches another.
// Process-wide state such as AppVariable and NetAPI is restored by hand.
class PlayViewQueriesTest : public ::testing::Test {
 protected:
  // Builds the table the query tests read. NOTYPE has no deviceType, GW0 is a gateway with no
  // slaves, and B3 is a slave of both GW1 and GW2.
  void SetUp() override {
    auto list = std::make_shared<DevicesModel>();
    cloud::fill(*list, Json{{"conDevices",
                             {{{"deviceId", "CAM"}, {"deviceType", 1}, {"aliasName", "Hall"}},
                              {{"deviceId", "NOTYPE"}},
                              {{"deviceId", "GW0"}, {"deviceType", 8}},
                              {{"deviceId", "GW1"}, {"deviceType", 8}},
                              {{"deviceId", "GW2"}, {"deviceType", 8}},
                              {{"deviceId", "B3"}, {"deviceType", 3}},
                              {{"deviceId", "B4"}, {"deviceType", 4}},
                              {{"deviceId", "B5"}, {"deviceType", 5}},
                              {{"deviceId", "B6"}, {"deviceType", 6}}}},
                            {"devGenerals",
                             {{{"deviceId", "GW0"}, {"deviceType", 8}},
                              {{"deviceId", "GW1"}, {"deviceType", 8}, {"slaves", {"B3"}}},
                              {{"deviceId", "GW2"}, {"deviceType", 8}, {"slaves", {"B3", "B6"}}}}}});
    // The call must report nothing here; otherwise the test stops before any query runs on a list
    // that was not loaded.
    ASSERT_FALSE(devices_.loadDeviceListReply(list, std::nullopt));
    // Only CAM gets a full camera record, with access key, capabilities, local and WAN addresses,
    // an empty tzValue and upnp. B4 has none, so its cases show each query's answer for a missing
    // record (for example "480" for the time zone and 1 for online).
    devices_.cameraInfomation("CAM")->setCamera(camera::cameraModelFromJson(
        Json{{"base", {{"accessKey", "k1"}, {"onlineStatus", 8}, {"remoteAddr", "198.51.100.7"}}},
             {"capability",
              {{"ptz", "1"}, {"duplexVoice", "1"}, {"privLiveStream", "1"}, {"qualities", "1:SD,2:HD"}}},
             {"networkConfig", {{"localIp", "192.168.1.9"}}},
             {"timeConfig", {{"tzValue", ""}}},
             {"livePolicy", {{"upnp", "1"}}}}));
    // Sets CAM's state, which makes cameraStatusIsOK answer 1 for CAM while B4, left in its
    // starting state, answers 0.
    devices_.cameraInfomation("CAM")->setState(DeviceState::cameraPresent);
    // CAM's gatewayUrl lets play-address and view-angle calls send for CAM. B4 has no summary, so
    // those calls fail at once with "camera info error". B3 has its own stun server, but its
    // answer comes from its gateway GW1.
    summary("CAM", {{"gatewayUrl", "https://gw.test"}, {"stunServers", "stun-cam"}});
    summary("B3", {{"stunServers", "stun-b3"}});
    summary("GW1", {{"stunServers", "stun-gw1"}});
    summary("B6", {{"stunServers", "stun-b6"}});
    // Binds the queue to the test thread, so runFor and runUntilIdle run posted work here.
    mainQueue_.bindToCurrentThread();
  }
  // Replaces the summary record of id, creating that device's entry if needed.
  // ActionsTurnRepliesIntoShortAnswers calls it mid-test to give B5 a keep-alive address.
  void summary(const std::string& id, const Json& fields) {
    auto s = std::make_shared<CameraSummaryModel>();
    cloud::fill(*s, fields);
    devices_.cameraInfomation(id)->setSummary(s);
  }

  // Declared first, so it is built first and installs itself as the current sender before any
  // manager below exists. It is also destroyed last, after every member that might still send.
  ScriptedCloud cloud_;
  PlayViewDataManager facade_;
  DevicesManager devices_{facade_};
  DeviceNetManager gateway_{devices_};
  DeviceListFetcher fetcher_{devices_, gateway_};
  // Shared with the queue, so runFor moves virtual time and the 500 ms play-address timeout passes
  // without a real wait.
  std::shared_ptr<platform::ManualClock> clock_ = std::make_shared<platform::ManualClock>();
  platform::MainQueue mainQueue_{clock_};
  // Takes the managers and the queue by reference, which is why it is declared after all of them.
  PlayViewQueries queries_{devices_, gateway_, fetcher_, mainQueue_};
};

// Each case pairs an answer with the expected one. Every answer is turned into an optional string,
// so one table holds text, numeric and boolean queries alike.
TEST_F(PlayViewQueriesTest, AnswersMatchTheRecords) {
  auto& q = queries_;
  struct Case {
    std::string name;
    Text got, want;
  };
  // Numeric answers become their decimal text; for example the online status 8 becomes "8".
  auto num = [](std::int64_t v) { return Text(std::to_string(v)); };
  auto flag = [](bool v) { return Text(v ? "true" : "false"); };
  // The cases are evaluated in this order when the vector is built. cameraType("NEW") is the only
  // query for an unknown id, and the record it leaves is checked below.
  const std::vector<Case> cases{
      {"access key", q.getCameraAccessKey("CAM"), "k1"},
      {"access key missing", q.getCameraAccessKey("B4"), std::nullopt},
      {"ptz", q.cameraIsSupportPtz("CAM"), "1"},
      {"duplex", num(q.cameraIsSupportDuplexVoice("CAM")), "1"},
      {"duplex missing", num(q.cameraIsSupportDuplexVoice("B4")), "0"},
      {"speaker default", num(q.cameraIsSupportSpeaker("CAM")), "1"},
      {"mic missing", flag(q.cameraIsSupportMic("B4")), "false"},
      {"private stream", flag(q.cameraIsSupportPrivLiveStream("CAM")), "true"},
      {"white light", flag(q.cameraIsSupportWhiteLightCtrl("CAM")), "false"},
      {"local ip", q.getCameraLocalNetwork("CAM"), "192.168.1.9"},
      {"wan ip", q.getCameraWanIP("CAM"), "198.51.100.7"},
      {"time zone empty", q.getCameraTzvalue("CAM"), ""},
      {"time zone missing", q.getCameraTzvalue("B4"), "480"},
      {"upnp", q.cameraIsSupportUPNP("CAM"), "1"},
      {"online hibernating", num(q.cameraIsOnline("CAM")), "8"},
      {"online missing", num(q.CameraIsOnline("B4")), "1"},
      {"status ok", num(q.cameraStatusIsOK("CAM")), "1"},
      {"status fresh", num(q.cameraStatusIsOK("B4")), "0"},
      {"type gateway", q.cameraType("GW1"), "8"},
      {"type of entry without type", q.cameraType("NOTYPE"), "1"},
      {"type unknown id", q.cameraType("NEW"), "1"},
      {"battery 3", flag(q.DeviceIsBatteryCam("B3")), "true"},
      {"battery 6", flag(q.DeviceIsBatteryCam("B6")), "true"},
      {"battery 4", flag(q.DeviceIsBatteryCam("B4")), "false"},
      {"battery 5", flag(q.DeviceIsBatteryCam("B5")), "false"},
      {"parent: first listing gateway, GW0 without slaves skipped", q.getBatteryParentDId("B3"), "GW1"},
      {"parent none", q.getBatteryParentDId("CAM"), ""},
      {"default quality", q.getDefaultCameraReslutionNum("CAM"), "2"},
      {"quad quality", q.getQuadScreenDefaultCameraReslutionNum("CAM"), "1"},
      {"quality missing", q.getDefaultCameraReslutionNum("B4"), std::nullopt},
      {"name", q.getCameraName("CAM"), "Hall"},
      {"name missing", q.getCameraName("B4"), std::nullopt},
      {"stun type 3 from gateway", q.getP2PServerUrl("B3"), "stun-gw1"},
      {"stun type 6 own", q.getP2PServerUrl("B6"), "stun-b6"},
  };
  // The case name labels each failed comparison.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
  // The lookup of "NEW" in the table created an entry for it.
  EXPECT_TRUE(devices_.existingCameraInfomation("NEW"));
  // Slaves come back in their listed order. GW0, which has none, gives an empty list rather than a
  // failure.
  EXPECT_EQ(q.GateWaySubDevices("GW2"), (std::vector<std::string>{"B3", "B6"}));
  EXPECT_TRUE(q.GateWaySubDevices("GW0").empty());
}

// Each case scripts the replies in order and counts how many requests went out. Only transport
// failures are sent again, up to three sends in all, while a refusal by the service ends at once.
TEST_F(PlayViewQueriesTest, PlayAddressRetriesOnlyTransientFailures) {
  struct Case {
    std::string name;
    std::vector<testing::WireReply> replies;
    std::size_t sent;
    Text address, error;
  };
  auto token = ScriptedCloud::ok(Json{{"reqServer", "relay"}, {"stream", {{"localUrl", "rtsp://l"}}}});
  auto lost = ScriptedCloud::lost(-1005, "lost");
  // Errors reach the caller as "message (code)", for example "timed out (-1001)" from the last
  // transport failure. A success without a stream yields neither an address nor an error.
  const std::vector<Case> cases{
      {"two transient failures then success", {lost, lost, token}, 3, "rtsp://l", std::nullopt},
      {"three transient failures",
       {lost, lost, ScriptedCloud::lost(-1001, "timed out")},
       3,
       std::nullopt,
       "timed out (-1001)"},
      {"a refusal is final", {ScriptedCloud::fail(1100, "denied")}, 1, std::nullopt, "denied (1100)"},
      {"success without stream", {ScriptedCloud::ok(Json::object())}, 1, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t next = 0;
    // This replaces the previous case's handler, because on() assigns into a map. at() makes a
    // request beyond the scripted replies throw instead of reading past the end.
    cloud_.on("v1/live-sec-token", [&](const SentRequest&) { return c.replies.at(next++); });
    // sent() keeps every request of the whole test, so each case counts only the requests it
    // added.
    auto before = cloud_.sentTo("v1/live-sec-token").size();
    int calls = 0;
    Text address, error;
    queries_.getLocalPlayUrl("CAM", "2", [&](Text a, Text e) {
      ++calls;
      address = a;
      error = e;
    });
    // pump also answers the resends that a failed reply queues, so one call drains the whole retry
    // chain.
    cloud_.pump();
    // However many sends it took, the caller hears back exactly once.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(cloud_.sentTo("v1/live-sec-token").size() - before, c.sent);
    EXPECT_EQ(address, c.address);
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(PlayViewQueriesTest, PlayAddressWaitsAreBounded) {
  // No gateway: answered before the call returns, nothing sent.
  Text server = "x", error;
  // B4 has no summary, so the answer arrives before the call returns. server starts as "x" to show
  // that it was overwritten with nothing.
  queries_.getP2PserverStart("B4", "1", [&](Text s, Text, Text e) {
    server = s;
    error = e;
  });
  EXPECT_EQ(server, std::nullopt);
  EXPECT_EQ(error, "camera info error");
  EXPECT_TRUE(cloud_.sentTo("v1/live-sec-token").empty());

  // A sender that never completes (session ended) still gets an answer.
  int calls = 0;
  // getUPNPPlayUrl then queues a request that is not pumped yet, so only the timer can answer it.
  queries_.setPlayAddressTimeout(std::chrono::milliseconds(500));
  queries_.getUPNPPlayUrl("CAM", "1", [&](Text, Text e) {
    ++calls;
    error = e;
  });
  EXPECT_EQ(calls, 0);
  // Advancing one virtual second passes the 500 ms limit, and the timeout answers with "timed
  // out".
  mainQueue_.runFor(std::chrono::seconds(1));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(error, "timed out");
  cloud_.on("v1/live-sec-token", [](auto&) { return ScriptedCloud::ok(Json::object()); });
  cloud_.pump();  // the late reply answers nothing more
  EXPECT_EQ(calls, 1);
}

// Covers wake-up, token refresh, PTZ and view-angle calls, each reduced to a short answer or to
// none.
TEST_F(PlayViewQueriesTest, ActionsTurnRepliesIntoShortAnswers) {
  std::vector<std::string> wake;
  // B4 has no appKeepAliveUrl, so its answer is "no" and nothing is sent.
  queries_.batterySingleWakeUp("B4", [&](std::string a) { wake.push_back(a); });  // no keep-alive address
  summary("B5", {{"appKeepAliveUrl", "https://alive.test"}});
  cloud_.on("v1/wakeup", [](auto&) { return ScriptedCloud::ok(Json{{"value", false}}); });
  queries_.batterySingleWakeUp("B5", [&](std::string a) { wake.push_back(a); });
  cloud_.pump();
  // The same route now answers a true value, and the second B5 wake-up answers "yes".
  cloud_.on("v1/wakeup", [](auto&) { return ScriptedCloud::ok(Json{{"value", true}}); });
  queries_.batterySingleWakeUp("B5", [&](std::string a) { wake.push_back(a); });
  cloud_.pump();
  EXPECT_EQ(wake, (std::vector<std::string>{"no", "no", "yes"}));

  std::vector<Text> refresh;
  // The refresh call is injected and completes within the call, so no pump is needed. Code 1011
  // passes its message to the caller; 1100 yields nothing.
  for (std::int64_t code : {1011, 1100}) {
    queries_.setRefreshCall([code](auto done) { done(cloud::ErrorModel(code, "m" + std::to_string(code))); });
    queries_.refreshTokenWithComplete([&](Text t) { refresh.push_back(t); });
  }
  EXPECT_EQ(refresh, (std::vector<Text>{"m1011", std::nullopt}));

  // The transport failure still leaves exactly one PTZ request, with the action carried as
  // data.action.
  cloud_.on("v1/ptz-control", [](auto&) { return ScriptedCloud::lost(-1004, "refused"); });
  queries_.cameraPtzControl("CAM", "10");
  cloud_.pump();
  auto ptz = cloud_.sentTo("v1/ptz-control");
  ASSERT_EQ(ptz.size(), 1u);
  EXPECT_EQ(ptz[0].body["data"]["action"], "10");

  // View angles: the removal answers the error's message or nothing; a
  // camera without a gateway fails at once; the turn drops its outcome.
  std::vector<Text> removal;
  cloud_.on("v1/view-angle-removal", [](auto&) { return ScriptedCloud::fail(500, "busy"); });
  queries_.cameraViewAngleDele("CAM", {"1", "2"}, [&](Text t) { removal.push_back(t); });
  cloud_.pump();
  cloud_.on("v1/view-angle-removal", [](auto&) { return ScriptedCloud::ok(Json::object()); });
  queries_.cameraViewAngleDele("CAM", {}, [&](Text t) { removal.push_back(t); });
  cloud_.pump();
  // B4 has no gateway, so this fails at once without sending, which is why only two removals were
  // sent.
  queries_.cameraViewAngleDele("B4", {"1"}, [&](Text t) { removal.push_back(t); });
  EXPECT_EQ(removal, (std::vector<Text>{"busy (500)", std::nullopt, "camera info error"}));
  auto removals = cloud_.sentTo("v1/view-angle-removal");
  ASSERT_EQ(removals.size(), 2u);
  // The angles go in data.viewAngles and the device in meta.deviceId. An empty list is still sent,
  // as an empty array.
  EXPECT_EQ(removals[0].body["data"]["viewAngles"], (Json{"1", "2"}));
  EXPECT_EQ(removals[0].body["meta"]["deviceId"], "CAM");
  EXPECT_EQ(removals[1].body["data"]["viewAngles"], Json::array());

  // The turn takes no callback, so only the single request and its body can be checked.
  cloud_.on("v1/view-angle-turn", [](auto&) { return ScriptedCloud::fail(-1004, "refused"); });
  queries_.cameraViewAngleTurn("CAM", "3");
  cloud_.pump();
  auto turns = cloud_.sentTo("v1/view-angle-turn");
  ASSERT_EQ(turns.size(), 1u);
  EXPECT_EQ(turns[0].body["data"], (Json{{"viewAngle", "3"}}));
}

// Loads a one-entry list in which the test's name calls R a revoked share. updateCameraInfo then
// reports nothing twice and sends no request.
TEST_F(PlayViewQueriesTest, UpdateOfRevokedShareReportsTwiceAndSendsNothing) {
  auto list = std::make_shared<DevicesModel>();
  cloud::fill(*list, Json{{"conDevices", {{{"deviceId", "R"}, {"conType", "1"}, {"conStatus", "0"}}}}});
  ASSERT_FALSE(devices_.loadDeviceListReply(list, std::nullopt));
  std::vector<Text> reports;
  queries_.updateCameraInfo("R", [&](Text t) { reports.push_back(t); });
  EXPECT_EQ(reports, (std::vector<Text>{std::nullopt, std::nullopt}));
  EXPECT_TRUE(cloud_.sent().empty());
}

// The probe takes the HTTP client's own verdict on the reply and adds only
// that a 401 shows the camera is there; a camera that never answers gives
// way after the probe's 1.0 s.
TEST_F(PlayViewQueriesTest, LanProbeTakesTheClientsVerdictAndA401) {
  // One route per status, each answering with just that status, so the probe's verdict depends on
  // nothing but the code.
  httplib::Server server;
  for (int status : {200, 204, 302, 401, 403, 404, 500})
    server.Get("/" + std::to_string(status),
               [status](const httplib::Request&, httplib::Response& res) { res.status = status; });
  // Binds to a free port before the serving thread starts, so the port is known and the socket
  // exists before any probe.
  int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  // A camera that takes the connection and never answers.
  test::LoopbackListener silent;
  ASSERT_TRUE(silent.ok());

  // Rewrites P's record with the given probe address (or with none), starts the probe and runs the
  // main queue until the answer is posted. The 20 s wall-clock guard only stops a hang from
  // blocking the run.
  auto probe = [&](const std::optional<std::string>& url) {
    Json network = Json::object();
    if (url) network["localDirectProbeUrl"] = *url;
    devices_.cameraInfomation("P")->setCamera(camera::cameraModelFromJson(Json{{"networkConfig", network}}));
    std::optional<std::int64_t> answer;
    queries_.cameraIsInLocalNetwork("P", [&](std::int64_t a) { answer = a; });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);  // a hang guard
    while (!answer && std::chrono::steady_clock::now() < end) {
      mainQueue_.runUntilIdle();
      if (!answer) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return answer;
  };
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  struct Case {
    std::optional<std::string> url;
    std::int64_t reachable;
  };
  // 2xx and 401 count as reachable. A redirect, other errors, a non-HTTP scheme and a missing
  // address all answer 0.
  const std::vector<Case> cases{
      {base + "/200", 1}, {base + "/204", 1},
      {base + "/401", 1}, {base + "/302", 0},
      {base + "/403", 0}, {base + "/404", 0},
      {base + "/500", 0}, {"ftp://127.0.0.1:" + std::to_string(port), 0},
      {std::nullopt, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(probe(c.url), c.reachable) << c.url.value_or("<no probe address>");

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(probe("http://127.0.0.1:" + std::to_string(silent.port()) + "/probe"), 0);
  // Allows 100 ms of slack below the probe's 1.0 s.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  // The server is stopped before the join, so listen_after_bind returns and the thread can end.
  server.stop();
  serving.join();
}

// The current camera is read from the process-wide AppVariable, so the earlier id is saved here
// and put back at the end.
TEST_F(PlayViewQueriesTest, CurrentCameraAndApplicationAnswers) {
  auto& variables = AppVariable::sharedInstance();
  const auto savedId = variables.currentCameraId();
  // CUR has every block the current-camera queries read. Its plan ends after the present time,
  // while OLD's plan has ended, as the expected 1 and 0 show.
  devices_.cameraInfomation("CUR")->setCamera(camera::cameraModelFromJson(
      Json{{"viewAnglesConfig", {{"viewAngles", {{{"name", "door"}}, {{"name", "gate"}}}}}},
           {"livePolicy", {{"upnp", "1"}}},
           {"tfcardConfig", {{"status", "3"}}},
           {"cloudStorPlan", {{"sku", "p1"}, {"validTsEnd", "4102444800000"}}}}));
  devices_.cameraInfomation("OLD")->setCamera(
      camera::cameraModelFromJson(Json{{"cloudStorPlan", {{"sku", "p1"}, {"validTsEnd", "946684800000"}}}}));

  variables.setCurrentCameraId("CUR");
  auto angles = queries_.getCurrentAngleList();
  ASSERT_TRUE(angles);
  ASSERT_EQ(angles->size(), 2u);
  EXPECT_EQ((*angles)[1].name, "gate");
  EXPECT_EQ(queries_.currentCameraIsSupportUPNP(), "1");
  EXPECT_EQ(queries_.currentCameraTFStatus(), "3");
  EXPECT_EQ(queries_.currentCameraPlanIsVaild(), 1);

  // An ended plan, and a camera whose blocks are missing.
  variables.setCurrentCameraId("OLD");
  // OLD has only a plan, so the angle, upnp and TF-card answers are missing.
  EXPECT_EQ(queries_.currentCameraPlanIsVaild(), 0);
  EXPECT_FALSE(queries_.getCurrentAngleList());
  EXPECT_FALSE(queries_.currentCameraIsSupportUPNP());
  EXPECT_FALSE(queries_.currentCameraTFStatus());

  // No camera selected: the missing answers.
  variables.setCurrentCameraId(std::nullopt);
  EXPECT_FALSE(queries_.getCurrentAngleList());
  EXPECT_FALSE(queries_.currentCameraIsSupportUPNP());
  EXPECT_FALSE(queries_.currentCameraTFStatus());
  EXPECT_EQ(queries_.currentCameraPlanIsVaild(), 0);
  variables.setCurrentCameraId(savedId);

  // NetAPI is process-wide, so the three values are saved first and put back after the checks.
  auto& api = cloud::NetAPI::shared();
  const std::string wan = api.wanIP(), privacy = api.privacyUrl(), agreement = api.agreementUrl();
  EXPECT_FALSE(queries_.getprivacyUrl().empty());  // built in until the start-up reply says otherwise
  EXPECT_FALSE(queries_.getAgreementUrl().empty());
  // Each setter shows through at once in the matching query.
  api.setWanIP("203.0.113.9");
  api.setPrivacyUrl("https://docs.cloud.test/privacy");
  api.setAgreementUrl("https://docs.cloud.test/terms");
  EXPECT_EQ(queries_.getAppWanIP(), "203.0.113.9");
  EXPECT_EQ(queries_.getprivacyUrl(), "https://docs.cloud.test/privacy");
  EXPECT_EQ(queries_.getAgreementUrl(), "https://docs.cloud.test/terms");
  api.setWanIP(wan);
  api.setPrivacyUrl(privacy);
  api.setAgreementUrl(agreement);
}

}  // namespace
}  // namespace norvale::devices
