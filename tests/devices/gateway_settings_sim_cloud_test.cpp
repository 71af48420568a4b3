// The gateway's settings, maintenance, storage, lighting, detection, power
// and network operations through the shared sender to the simulated cloud:
// each request's path, body and data keys in wire order as the cloud
// received them, the reply records, the cached siren setting, and the log.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "devices_test_support.h"
#include "gateway_sim_cloud_support.h"
#include "support/stdout_capture.h"

namespace norvale::devices {
namespace {

using cloud::OrderedJson;
using testing::GatewaySimCloud;
using Done = std::function<void()>;

// Builds an ordered JSON array of strings for the expected data blocks.
OrderedJson list(std::vector<std::string> items) { return OrderedJson(std::move(items)); }

// Completions that expect success and then end the wait.
auto statusOk(Done done) {
  // gtest evaluates the streamed message only on failure, when error is set, so the dereference
  // runs only then. done() runs either way, so the wait always ends.
  return [done](std::optional<cloud::ErrorModel> error) {
    EXPECT_FALSE(error) << error->eMessage;
    done();
  };
}
// The reply record is ignored; only the error is checked.
auto recordOk(Done done) {
  return [done](auto, std::optional<cloud::ErrorModel> error) {
    EXPECT_FALSE(error) << error->eMessage;
    done();
  };
}

// Builds a policy with a fixed format and quality, numbered "9" unless told otherwise. The
// hibernation cases below expect the sent numbers to be 1 to 3 by position, whatever this field
// holds.
camera::Policy policy(bool enable, std::optional<std::string> start, std::optional<std::string> end,
                      std::optional<std::vector<std::string>> days, std::string no = "9") {
  camera::Policy p;
  p.no = std::move(no);
  p.enable = enable;
  p.format = "mp4";
  p.quality = "2";
  p.startTime = std::move(start);
  p.endTime = std::move(end);
  p.weekDays = std::move(days);
  return p;
}

class GatewayOperations : public GatewaySimCloud {
 protected:
  // The data block of the one request recorded for `path`, keys in the
  // order they arrived; also checks the meta block's device id.
  OrderedJson sentData(const std::string& path, const std::optional<std::string>& metaDeviceId,
                       const std::string& name) {
    // Exactly one request per path is expected; each case clears the recorded requests first.
    const auto sent = world_.cloud->requestsTo("/api/" + path);
    EXPECT_EQ(sent.size(), 1u) << name;
    if (sent.size() != 1) return {};
    EXPECT_EQ(sent[0].request.method, "POST") << name;
    // The port is cut off the host before comparing.
    EXPECT_EQ(sent[0].host.substr(0, sent[0].host.find(':')), "gw.cloud.test") << name;
    const auto body = OrderedJson::parse(sent[0].request.body, nullptr, false);
    EXPECT_TRUE(body.is_object()) << name;
    // An unusable body yields an empty object, so the caller's comparison also fails under the
    // same name.
    if (!body.is_object() || !body.contains("meta") || !body.contains("data")) return {};
    EXPECT_TRUE(body["meta"].contains("appVendorCode")) << name;
    // A nullopt id means the meta block must lack deviceId, as for alias and label, which carry
    // the id in their data instead.
    if (metaDeviceId)
      EXPECT_EQ(body["meta"].value("deviceId", ""), *metaDeviceId) << name;
    else
      EXPECT_FALSE(body["meta"].contains("deviceId")) << name;
    return body["data"];
  }
};

// Each case runs one gateway call against a route answering {"ok":1}, waits for its completion and
// compares the data block, key order included.
TEST_F(GatewayOperations, EachOperationSendsItsPathAndData) {
  struct Case {
    std::string name;
    std::function<void(Done)> call;
    std::string path;
    OrderedJson data;  // compared key order included
    // Most calls put the camera id in the meta block.
    std::optional<std::string> metaDeviceId = "CAM1";
  };
  // Each window is enable, start, end, week days and format. They are sent as policies numbered 1
  // to 3 by position.
  const DeviceNetManager::Windows windows{{
      {"1", "000000", "235959", {"1", "2"}, "mp4"},
      {"0", "080000", "120000", {}, "ts"},
      {"", "", "", {"7"}, ""},
  }};
  // The motion form adds respondMode "0" and drops the format.
  const OrderedJson monitorPolicies = OrderedJson::array({
      {{"no", "1"},
       {"enable", "1"},
       {"respondMode", "0"},
       {"startTime", "000000"},
       {"endTime", "235959"},
       {"weekDays", list({"1", "2"})}},
      {{"no", "2"},
       {"enable", "0"},
       {"respondMode", "0"},
       {"startTime", "080000"},
       {"endTime", "120000"},
       {"weekDays", OrderedJson::array()}},
      {{"no", "3"},
       {"enable", ""},
       {"respondMode", "0"},
       {"startTime", ""},
       {"endTime", ""},
       {"weekDays", list({"7"})}},
  });
  // The local recording form keeps the format as the last key.
  const OrderedJson localPolicies = OrderedJson::array({
      {{"no", "1"},
       {"enable", "1"},
       {"respondMode", "0"},
       {"startTime", "000000"},
       {"endTime", "235959"},
       {"weekDays", list({"1", "2"})},
       {"format", "mp4"}},
      {{"no", "2"},
       {"enable", "0"},
       {"respondMode", "0"},
       {"startTime", "080000"},
       {"endTime", "120000"},
       {"weekDays", OrderedJson::array()},
       {"format", "ts"}},
      {{"no", "3"},
       {"enable", ""},
       {"respondMode", "0"},
       {"startTime", ""},
       {"endTime", ""},
       {"weekDays", list({"7"})},
       {"format", ""}},
  });
  // The cloud form has neither respondMode nor format.
  const OrderedJson cloudPolicies = OrderedJson::array({
      {{"no", "1"},
       {"enable", "1"},
       {"startTime", "000000"},
       {"endTime", "235959"},
       {"weekDays", list({"1", "2"})}},
      {{"no", "2"},
       {"enable", "0"},
       {"startTime", "080000"},
       {"endTime", "120000"},
       {"weekDays", OrderedJson::array()}},
      {{"no", "3"}, {"enable", ""}, {"startTime", ""}, {"endTime", ""}, {"weekDays", list({"7"})}},
  });
  // Sent when no hibernation policies are given. Its three default windows are all disabled.
  const OrderedJson defaultHibernation = OrderedJson::array({
      {{"no", "1"},
       {"enable", "0"},
       {"startTime", "000000"},
       {"endTime", "235959"},
       {"weekDays", list({"1", "2", "3", "4", "5", "6", "7"})}},
      {{"no", "2"},
       {"enable", "0"},
       {"startTime", "090000"},
       {"endTime", "170000"},
       {"weekDays", list({"1"})}},
      {{"no", "3"},
       {"enable", "0"},
       {"startTime", "090000"},
       {"endTime", "170000"},
       {"weekDays", list({"1"})}},
  });
  // Five policies are given, but only the first three are expected on the wire.
  const std::vector<camera::Policy> fivePolicies{
      policy(true, "010000", "020000", std::vector<std::string>{"2"}),
      policy(false, "030000", "040000", std::vector<std::string>{"3"}),
      policy(true, "050000", "060000", std::vector<std::string>{}),
      policy(true, "070000", "080000", std::vector<std::string>{"4"}),
      policy(true, "090000", "100000", std::vector<std::string>{"5"}),
  };
  // triggersOn is not set here, yet the expected body carries "action-detect".
  camera::AutoPolicy trigger;
  trigger.enable = "1";
  trigger.lightingDur = "30";
  // The default window for number "2" is expected to hold start 180000, end 235959, enable "0" and
  // toggle "on"; only the week days are replaced.
  camera::TimePolicy window = camera::TimePolicy::createDefault("2");
  window.weekDays = {"6", "7"};
  camera::timingsModel timer;
  timer.no = "1";
  timer.feedQuantity = "3";

  auto& g = gateway_;
  const std::vector<Case> cases{
      // Camera settings.
      {"alias name",
       [&](Done d) { g.setAliasName("CAM1", "Hall", statusOk(d)); },
       "v1/alias-name",
       {{"aliasName", "Hall"}, {"deviceId", "CAM1"}},
       std::nullopt},
      {"label",
       [&](Done d) { g.setLabelConfigName("CAM1", "Hall", statusOk(d)); },
       "v1/label-config",
       {{"alias", "Hall"}, {"deviceId", "CAM1"}},
       std::nullopt},
      {"motion monitor",
       [&](Done d) { g.setMoveMonitorSetting("CAM1", "1", "50", "1", windows, statusOk(d)); },
       "v1/move-monitor-config",
       {{"enable", "1"}, {"genAlarmThumb", 1}, {"susceptiveness", "50"}, {"policies", monitorPolicies}}},
      {"motion monitor, thumb not a number",
       [&](Done d) { g.setMoveMonitorSetting("CAM1", "0", "", " 1", windows, statusOk(d)); },
       "v1/move-monitor-config",
       {{"enable", "0"}, {"genAlarmThumb", 0}, {"susceptiveness", ""}, {"policies", monitorPolicies}}},
      {"night vision",
       [&](Done d) { g.nightVisionSetting("CAM1", "auto", statusOk(d)); },
       "v1/night-vision-config",
       {{"nightMode", "auto"}}},
      {"microphone",
       [&](Done d) { g.microphoneSetting("CAM1", "1", "80", statusOk(d)); },
       "v1/audio-config",
       {{"micEnable", "1"}, {"speakerVolume", "80"}}},
      {"orientation",
       [&](Done d) { g.orientationSetting("CAM1", "3", statusOk(d)); },
       "v1/orientation-config",
       {{"orientationValue", "3"}}},
      {"local recording",
       [&](Done d) {
         // Arguments are sent under their own keys in wire order, followed by the windows in local
         // form.
         g.localStorageSetting("CAM1", "1", "/nas", "http://root", "2", "tf", "event", "cycle", windows,
                               statusOk(d));
       },
       "v1/local-stor-config",
       {{"enable", "1"},
        {"nasPath", "/nas"},
        {"playUrlRoot", "http://root"},
        {"quality", "2"},
        {"storageType", "tf"},
        {"triggerMode", "event"},
        {"writeMode", "cycle"},
        {"policies", localPolicies}}},
      {"cloud recording",
       [&](Done d) { g.cloudStorageSetting("CAM1", "1", windows, "1700000000", statusOk(d)); },
       "v1/cloud-stor-config",
       {{"enable", "1"}, {"expireAt", "1700000000"}, {"policies", cloudPolicies}}},
      // Snapshot and uploads.
      {"snapshot",
       [&](Done d) { g.setCameraSnapshot("CAM1", statusOk(d)); },
       "v1/snapshot",
       {{"deviceId", "CAM1"}}},
      {"upload token",
       [&](Done d) { g.getUploadToken("CAM1", "snapshot", recordOk(d)); },
       "v1/upload-token",
       {{"resourceType", "snapshot"}}},
      {"upload notice",
       [&](Done d) { g.uploadNotify("CAM1", "snapshot", "res-7", "a.jpg", "2", "ctx", "oss", statusOk(d)); },
       "v1/upload-notify",
       {{"resourceType", "snapshot"},
        {"resourceId", "res-7"},
        {"storageMode", "oss"},
        {"fileName", "a.jpg"},
        {"viewAngle", "2"},
        {"context", "ctx"}}},
      // View angles, maintenance, storage.
      {"view angle",
       [&](Done d) { g.viewAngleConfig("CAM1", "2", "Door", statusOk(d)); },
       "v1/view-angle-config",
       {{"viewAngle", "2"}, {"name", "Door"}}},
      {"view angle removal",
       [&](Done d) {
         // The listed angles are sent as an array, and an empty list still sends an empty array.
         g.viewAngleRemove("CAM1", {"1", "3"}, statusOk(d));
       },
       "v1/view-angle-removal",
       {{"viewAngles", list({"1", "3"})}}},
      {"view angle removal of none",
       [&](Done d) { g.viewAngleRemove("CAM1", {}, statusOk(d)); },
       "v1/view-angle-removal",
       {{"viewAngles", OrderedJson::array()}}},
      {"view angle turn",
       [&](Done d) { g.viewAngleTurn("CAM1", "2", statusOk(d)); },
       "v1/view-angle-turn",
       {{"viewAngle", "2"}}},
      {"remove", [&](Done d) { g.removeCamera("CAM1", statusOk(d)); }, "v1/remove", OrderedJson::object()},
      {"restart", [&](Done d) { g.restartCamera("CAM1", statusOk(d)); }, "v1/restart", OrderedJson::object()},
      {"reset", [&](Done d) { g.resetCamera("CAM1", statusOk(d)); }, "v1/reset", OrderedJson::object()},
      {"time zone",
       [&](Done d) { g.setTimezone("CAM1", "Europe/Oslo", "60", "1", std::nullopt, recordOk(d)); },
       "v1/time-config",
       {{"tzName", "Europe/Oslo"}, {"tzValue", "60"}, {"autoAdjust", "1"}}},
      {"time zone with district",
       [&](Done d) { g.setTimezone("CAM1", "Europe/Oslo", "60", "0", "Oslo", recordOk(d)); },
       "v1/time-config",
       {{"tzName", "Europe/Oslo"}, {"tzValue", "60"}, {"autoAdjust", "0"}, {"tzDistrict", "Oslo"}}},
      {"firmware",
       [&](Done d) { g.firmwareUpgrade("CAM1", "2.1.0", recordOk(d)); },
       "v1/upgrade-confirm",
       {{"version", "2.1.0"}}},
      {"cloud plan",
       [&](Done d) {
         // The plan object is sent as the data block unchanged, even when empty.
         g.syncCloudStorPlan("CAM1", {{"sku", "p1"}, {"days", 7}}, statusOk(d));
       },
       "v1/cloud-stor-plan",
       {{"sku", "p1"}, {"days", 7}}},
      {"cloud plan, empty", [&](Done d) { g.syncCloudStorPlan("CAM1", OrderedJson::object(), statusOk(d)); },
       "v1/cloud-stor-plan", OrderedJson::object()},
      {"card format", [&](Done d) { g.formatTfCard("CAM1", statusOk(d)); }, "v1/tfcard-format",
       OrderedJson::object()},
      {"card unmount",
       [&](Done d) { g.unmountTfCard("CAM1", "SD0", statusOk(d)); },
       "v1/tfcard-unmount",
       {{"label", "SD0"}}},
      {"onvif",
       [&](Done d) { g.onvifConfig("CAM1", "1", "8000", "0", statusOk(d)); },
       "v1/onvif-config",
       {{"enable", "1"}, {"port", "8000"}, {"verify", "0"}}},
      {"local account",
       [&](Done d) { g.localAccountConfig("CAM1", "admin", "pw-as-given", statusOk(d)); },
       "v1/local-account-config",
       {{"deviceId", "CAM1"}, {"username", "admin"}, {"password", "pw-as-given"}, {"_encode", "base64"}}},
      // Lighting, detection, power, network, feeding.
      {"lighting frequency",
       [&](Done d) { g.lightingFreqConfig("CAM1", 50, recordOk(d)); },
       "v1/lighting-freq-config",
       {{"freqValue", 50}}},
      {"snapshot re-authorisation",
       [&](Done d) {
         g.snapshotResourceReauth("CAM1", "https://snap/a.jpg", "snapshot", "oss", recordOk(d));
       },
       "v1/resource-reauth",
       {{"did", "CAM1"},
        {"url", "https://snap/a.jpg"},
        {"resourceType", "snapshot"},
        {"storageMode", "oss"}}},
      {"sub-device pairing", [&](Done d) { g.subsetPairingMode("CAM1", statusOk(d)); }, "v1/sub-pairing-mode",
       OrderedJson::object()},
      {"action detection",
       [&](Done d) {
         g.actionDetectConfig("CAM1", {{"enable", true}, {"clipLength", 15}}, recordOk(d));
       },
       "v1/action-detect-config",
       {{"enable", true}, {"clipLength", 15}}},
      {"indicator light",
       [&](Done d) { g.indicatorLightConfig("CAM1", "0", recordOk(d)); },
       "v1/indicator-light-config",
       {{"enable", "0"}}},
      {"hibernation",
       [&](Done d) { g.hibernateConfig("CAM1", "1", recordOk(d)); },
       "v1/hibernate-config",
       {{"enable", "1"}}},
      {"wlan change",
       [&](Done d) { g.wlanOlineSet("CAM1", "home", "wifi-pw", recordOk(d)); },
       "v1/wlan-online-set",
       {{"ssid", "home"}, {"password", "wifi-pw"}}},
      {"wlan result",
       [&](Done d) { g.wlanOnlineResult("CAM1", "home", recordOk(d)); },
       "v1/wlan-online-result",
       {{"ssid", "home"}}},
      {"pelco",
       [&](Done d) { g.pelcoConfig("CAM1", "pelco-d", "9600", recordOk(d)); },
       "v1/pelco-config",
       {{"protocol", "pelco-d"}, {"baudRate", "9600"}}},
      {"white light",
       [&](Done d) { g.whiteLightConfig("CAM1", 2, recordOk(d)); },
       "v1/white-light-config",
       {{"lightMode", 2}}},
      {"siren on",
       [&](Done d) { g.sirenControl("CAM1", true, recordOk(d)); },
       "v1/siren-control",
       {{"toggle", "on"}}},
      {"siren off",
       [&](Done d) { g.sirenControl("CAM1", false, recordOk(d)); },
       "v1/siren-control",
       {{"toggle", "off"}}},
      {"automatic siren without a settings record",
       [&](Done d) { g.sirenAutoControl("BAT4", "1", recordOk(d)); },
       "v1/siren-config",
       {{"toggle", "off"}},
       "BAT4"},
      {"feeding timers",
       [&](Done d) { g.FeedTimingConfig("CAM1", {timer}, recordOk(d)); },
       "v1/feed-timing-config",
       {{"timings", OrderedJson::array({{{"no", "1"}, {"feedQuantity", "3"}}})}}},
      {"feeding timers, none",
       [&](Done d) { g.FeedTimingConfig("CAM1", {}, recordOk(d)); },
       "v1/feed-timing-config",
       {{"timings", OrderedJson::array()}}},
      {"manual feeding",
       [&](Done d) { g.FeedManuallyCtrl("CAM1", "2", recordOk(d)); },
       "v1/feed-manual-ctrl",
       {{"feedQuantity", "2"}}},
      {"floodlight on",
       [&](Done d) { g.floodlightControl("CAM1", true, "70", recordOk(d)); },
       "v1/floodlight-control",
       {{"toggle", "on"}, {"brightness", "70"}}},
      {"floodlight off",
       [&](Done d) { g.floodlightControl("CAM1", false, "70", recordOk(d)); },
       "v1/floodlight-control",
       {{"toggle", "off"}, {"brightness", "70"}}},
      {"rtsp",
       [&](Done d) { g.rtspConfig("CAM1", "1", "554", "0", recordOk(d)); },
       "v1/rtsp-config",
       {{"enable", "1"}, {"port", "554"}, {"verify", "0"}}},
      {"pir",
       [&](Done d) { g.pirConfig("CAM1", "high", 10, 5, recordOk(d)); },
       "v1/pir-config",
       {{"lingerDuration", 10}, {"detectionRange", 5}, {"level", "high"}}},
      {"detection areas",
       [&](Done d) {
         // Areas are sent verbatim, including the malformed "x".
         g.detectionsConfig("CAM1", 3, "0", std::vector<std::string>{"0,0,5000,5000", "x"}, recordOk(d));
       },
       "v1/detections-config",
       {{"susceptiveness", 3}, {"fullViewport", "0"}, {"areas", list({"0,0,5000,5000", "x"})}}},
      {"detection without areas",
       [&](Done d) { g.detectionsConfig("CAM1", 1, "1", std::nullopt, recordOk(d)); },
       "v1/detections-config",
       {{"susceptiveness", 1}, {"fullViewport", "1"}}},
      {"floodlight config",
       [&](Done d) {
         g.floodlightConfig("CAM1", "on", "40", trigger, std::vector<camera::TimePolicy>{window},
                            recordOk(d));
       },
       "v1/floodlight-config",
       {{"toggle", "on"},
        {"brightness", "40"},
        {"autoPolicy", {{"enable", "1"}, {"lightingDur", "30"}, {"triggersOn", list({"action-detect"})}}},
        {"timePolicies", OrderedJson::array({{{"no", "2"},
                                              {"enable", "0"},
                                              {"startTime", "180000"},
                                              {"endTime", "235959"},
                                              {"toggle", "on"},
                                              {"weekDays", list({"6", "7"})}}})}}},
      {"floodlight config, bare",
       [&](Done d) { g.floodlightConfig("CAM1", "off", "10", std::nullopt, std::nullopt, recordOk(d)); },
       "v1/floodlight-config",
       {{"toggle", "off"}, {"brightness", "10"}}},
      {"floodlight config, no windows",
       [&](Done d) {
         // An empty window list still sends timePolicies as an empty array; passing nullopt omits
         // it.
         g.floodlightConfig("CAM1", "off", "10", std::nullopt, std::vector<camera::TimePolicy>{},
                            recordOk(d));
       },
       "v1/floodlight-config",
       {{"toggle", "off"}, {"brightness", "10"}, {"timePolicies", OrderedJson::array()}}},
      {"private region",
       [&](Done d) { g.privateRegionConfig("CAM1", "1", std::vector<std::string>{"1,2,3,4"}, recordOk(d)); },
       "v1/private-region-config",
       {{"enable", "1"}, {"areas", list({"1,2,3,4"})}}},
      {"private region, empty areas",
       [&](Done d) { g.privateRegionConfig("CAM1", "1", std::vector<std::string>{}, recordOk(d)); },
       "v1/private-region-config",
       {{"enable", "1"}, {"areas", OrderedJson::array()}}},
      {"private region without areas",
       [&](Done d) { g.privateRegionConfig("CAM1", "0", std::nullopt, recordOk(d)); },
       "v1/private-region-config",
       {{"enable", "0"}}},
      {"automatic hibernation, no policies",
       [&](Done d) { g.autoHibernateConfig("CAM1", "1", std::nullopt, recordOk(d)); },
       "v1/auto-hibernate-config",
       {{"enable", "1"}, {"timePolicies", defaultHibernation}}},
      {"automatic hibernation, five policies",
       [&](Done d) { g.autoHibernateConfig("CAM1", "1", fivePolicies, recordOk(d)); },
       "v1/auto-hibernate-config",
       {{"enable", "1"},
        {"timePolicies", OrderedJson::array({
                             {{"no", "1"},
                              {"enable", "1"},
                              {"startTime", "010000"},
                              {"endTime", "020000"},
                              {"weekDays", list({"2"})}},
                             {{"no", "2"},
                              {"enable", "0"},
                              {"startTime", "030000"},
                              {"endTime", "040000"},
                              {"weekDays", list({"3"})}},
                             {{"no", "3"},
                              {"enable", "1"},
                              {"startTime", "050000"},
                              {"endTime", "060000"},
                              {"weekDays", OrderedJson::array()}},
                         })}}},
      // Fewer than three policies: the missing windows are the defaults.
      {"automatic hibernation, one policy without times",
       [&](Done d) {
         // A policy without times is sent with the whole day and all seven week days. Missing
         // windows 2 and 3 are filled from the defaults.
         g.autoHibernateConfig(
             "CAM1", "0", std::vector<camera::Policy>{policy(true, std::nullopt, std::nullopt, std::nullopt)},
             recordOk(d));
       },
       "v1/auto-hibernate-config",
       {{"enable", "0"},
        {"timePolicies", OrderedJson::array({
                             {{"no", "1"},
                              {"enable", "1"},
                              {"startTime", "000000"},
                              {"endTime", "235959"},
                              {"weekDays", list({"1", "2", "3", "4", "5", "6", "7"})}},
                             defaultHibernation[1],
                             defaultHibernation[2],
                         })}}},
  };
  for (const auto& c : cases) {
    // Clears the requests left by the previous case so that sentData finds exactly one.
    world_.cloud->clearRequests();
    world_.cloud->route("/api/" + c.path, [](const simcloud::Recorded&) {
      return simcloud::Reply::json({{"ok", 1}});
    });
    await(c.call);
    EXPECT_EQ(sentData(c.path, c.metaDeviceId, c.name), c.data) << c.name;
  }
  std::string problem;
  // allSigned checks every recorded request's signature and fills problem when one fails.
  EXPECT_TRUE(world_.cloud->allSigned(&problem)) << problem;
}

// Each key of gateway_replies.json is a path whose value is routed back as an ok reply.
TEST_F(GatewayOperations, RepliesDecodeIntoTheirRecords) {
  const auto replies = testing::fixtureJson("gateway_replies.json");
  for (const auto& item : replies.items())
    world_.cloud->route("/api/" + item.key(), [result = item.value()](const simcloud::Recorded&) {
      return simcloud::Reply::ok(result);
    });
  auto& g = gateway_;
  struct Case {
    std::string name;
    std::function<void(Done)> call;
  };
  // Each call checks its record, present with what the fixture holds.
  auto expecting = [](Done done, auto check) {
    // The check runs only on a present record, and done() always runs so the wait ends.
    return [done, check](auto record, std::optional<cloud::ErrorModel> error) {
      EXPECT_FALSE(error);
      EXPECT_TRUE(record);
      if (record) check(*record);
      done();
    };
  };
  const std::vector<Case> cases{
      {"upload token",
       [&](Done d) {
         g.getUploadToken("CAM1", "snapshot", expecting(d, [](const RscUploadTokenModel& r) {
                            EXPECT_EQ(r.resourceId, "res-7");
                            EXPECT_EQ(r.uploadUrl, "https://upload.example.test/put");
                            EXPECT_EQ(r.uploadToken, "grant-1");
                            EXPECT_EQ(r.viewAngle, "2");
                            EXPECT_FALSE(r.uploadTokenExpire);  // absent, not zero
                          }));
       }},
      {"time zone",
       [&](Done d) {
         g.setTimezone("CAM1", "Europe/Oslo", "60", "1", std::nullopt,
                       expecting(d, [](const TimeConfigModel& r) {
                         EXPECT_EQ(r.value, "done");
                         ASSERT_TRUE(r.data);
                         EXPECT_EQ(r.data->tzName, "Europe/Oslo");
                         EXPECT_EQ(r.data->tzValue, "60");
                         EXPECT_EQ(r.data->autoAdjust, "1");
                       }));
       }},
      {"firmware without success",
       [&](Done d) {
         // The fixture reply has no success field, so it stays empty.
         g.firmwareUpgrade("CAM1", "2.1.0",
                           expecting(d, [](const FwVersionUpgradeModel& r) { EXPECT_FALSE(r.success); }));
       }},
      {"lighting frequency without value",
       [&](Done d) {
         g.lightingFreqConfig("CAM1", 60,
                              expecting(d, [](const LightingFreqModel& r) { EXPECT_FALSE(r.value); }));
       }},
      {"snapshot re-authorisation",
       [&](Done d) {
         g.snapshotResourceReauth("CAM1", "https://snap/a.jpg", "snapshot", "oss",
                                  expecting(d, [](const SnapshotUrlReauthModel& r) {
                                    EXPECT_EQ(r.url, "https://snap.example.test/a.jpg?exp=2");
                                    EXPECT_EQ(r.did, "CAM1");
                                    EXPECT_EQ(r.resourceType, "snapshot");
                                  }));
       }},
      {"action detection",
       [&](Done d) {
         g.actionDetectConfig("CAM1", OrderedJson::object(),
                              expecting(d, [](const ActionDetectModel& r) { EXPECT_TRUE(r.value); }));
       }},
      {"wlan result",
       [&](Done d) {
         g.wlanOnlineResult("CAM1", "home", expecting(d, [](const WlanOnlineResultModel& r) {
                              EXPECT_EQ(r.ssid, "home");
                              // The fixture's result code reads as OtherError.
                              EXPECT_EQ(r.onlineSetResult(), OnlineSetResult::OtherError);
                              EXPECT_EQ(r.notifyTs, "1700000005");
                            }));
       }},
      {"indicator light",
       [&](Done d) {
         g.indicatorLightConfig(
             "CAM1", "1", expecting(d, [](const cloud::SuccessResultModel& r) { EXPECT_TRUE(r.value); }));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    await(c.call);
  }
}

// Codes 1, 2 and 3 map to their cases, and the text "1" counts like the number. 4 and a missing
// result read as NotDefine, while 9 reads as OtherError.
TEST(WlanOnlineResult, CodesReadAsTheirCases) {
  struct Case {
    cloud::Json result;
    OnlineSetResult expected;
  };
  const std::vector<Case> cases{
      {cloud::Json{{"result", 1}}, OnlineSetResult::Success},
      {cloud::Json{{"result", 2}}, OnlineSetResult::ErrorPassword},
      {cloud::Json{{"result", 3}}, OnlineSetResult::NoneSsid},
      {cloud::Json{{"result", 9}}, OnlineSetResult::OtherError},
      {cloud::Json{{"result", 4}}, OnlineSetResult::NotDefine},
      {cloud::Json{{"result", "1"}}, OnlineSetResult::Success},
      {cloud::Json::object(), OnlineSetResult::NotDefine},
  };
  for (const auto& c : cases) {
    auto record = cloud::recordFromJson<WlanOnlineResultModel>(c.result);
    ASSERT_TRUE(record) << c.result.dump();
    EXPECT_EQ(record->onlineSetResult(), c.expected) << c.result.dump();
  }
}

// Caches a camera for CAM1 whose siren auto policy has enable "0", and keeps the pointer in held_.
// NOSUMMARY has the same camera but no summary.
class AutomaticSiren : public GatewayOperations {
 protected:
  void SetUp() override {
    GatewayOperations::SetUp();
    const cloud::Json camera{
        {"sirenConfig",
         {{"toggle", "on"},
          {"autoPolicy",
           {{"enable", "0"}, {"lightingDur", "30"}, {"triggersOn", {"action-detect", "pir"}}}}}}};
    held_ = camera::cameraModelFromJson(camera);
    devices_.cameraInfomation("CAM1")->setCamera(held_);
    // A camera whose summary has not arrived.
    devices_.cameraInfomation("NOSUMMARY")->setCamera(camera::cameraModelFromJson(camera));
  }
  // Gives "none" when the camera, its siren setting or its auto policy is missing.
  std::string cachedEnable(const std::string& id) {
    auto camera = devices_.cameraInfo(id);
    return camera && camera->sirenConfig && camera->sirenConfig->autoPolicy
               ? camera->sirenConfig->autoPolicy->enable
               : "none";
  }
  // Starts the automatic siren for the id, waits for the reply and returns its error, if any.
  std::optional<cloud::ErrorModel> run(const std::string& id) {
    std::optional<cloud::ErrorModel> outcome;
    await([&](Done done) {
      gateway_.sirenAutoControl(id, "1", [&, done](auto, std::optional<cloud::ErrorModel> error) {
        outcome = error;
        done();
      });
    });
    return outcome;
  }
  std::shared_ptr<const camera::CameraModel> held_;
};

// The body is the cached siren setting with only enable replaced by "1". Once accepted, the cache
// shows "1" while held_ still shows "0", so a new record replaced the cached one instead of
// changing it.
TEST_F(AutomaticSiren, SendsTheCachedSettingAndKeepsTheChangeOnceAccepted) {
  world_.cloud->route("/api/v1/siren-config", [](const simcloud::Recorded&) {
    return simcloud::Reply::ok({{"value", true}});
  });
  EXPECT_FALSE(run("CAM1"));
  EXPECT_EQ(sentData("v1/siren-config", "CAM1", "siren"),
            (OrderedJson{
                {"toggle", "on"},
                {"autoPolicy",
                 {{"enable", "1"}, {"lightingDur", "30"}, {"triggersOn", list({"action-detect", "pir"})}}}}));
  EXPECT_EQ(cachedEnable("CAM1"), "1");
  // A reader keeps the record it took.
  EXPECT_EQ(held_->sirenConfig->autoPolicy->enable, "0");
}

// A 500 reply leaves the same record cached, with enable still "0".
TEST_F(AutomaticSiren, FailuresLeaveTheCachedRecordAsItWas) {
  world_.cloud->route("/api/v1/siren-config",
                      [](const simcloud::Recorded&) { return simcloud::Reply::error(500, "busy"); });
  auto error = run("CAM1");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->eCode, 500);
  EXPECT_EQ(devices_.cameraInfo("CAM1"), held_);
  EXPECT_EQ(cachedEnable("CAM1"), "0");

  // No gateway address: fails before sending, the cache untouched.
  const auto before = devices_.cameraInfo("NOSUMMARY");
  // Without a summary the call fails locally with "camera info error". Only the CAM1 attempt
  // reached the cloud, so the count stays at 1.
  error = run("NOSUMMARY");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->eMessage, "camera info error");
  EXPECT_EQ(devices_.cameraInfo("NOSUMMARY"), before);
  EXPECT_EQ(cachedEnable("NOSUMMARY"), "0");
  EXPECT_EQ(world_.cloud->countTo("/api/v1/siren-config"), 1u);
}

// Sends a Wi-Fi password that succeeds and an account password that fails, while capturing
// standard output as the log.
TEST_F(GatewayOperations, PasswordsGoOutAsGivenButNeverIntoTheLog) {
  world_.cloud->route("/api/v1/wlan-online-set", [](const simcloud::Recorded&) {
    return simcloud::Reply::ok({{"value", true}});
  });
  world_.cloud->route("/api/v1/local-account-config",
                      [](const simcloud::Recorded&) { return simcloud::Reply::error(500, "busy"); });
  norvale::test::StdoutCapture capture;
  await([&](Done done) { gateway_.wlanOlineSet("CAM1", "home", "wifi-Secret-1", recordOk(done)); });
  await([&](Done done) {
    // The completion only expects an error, because the route answers 500.
    gateway_.localAccountConfig("CAM1", "admin", "bG5gVQbqR0PmtxK7", [done](auto error) {
      EXPECT_TRUE(error);
      done();
    });
  });
  // finish ends the capture and returns what was written.
  const std::string log = capture.finish();
  // Both exchanges were logged, success and failure alike, without the passwords.
  EXPECT_NE(log.find("v1/wlan-online-set"), std::string::npos) << log;
  EXPECT_NE(log.find("v1/local-account-config"), std::string::npos) << log;
  EXPECT_NE(log.find("admin"), std::string::npos) << log;
  EXPECT_EQ(log.find("wifi-Secret-1"), std::string::npos) << log;
  EXPECT_EQ(log.find("bG5gVQbqR0PmtxK7"), std::string::npos) << log;
  // The wire carries them unchanged: cameras read them so.
  EXPECT_EQ(sentData("v1/wlan-online-set", "CAM1", "wlan")["password"], "wifi-Secret-1");
  EXPECT_EQ(sentData("v1/local-account-config", "CAM1", "account")["password"], "bG5gVQbqR0PmtxK7");
}

}  // namespace
}  // namespace norvale::devices
