// The two message-centre clients through the one sender against the
// simulated cloud's message centre: what each operation sends (host, path,
// data block and its JSON kinds), what comes back, and the immediate refusal
// for a camera without a message-centre address.
#include <gtest/gtest.h>

#include "devices/devices_manager.h"
#include "foundation/camera_utils.h"
#include "foundation/defaults_fixture.h"
#include "messages/emc_net_manager.h"
#include "messages/emc_portal_net_manager.h"
#include "messages_sim_cloud.h"
#include "simcloud/message_routes.h"

namespace norvale::messages {
namespace {

using Json = nlohmann::json;
using simcloud::Recorded;

// Each alarm's cts also names its thumbnail file, so every alarm gets a different image address;
// the creation time is the day text with a fixed suffix appended.
Json alarmAt(const std::string& did, const std::string& cdate, const std::string& cts) {
  return {{"did", did},
          {"cdate", cdate},
          {"cts", cts},
          {"ats", "0"},
          {"ctime", cdate + "120000"},
          {"images", {{{"tags", "thumbnail"}, {"url", "https://i.test/" + cts + ".jpg"}}}}};
}

// The fixture serves the simulated message centre on the shared cloud and lists four cameras with
// different centre addresses: the real one for EMC-CAM and EMC-DOOR, none for EMC-NOURL and an
// empty text for EMC-EMPTY. The refusal and failure tests depend on those last two.
class MessageCentreSimCloud : public testing::MessagesSimCloud {
 protected:
  void SetUp() override {
    MessagesSimCloud::SetUp();
    devices::DevicesManager::installDeviceTypeSource();  // as the start-up does
    // The centre's routes go onto the cloud only after the base SetUp has prepared world_, so
    // every request below reaches the centre and its stored alarms.
    centre_.serve(*world_.cloud);

    auto& devices = devices::DevicesManager::sharedInstance();
    auto list = std::make_shared<devices::DevicesModel>();
    // EMC-DOOR is the only type 6 device, and the expected "/6/" paths in the camera test depend
    // on that; the others are type 1.
    cloud::fill(*list, Json{{"conDevices",
                             {{{"deviceId", "EMC-CAM"}, {"deviceType", 1}},
                              {{"deviceId", "EMC-DOOR"}, {"deviceType", 6}},
                              {{"deviceId", "EMC-NOURL"}, {"deviceType", 1}},
                              {{"deviceId", "EMC-EMPTY"}, {"deviceType", 1}}}}});
    // The load must report no error, so that all four camera records exist before summary attaches
    // an address to each.
    ASSERT_FALSE(devices.loadDeviceListReply(list, std::nullopt));
    summary("EMC-CAM", centreUrl_);
    summary("EMC-DOOR", centreUrl_);
    summary("EMC-NOURL", std::nullopt);
    summary("EMC-EMPTY", std::string());
  }
  // The base teardown runs first, then both device-type sources are cleared, so later tests do not
  // inherit the source installed in SetUp.
  void TearDown() override {
    MessagesSimCloud::TearDown();
    cloud::setPathDeviceTypeSource(nullptr);
    CameraUtils::setDeviceTypeSource(nullptr);
  }

  // Each camera gets a fresh summary whose only field is the message-centre address; std::nullopt
  // and an empty string stay distinct states.
  static void summary(const std::string& id, std::optional<std::string> emcUrl) {
    auto s = std::make_shared<devices::CameraSummaryModel>();
    s->emcUrl = std::move(emcUrl);
    devices::DevicesManager::sharedInstance().cameraInfomation(id)->setSummary(s);
  }

  // Runs the main queue until the call has completed; returns its error.
  template <class Record>
  std::pair<std::shared_ptr<Record>, std::optional<cloud::ErrorModel>> await(
      const std::function<void(cloud::RecordDone<Record>)>& call) {
    // If the completion never arrives, out keeps its default: a null record and no error. The
    // EXPECT on the pump is the only sign of that.
    bool done = false;
    std::pair<std::shared_ptr<Record>, std::optional<cloud::ErrorModel>> out;
    call([&](std::shared_ptr<Record> r, std::optional<cloud::ErrorModel> e) {
      EXPECT_FALSE(done) << "a second completion";
      done = true;
      out = {std::move(r), std::move(e)};
    });
    // EXPECT rather than ASSERT, because gtest's fatal assertions cannot return from a function
    // that returns a value.
    EXPECT_TRUE(cloudtest::pumpUntil(world_.queue, [&] { return done; }));
    return out;
  }

  test::ScopedDefaults defaults_;
  // Built from the simulator's port, so the camera-centre requests must land on emc.cloud.test at
  // that port, as the test checks further down.
  const std::string centreUrl_ =
      simcloud::MessageCentre::centreUrl("https://emc.cloud.test:" + std::to_string(world_.port));
  // Two cameras with access keys, alarms and feed logs, and two system messages keyed by id.
  // EMC-CAM holds one alarm on 20240304 and three (cts 2, 3 and 4) on 20240305; EMC-DOOR holds
  // one. The messages carry the vendor codes ZQC and ZQY.
  simcloud::MessageCentre centre_{
      {{"EMC-CAM", "key-cam",
        Json::array({alarmAt("EMC-CAM", "20240304", "1"), alarmAt("EMC-CAM", "20240305", "2"),
                     alarmAt("EMC-CAM", "20240305", "3"), alarmAt("EMC-CAM", "20240305", "4")}),
        Json::array({{{"did", "EMC-CAM"}, {"feedQuantity", "2"}, {"performResult", "0"}}})},
       {"EMC-DOOR", "key-door", Json::array({alarmAt("EMC-DOOR", "20240305", "9")}), Json::array()}},
      {{"m-zqc",
        {{"appVendorCode", "ZQC"},
         {"title", "Hello"},
         {"cts", "1700000000000"},
         {"acts", {{{"url", "app://mallHome"}, {"tags", "app"}}}}}},
       {"m-zqy", {{"appVendorCode", "ZQY"}, {"title", "你好"}, {"cts", "1700000001000"}}}}};
};

TEST_F(MessageCentreSimCloud, PortalRequestsAndReplies) {
  auto& portal = EmcPortalNetManager::shared();
  // A full URL, so request hosts are checked below as substrings of it, not for equality.
  const std::string portalHost = world_.api->emcPortalUrl();

  // Under the default vendor code the status reflects the ZQC message: its cts "1700000000000"
  // comes back as latest.
  auto status = await<SystemMsgStatusModel>([&](auto done) { portal.fetchSystemMessageStatus(done); });
  // gtest evaluates the streamed message only on failure, so eMessage is read only when an error
  // is present.
  ASSERT_FALSE(status.second) << status.second->eMessage;
  EXPECT_TRUE(status.first->haveNewMessage());
  EXPECT_EQ(status.first->latest, "1700000000000");

  auto list = await<SystemMsgListModel>([&](auto done) { portal.fetchSystemMessageList(done); });
  ASSERT_TRUE(list.first && list.first->messages);
  ASSERT_EQ(list.first->messages->size(), 1u);
  EXPECT_EQ(list.first->messages->front().actionUrl(), MessagePushAction::MallHome);

  // The vendor code is read at each call: the region switch changes the next request.
  defaults_.store.set("loginTypeIsNorvaleCN", platform::Value("yes"));
  list = await<SystemMsgListModel>([&](auto done) { portal.fetchSystemMessageList(done); });
  ASSERT_TRUE(list.first && list.first->messages);
  EXPECT_EQ(list.first->messages->front().title, "你好");
  defaults_.store.set("loginTypeIsNorvaleCN", platform::Value(true));  // not the text "yes": off
  list = await<SystemMsgListModel>([&](auto done) { portal.fetchSystemMessageList(done); });
  // After the switch is turned off again, the sent data block names ZQC once more.
  EXPECT_EQ(last().json["data"], (Json{{"appVendorCode", "ZQC"}}));

  // A single message is fetched by id, whatever vendor code is current.
  auto one = await<SysMsgGoModel>([&](auto done) { portal.systemMessageGotone("m-zqy", done); });
  ASSERT_TRUE(one.first && one.first->message);
  EXPECT_EQ(one.first->message->appVendorCode, "ZQY");
  // An empty id is still sent, as msgid "", and the centre refuses it with 1100.
  auto none = await<SysMsgGoModel>([&](auto done) { portal.systemMessageGotone("", done); });
  ASSERT_TRUE(none.second);
  EXPECT_EQ(none.second->eCode, 1100);
  EXPECT_EQ(last().json["data"], (Json{{"msgid", ""}}));

  auto summary = await<AlarmsModel>([&](auto done) { portal.fetchAlarmsSummary(done); });
  ASSERT_TRUE(summary.first && summary.first->alarms);
  EXPECT_EQ(summary.first->alarms->size(), 2u);
  // The summary request sends an empty object as its data block.
  EXPECT_EQ(last().json["data"], Json::object());

  // An ordered JSON value with a nested array, to show that the survey is forwarded exactly as
  // given.
  const cloud::OrderedJson survey = {{"deviceIds", {"EMC-DOOR"}}, {"range", {{"from", 1}, {"to", {2, 3}}}}};
  auto surveyed = await<AlarmsModel>([&](auto done) { portal.fetchAlarmsSurvey(survey, done); });
  ASSERT_TRUE(surveyed.first && surveyed.first->alarms);
  ASSERT_EQ(surveyed.first->alarms->size(), 1u);
  EXPECT_EQ(surveyed.first->alarms->front().did, "EMC-DOOR");
  EXPECT_EQ(last().json["data"].dump(), survey.dump());  // untouched, key order included
  (void)await<AlarmsModel>([&](auto done) { portal.fetchAlarmsSurvey(cloud::OrderedJson::object(), done); });
  EXPECT_EQ(last().json["data"], Json::object());

  // Only the system-message and alarm routes are checked here, so other traffic recorded by the
  // cloud is skipped.
  for (const auto& r : world_.cloud->requests()) {
    if (!r.request.path.starts_with("/api/v1/sysmsg-") && !r.request.path.starts_with("/api/v1/alarms-"))
      continue;
    EXPECT_EQ(r.request.method, "POST");
    EXPECT_TRUE(r.request.path.starts_with("/api/v1/")) << r.request.path;
    EXPECT_NE(portalHost.find(r.host), std::string::npos) << r.host << " is not the portal " << portalHost;
    // Every portal request carries the vendor code in its meta block, not only the list requests.
    EXPECT_TRUE(r.json["meta"].contains("appVendorCode"));
  }
  std::string problem;
  // allSigned writes the first unsigned request it finds into problem.
  EXPECT_TRUE(world_.cloud->allSigned(&problem)) << problem;
}

TEST_F(MessageCentreSimCloud, CameraCentreRequestsCarryTheirKindsAndPaths) {
  // Each case holds a label, a call that signals done when its own checks finish, the expected
  // path and the exact data block.
  auto& centre = EMCNetManager::shared();
  struct Case {
    std::string name;
    std::function<void(std::function<void()>)> call;
    std::string path;
    Json data;
  };
  // ok gathers the results of every completion, because failures inside the callbacks do not stop
  // the test.
  bool ok = true;
  auto expectOk = [&](std::optional<cloud::ErrorModel> e) {
    EXPECT_FALSE(e) << e->eMessage;
    ok = ok && !e;
  };
  const std::vector<Case> cases = {
      {"calendar",
       [&](auto done) {
         // Four EMC-CAM alarms spread over two days give the two distinct dates, in order.
         centre.fetchAlarmsCalendar("EMC-CAM", "480", "key-cam", [=](auto r, auto e) {
           expectOk(e);
           ASSERT_TRUE(r && r->cdates);
           EXPECT_EQ(*r->cdates, (std::vector<std::string>{"20240304", "20240305"}));
           done();
         });
       },
       "/api/e0/v1/alarms-calendar",
       {{"tzValue", "480"}, {"deviceId", "EMC-CAM"}, {"accessKey", "key-cam"}}},
      {"list",
       [&](auto done) {
         // The numeric arguments land as today 1, todayFirst 0 and ctime 1709640000. With limit 2,
         // two of the three 20240305 alarms come back (cts 2 and 3), and the record's cts repeats
         // the last one returned.
         centre.fetchAlarmList("EMC-CAM", "key-cam", "480", 1, 0, 1709640000, "20240305", 2,
                               [=](auto r, auto e) {
                                 expectOk(e);
                                 ASSERT_TRUE(r && r->alarms);
                                 ASSERT_EQ(r->alarms->size(), 2u);
                                 EXPECT_EQ(r->alarms->back().cts, "3");
                                 EXPECT_EQ(r->cts, "3");
                                 done();
                               });
       },
       "/api/e0/v1/alarms-list",
       {{"deviceId", "EMC-CAM"},
        {"accessKey", "key-cam"},
        {"tzValue", "480"},
        {"cdate", "20240305"},
        {"limit", 2},
        {"today", 1},
        {"todayFirst", 0},
        {"ctime", 1709640000}}},
      {"remove",
       [&](auto done) {
         // Removing cts 2 and 4 leaves cts 1 and 3 for EMC-CAM, which the count after the loop
         // checks.
         centre.deleteAlarmsMessage("EMC-CAM", "key-cam", "20240305", {"2", "4"}, "Asia/Shanghai",
                                    [=](auto r, auto e) {
                                      expectOk(e);
                                      ASSERT_TRUE(r);
                                      EXPECT_TRUE(r->value);
                                      done();
                                    });
       },
       "/api/e0/v1/alarms-remove",
       {{"deviceId", "EMC-CAM"},
        {"accessKey", "key-cam"},
        {"cdate", "20240305"},
        {"ctss", {"2", "4"}},
        {"devTzName", "Asia/Shanghai"}}},
      {"remove nothing",
       [&](auto done) {
         // An empty removal list is still sent, as an empty JSON array.
         centre.deleteAlarmsMessage("EMC-CAM", "key-cam", "20240304", {}, "UTC", [=](auto, auto e) {
           expectOk(e);
           done();
         });
       },
       "/api/e0/v1/alarms-remove",
       {{"deviceId", "EMC-CAM"},
        {"accessKey", "key-cam"},
        {"cdate", "20240304"},
        {"ctss", Json::array()},
        {"devTzName", "UTC"}}},
      {"feed logs",
       [&](auto done) {
         // The feed-log reply repeats the requested ctime.
         centre.fetchFeedLogs("EMC-CAM", "1709640000", [=](auto r, auto e) {
           expectOk(e);
           ASSERT_TRUE(r && r->feedLogs);
           EXPECT_EQ(r->feedLogs->front().feedQuantity, "2");
           EXPECT_EQ(r->ctime, "1709640000");
           done();
         });
       },
       "/api/e0/v1/feedlogs-list",
       {{"ctime", "1709640000"}, {"deviceId", "EMC-CAM"}}},
      // A doorbell of type 6 sends its alarm and feeding paths with its type.
      {"doorbell calendar",
       [&](auto done) {
         centre.fetchAlarmsCalendar("EMC-DOOR", "0", "key-door", [=](auto r, auto e) {
           expectOk(e);
           ASSERT_TRUE(r && r->cdates);
           EXPECT_EQ(r->cdates->size(), 1u);
           done();
         });
       },
       "/api/e0/v1/6/alarms-calendar",
       {{"tzValue", "0"}, {"deviceId", "EMC-DOOR"}, {"accessKey", "key-door"}}},
      {"doorbell list",
       [&](auto done) {
         // Here ctime is sent as the number 0, while the feed-log ctime stays text.
         centre.fetchAlarmList("EMC-DOOR", "key-door", "0", 0, 1, 0, "20240305", 10, [=](auto, auto e) {
           expectOk(e);
           done();
         });
       },
       "/api/e0/v1/6/alarms-list",
       {{"deviceId", "EMC-DOOR"},
        {"accessKey", "key-door"},
        {"tzValue", "0"},
        {"cdate", "20240305"},
        {"limit", 10},
        {"today", 0},
        {"todayFirst", 1},
        {"ctime", 0}}},
      {"doorbell remove",
       [&](auto done) {
         // This removes EMC-DOOR's only alarm, so its list ends empty.
         centre.deleteAlarmsMessage("EMC-DOOR", "key-door", "20240305", {"9"}, "UTC", [=](auto, auto e) {
           expectOk(e);
           done();
         });
       },
       "/api/e0/v1/6/alarms-remove",
       {{"deviceId", "EMC-DOOR"},
        {"accessKey", "key-door"},
        {"cdate", "20240305"},
        {"ctss", {"9"}},
        {"devTzName", "UTC"}}},
      {"doorbell feed logs",
       [&](auto done) {
         centre.fetchFeedLogs("EMC-DOOR", "0", [=](auto, auto e) {
           expectOk(e);
           done();
         });
       },
       "/api/e0/v1/6/feedlogs-list",
       {{"ctime", "0"}, {"deviceId", "EMC-DOOR"}}},
      // Removing a share relation keeps its path whatever the camera's type.
      {"doorbell share",
       [&](auto done) {
         // The share-relation path has no "/6/" even for the type 6 camera.
         centre.removeShareRel("EMC-DOOR", "slave-1", [=](auto r, auto e) {
           expectOk(e);
           ASSERT_TRUE(r);
           EXPECT_TRUE(r->value);
           done();
         });
       },
       "/api/e0/v1/remove-share-rel",
       {{"deviceId", "EMC-DOOR"}, {"slaveUid", "slave-1"}}},
  };
  for (const auto& c : cases) {
    // Failures inside a case are labelled with its name.
    SCOPED_TRACE(c.name);
    bool done = false;
    c.call([&] { done = true; });
    // A failed ASSERT inside a callback returns before done(), so this pump stops the test rather
    // than reading the wrong request.
    ASSERT_TRUE(cloudtest::pumpUntil(world_.queue, [&] { return done; }));
    // last() is this case's request, because each case completes before the next one starts.
    const Recorded r = last();
    EXPECT_EQ(r.request.method, "POST");
    EXPECT_EQ(r.request.path, c.path);
    EXPECT_EQ(r.host, "emc.cloud.test:" + std::to_string(world_.port));
    EXPECT_EQ(r.json["data"], c.data);  // kinds included: numbers stay numbers, texts texts
    // The device id travels only in the data block, never in meta.
    EXPECT_FALSE(r.json["meta"].contains("deviceId"));
  }
  EXPECT_TRUE(ok);
  // The removal took effect at the centre: only the alarms not named remain.
  EXPECT_EQ(centre_.alarmsOf("EMC-CAM").size(), 2u);
  EXPECT_TRUE(centre_.alarmsOf("EMC-DOOR").empty());
  std::string problem;
  EXPECT_TRUE(world_.cloud->allSigned(&problem)) << problem;
}

// Cameras with no known record or no centre address are refused at once, and nothing is sent.
TEST_F(MessageCentreSimCloud, CameraWithoutAnAddressFailsAtOnceAndSendsNothing) {
  auto& centre = EMCNetManager::shared();
  auto& devices = devices::DevicesManager::sharedInstance();
  ASSERT_FALSE(devices.existingCameraInfomation("EMC-STRANGER"));
  // Cleared, so the emptiness check below counts only this test's calls.
  world_.cloud->clearRequests();
  for (const std::string id : {"EMC-STRANGER", "EMC-NOURL"}) {
    int calls = 0;
    std::optional<cloud::ErrorModel> error;
    bool record = true;
    // The completion runs synchronously: the counter is already 1 when the call returns.
    centre.fetchAlarmsCalendar(id, "0", "k", [&](auto r, auto e) {
      ++calls;
      record = r != nullptr;
      error = e;
    });
    EXPECT_EQ(calls, 1) << id << ": the completion runs before the call returns";
    EXPECT_FALSE(record);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->eCode, -1);
    EXPECT_EQ(error->eMessage, "camera info error");
    int removals = 0;
    // Removing a share relation takes the same refusal path.
    centre.removeShareRel(id, "s",
                          [&](auto, auto e) { removals += e && e->eMessage == "camera info error"; });
    EXPECT_EQ(removals, 1);
  }
  // The queue is drained first, so any deferred send would show up in the recorded requests.
  world_.queue.runUntilIdle();
  EXPECT_TRUE(world_.cloud->requests().empty());
  EXPECT_TRUE(devices.existingCameraInfomation("EMC-STRANGER"));  // the lookup leaves its record

  // An empty address is still an address: the request core reports its failure.
  auto failed =
      await<AlarmsCalendarModel>([&](auto done) { centre.fetchAlarmsCalendar("EMC-EMPTY", "0", "k", done); });
  ASSERT_TRUE(failed.second);
  EXPECT_NE(failed.second->eMessage, "camera info error");
  EXPECT_FALSE(failed.first);
}

TEST_F(MessageCentreSimCloud, RefusalsAndEmptyResultsReachTheCaller) {
  auto& centre = EMCNetManager::shared();
  // The centre refuses a wrong access key with 1100, and the caller receives the message text with
  // the code in brackets.
  auto refused = await<AlarmsCalendarModel>(
      [&](auto done) { centre.fetchAlarmsCalendar("EMC-CAM", "480", "wrong-key", done); });
  ASSERT_TRUE(refused.second);
  EXPECT_EQ(refused.second->eCode, 1100);
  EXPECT_EQ(refused.second->eMessage, "illegal parameter (1100)");

  // A reply of bare "ok" status with no alarms field.
  world_.cloud->route("/api/v1/alarms-summary", [](const Recorded&) {
    return simcloud::Reply::json({{"status", "ok"}});
  });
  auto empty = await<AlarmsModel>([&](auto done) { EmcPortalNetManager::shared().fetchAlarmsSummary(done); });
  // That reply yields neither a record nor an error.
  EXPECT_FALSE(empty.first);
  EXPECT_FALSE(empty.second);
}

}  // namespace
}  // namespace norvale::messages
