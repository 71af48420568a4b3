// Streams, qualities, network, access, power and feeding records.
#include <gtest/gtest.h>

#include "camera/access_records.h"
#include "camera/feed_records.h"
#include "camera/network_records.h"
#include "camera/power_records.h"
#include "camera/quality_model.h"
#include "camera/stream_records.h"
#include "camera_test_support.h"

namespace norvale::camera {
namespace {

// A failed parse yields R{}, so a record missing a key shows its default.
template <class R>
R read(const char* text) {
  return cloud::recordFromText<R>(text).value_or(R{});
}

TEST(LiveSecToken, ReadsTheServiceSpellingOnly) {
  const auto t = read<LiveSecToken>(
      R"({"reqType": "3", "reqServer": "127.0.0.1:3478", "stream": {"localUrl": "rtsp://127.0.0.1/a"},
          "encryptMode": "aes"})");
  EXPECT_EQ(t.reqServer, "127.0.0.1:3478");
  ASSERT_TRUE(t.stream);
  EXPECT_EQ(t.stream->localUrl, "rtsp://127.0.0.1/a");
  // Only the key "encrytMode" fills this field, so "encryptMode" above is ignored.
  EXPECT_FALSE(t.encrytMode);
  EXPECT_EQ(read<LiveSecToken>(R"({"encrytMode": "aes"})").encrytMode, "aes");
  // stream stays absent when its key is missing.
  EXPECT_FALSE(read<LiveSecToken>(R"({"reqType": "1"})").stream);
}

// Only the string "1" or the number 1 enables UPnP; "true", " 1", "0" and a missing key do not.
TEST(LivePolicy, UpnpOnlyForOne) {
  for (const char* body : {R"({"upnp": "0"})", R"({"upnp": "true"})", R"({"upnp": " 1"})", "{}"})
    EXPECT_FALSE(read<LivePolicy>(body).supportsUpnp()) << body;
  EXPECT_TRUE(read<LivePolicy>(R"({"upnp": "1"})").supportsUpnp());
  EXPECT_TRUE(read<LivePolicy>(R"({"upnp": 1})").supportsUpnp());
}

TEST(QualityModel, ChannelNames) {
  const std::vector<std::tuple<std::string, std::string, std::string>> cases{
      {"SD", "play_quality_sd", "ch1"}, {"HD", "play_quality_hd", "ch0"}, {"FHD", "play_quality_fhd", "ch0"},
      {"sd", "play_quality_sd", "ch1"}, {"", "play_quality_sd", "ch0"},   {"4K", "play_quality_sd", "ch0"},
  };
  // Each row gives a label, the key of its localised name and its channel. Unknown or empty labels
  // fall back to the SD name but to channel ch0.
  for (const auto& [label, name, channel] : cases) {
    const QualityModel q(label, "1");
    EXPECT_EQ(q.channelString(), test::L(name)) << label;
    // Only exactly "SD" is channel 1; the lower-case label reads as SD above but not here.
    EXPECT_EQ(q.chNum(), label == "sd" ? "ch0" : channel) << label;
  }
}

TEST(NetworkRecords, FieldsHaveNoDefaults) {
  // Only the given keys are filled; localIp and wifiSignal stay absent with no default.
  const auto n = read<NetworkConfig>(R"({"netLinkType": "wifi", "wifiRssi": -61})");
  EXPECT_FALSE(n.localIp);
  EXPECT_FALSE(n.wifiSignal);
  EXPECT_EQ(n.wifiRssi, -61);
  // An empty tzValue is kept, distinct from a missing key.
  EXPECT_EQ(read<TimeConfig>(R"({"tzValue": ""})").tzValue, "");
  EXPECT_FALSE(read<TimeConfig>("{}").tzValue);
  // A numeric version is stored as the text "3", and the unknown key "x" is ignored.
  EXPECT_EQ(read<NewFwversionModel>(R"({"version": 3, "x": [1]})").version, "3");
}

TEST(AccessRecords, KeepTheirOwnTypes) {
  // OnvifConfig keeps its port as text, turning 8000 into "8000". RtspConfig reads port as a
  // number from either 554 or "554" and keeps enable and verify as text.
  const auto onvif = read<OnvifConfig>(R"({"port": 8000})");
  EXPECT_FALSE(onvif.enable);
  EXPECT_FALSE(onvif.verify);
  EXPECT_EQ(onvif.port, "8000");
  const auto rtsp = read<RtspConfig>(R"({"enable": "on", "port": 554, "verify": "0"})");
  EXPECT_EQ(rtsp.enable, "on");
  EXPECT_EQ(rtsp.port, 554);
  EXPECT_EQ(rtsp.verify, "0");
  EXPECT_EQ(read<RtspConfig>(R"({"port": "554"})").port, 554);
  EXPECT_EQ(read<PelcoConfig>(R"({"protocol": "pelco-p"})").protocol, "pelco-p");

  // An empty list stays present but empty, while a missing key leaves viewAngles absent, so check
  // it before using ->.
  EXPECT_TRUE(read<ViewAnglesConfig>(R"({"viewAngles": []})").viewAngles->empty());
  EXPECT_FALSE(read<ViewAnglesConfig>("{}").viewAngles);
  const auto angles = read<ViewAnglesConfig>(R"({"viewAngles": [{"viewAngle": "3", "name": "Door"}]})");
  EXPECT_EQ(angles.viewAngles->at(0).name, "Door");
  EXPECT_FALSE(angles.viewAngles->at(0).url);
}

TEST(PowerRecords, HibernationAndBattery) {
  // isOn is true only when enable is "0" or 0; "1", "", "00" and a missing key are all off.
  const std::vector<std::pair<const char*, bool>> cases{
      {R"({"enable": "0"})", true}, {R"({"enable": 0})", true},     {R"({"enable": "1"})", false},
      {R"({"enable": ""})", false}, {R"({"enable": "00"})", false}, {"{}", false},
  };
  for (const auto& [body, on] : cases) EXPECT_EQ(read<HibernateConfig>(body).isOn(), on) << body;

  const auto autoHibernate = read<AutoHibernateConfig>("{}");
  EXPECT_FALSE(autoHibernate.enable);
  EXPECT_FALSE(autoHibernate.timePolicies);
  const auto battery = read<BatteryConfig>(R"({"quantity": 80})");
  EXPECT_EQ(battery.quantity, 80);
  // quantity accepts either a number or its text, and capacity and charge stay absent.
  EXPECT_FALSE(battery.capacity || battery.charge);
  EXPECT_EQ(read<BatteryConfig>(R"({"quantity": "80"})").quantity, 80);
}

TEST(FeedRecords, CarriedAsGiven) {
  // Entries are kept as given: the empty object is still an entry, with every field absent.
  const auto timing = read<feedTimingConfig>(R"({"timings": [{"no": "1", "feedUnit": "g"}, {}]})");
  ASSERT_EQ(timing.timings->size(), 2u);
  EXPECT_EQ(timing.timings->at(0).feedUnit, "g");
  EXPECT_FALSE(timing.timings->at(0).startTime);
  EXPECT_FALSE(timing.timings->at(1).no);

  const auto logs = read<feedLogsModel>(R"({"ctime": "1", "FeedLogs": [{}]})");
  // Keys are case-sensitive, so "FeedLogs" does not fill feedLogs.
  EXPECT_FALSE(logs.feedLogs);
  EXPECT_EQ(logs.ctime, "1");
  // cloud::parse takes a whole reply and fills reply.record from its "result" object.
  const auto reply = cloud::parse<feedLogsModel>(
      Json::parse(R"({"status": "ok", "result": {"feedLogs": [{"did": "d", "performResult": "ok"}]}})"));
  ASSERT_TRUE(reply.record);
  EXPECT_EQ(reply.record->feedLogs->at(0).performResult, "ok");
}

}  // namespace
}  // namespace norvale::camera
