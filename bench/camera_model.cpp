// deps: norvale::camera
// Maps a 500-camera settings reply into camera records, against parsing the
// same reply with nlohmann-json alone.
#include "camera/camera_model.h"

#include <string>

#include <benchmark/benchmark.h>

#include "support/ratio_main.h"

namespace {

using norvale::camera::Json;

// The reply holds this many entries. BM_ParseAndMap reserves exactly this many records and treats
// any other count as a failed mapping.
constexpr int kCameras = 500;

// One camera's full settings, with every sub-record the service sends.
Json cameraInfo(int i) {
  // Ids are six digits from 100000 up, so i = 7 gives NVL-100007. The same id fills deviceId here,
  // the accessKey below, and the outer entry's deviceId in replyText.
  const std::string id = "NVL-" + std::to_string(100000 + i);
  // One weekday policy list is embedded in several sub-records below. The dumped text therefore
  // carries it once per use, and the parser and mapper meet it each time.
  const auto policies = Json::array({{{"no", "1"},
                                      {"enable", true},
                                      {"startTime", "080000"},
                                      {"endTime", "180000"},
                                      {"weekDays", {"1", "2", "3", "4", "5"}}}});
  // Values follow i so the records differ: enable alternates, onlineStatus is 1 or 2,
  // batteryCapacity runs 0 to 99 and deviceType 1 to 6. Field kinds are mixed as written (numbers
  // inside strings, plain numbers, booleans, "on"/"off", nested arrays), so mapping meets each
  // form the reply carries.
  return Json{
      {"autoHibernateConfig", {{"enable", i % 2 == 0}, {"timePolicies", policies}}},
      {"base",
       {{"whiteBalance", "auto"},
        {"freqValue", "50"},
        {"nightMode", "2"},
        {"lightMode", "1"},
        {"orientationValue", "0"},
        {"aliasName", "Camera " + std::to_string(i)},
        {"deviceId", id},
        {"deviceMode", "NV-C310"},
        {"endpoint", "gw.example.test"},
        {"fwVersion", "2.1.9"},
        {"newFwVersion", "2.1.10"},
        {"onlineModified", "1765500000000"},
        {"onlineStatus", 1 + i % 2},
        {"remoteAddr", "127.0.0.9"},
        {"tunnelSyncTime", "1765500000"},
        {"vendorCode", "ZQC"},
        {"snapshotTs", "1765500001"},
        {"snapshotUrl", "http://127.0.0.1/snap.jpg"},
        {"accessKey", "k-" + id},
        {"batteryCapacity", i % 100},
        {"wifiSignal", i % 90},
        {"batteryCapacityTs", "1765500002"},
        {"channelId", "0"},
        {"chargeStatus", i % 2},
        {"chargeStatusTs", "1765500003"},
        {"wifiSignalTs", "1765500004"},
        {"lastPingTime", "1765500005"},
        {"masterUid", "u-42"},
        {"continent", "EU"},
        {"country", "DE"},
        {"deviceType", 1 + i % 6},
        {"prodName", "Camera Pro"}}},
      {"capability", {{"qualities", "2:SD,1:HD"}, {"ptz", true}, {"mic", true}}},
      {"streamConfig",
       {{"streams", Json::array({{{"bitRate", "2048"},
                                  {"frameRate", "15"},
                                  {"localUrl", "rtsp://127.0.0.1/0"},
                                  {"no", "0"},
                                  {"quality", "1"},
                                  {"resHeight", "1080"},
                                  {"resWidth", "1920"}},
                                 {{"bitRate", "512"}, {"no", "1"}, {"quality", "2"}}})}}},
      {"livePolicy", {{"p2p", "1"}, {"relay", "1"}, {"rtmp", "0"}, {"upnp", "1"}}},
      {"localAccountConfig", {{"username", "admin"}, {"password", "pw"}}},
      {"networkConfig",
       {{"ethMac", "00:11:22:33:44:55"},
        {"localDirectProbeUrl", "http://127.0.0.1:8080/probe"},
        {"localIp", "127.0.0.1"},
        {"localIpMask", "255.0.0.0"},
        {"wanIp", "127.0.0.9"},
        {"wlanMac", "66:77:88:99:aa:bb"},
        {"ssid", "home"},
        {"netLinkType", "wifi"},
        {"wifiSignal", 80},
        {"wifiRssi", -45}}},
      {"viewAnglesConfig", {{"viewAngles", Json::array({{{"viewAngle", "1"}, {"name", "Gate"}}})}}},
      {"localStorConfig",
       {{"enable", true},
        {"storageType", "tf"},
        {"writeMode", "1"},
        {"policies", policies},
        {"playUrlRoot", "http://127.0.0.1/tf"},
        {"remoteTFUrl", "http://127.0.0.2/tf"}}},
      {"moveMonitorConfig", {{"enable", true}, {"susceptiveness", 3}, {"policies", policies}}},
      {"soundMonitorConfig", {{"enable", false}, {"susceptiveness", 1}}},
      {"cloudStorConfig", {{"enable", true}, {"quality", "1"}, {"policies", policies}}},
      {"cloudStorPlan",
       {{"sku", "cloud-30d"},
        {"level", "2"},
        {"validTsStart", "1700000000000"},
        {"validTsEnd", "4102444800000"},
        {"keepDays", "30"},
        {"alarmVideo", true},
        {"fullDay", false}}},
      {"audioConfig", {{"micEnable", "1"}, {"speakerVolume", "70"}}},
      {"pictureConfig",
       {{"brightness", "50"}, {"contrast", "51"}, {"saturation", "52"}, {"sharpness", "53"}}},
      {"timeConfig", {{"tzName", "Europe/Berlin"}, {"tzValue", "60"}, {"dst", "1"}}},
      {"tfcardConfig", {{"status", "2"}, {"capacityBytes", "32000000000"}, {"freespaceBytes", "1000000"}}},
      {"indicatorLightConfig", {{"enable", false}}},
      {"onvifConfig", {{"enable", true}, {"port", "8000"}, {"verify", true}}},
      {"newFwversion", {{"version", "2.1.10"}, {"priority", "1"}, {"downloadUrl", "http://127.0.0.1/fw"}}},
      {"actionDetectConfig",
       {{"clipLength", 20}, {"enable", true}, {"susceptiveness", 0.5}, {"policies", policies}}},
      {"lightingFreqConfig", {{"freqValue", 60}}},
      {"hibernateConfig", {{"enable", "0"}}},
      {"pelcoConfig", {{"baudRate", "9600"}, {"protocol", "pelco-d"}}},
      {"detectionsConfig", {{"share", {{"name", "zone"}, {"fullViewport", false}, {"areas", {"1,2,3,4"}}}}}},
      {"rtspConfig", {{"enable", "on"}, {"port", 554}, {"verify", "off"}}},
      {"batteryConfig", {{"capacity", 5200}, {"charge", 1}, {"quantity", 64}}},
      {"pirConfig", {{"lingerDuration", 30}, {"detectionRange", 3}, {"level", "High"}}},
      {"floodlightConfig",
       {{"toggle", "on"},
        {"switch", "on"},
        {"brightness", "80"},
        {"autoPolicy", {{"enable", "1"}, {"lightingDur", "30"}, {"triggersOn", {"action-detect"}}}},
        {"timePolicies", Json::array({{{"no", "1"}, {"startTime", "190000"}, {"weekDays", {"6", "7"}}}})}}},
      {"sirenConfig", {{"toggle", "on"}, {"autoPolicy", {{"enable", "1"}}}}},
      {"protectionPlan", {{"sku", "prot-1"}, {"validTsEnd", "1000"}, {"localStorFullDay", true}}},
      {"feedTimingConfig",
       {{"timings", Json::array({{{"no", "1"}, {"feedQuantity", "2"}, {"feedUnit", "cup"}}})}}},
      {"privateRegionConfig", {{"enable", true}, {"areas", {"0,0,5000,5000"}}}},
  };
}

// Built on the first call only, through a static initialised by a lambda. Both benchmarks call it
// before their timed loop, so building the reply is never measured and both parse identical bytes.
const std::string& replyText() {
  static const std::string text = [] {
    Json result = Json::array();
    for (int i = 0; i < kCameras; ++i)
      result.push_back({{"deviceId", "NVL-" + std::to_string(100000 + i)}, {"info", cameraInfo(i)}});
    // The entries are wrapped in a status/result envelope. dump() with no indent gives compact
    // text, which is the size the byte counters report.
    return Json{{"status", "ok"}, {"result", result}}.dump();
  }();
  return text;
}

// Baseline: parsing alone, with no mapping.
void BM_ParseOnly(benchmark::State& state) {
  const std::string& text = replyText();
  for (auto _ : state) {
    // The tree is built and then destroyed inside each iteration, so freeing it is timed as well.
    // DoNotOptimize keeps the parse from being discarded.
    Json j = Json::parse(text);
    benchmark::DoNotOptimize(j);
  }
  // Bytes are counted as iterations times the reply length in both benchmarks, so their
  // throughputs compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The same parse, then each entry's info object mapped into a shared camera record.
void BM_ParseAndMap(benchmark::State& state) {
  const std::string& text = replyText();
  for (auto _ : state) {
    const Json j = Json::parse(text);
    std::vector<std::shared_ptr<const norvale::camera::CameraModel>> cameras;
    // Reserving up front keeps vector growth out of the measured mapping cost.
    cameras.reserve(kCameras);
    for (const auto& entry : j["result"])
      cameras.push_back(norvale::camera::cameraModelFromJson(entry["info"]));
    // Only the count, the last record and its base part are checked. This is enough to catch a
    // mapping that stopped early or returned empty records without adding a per-record cost.
    if (cameras.size() != kCameras || !cameras.back() || !cameras.back()->base)
      state.SkipWithError("not mapped");
    // Keeps the mapped records from being optimised away before they are destroyed at the end of
    // the iteration.
    benchmark::DoNotOptimize(cameras);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// Reported in milliseconds, since one parse of the whole reply is far above microsecond scale.
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAndMap)->Unit(benchmark::kMillisecond);

}  // namespace

// BM_ParseAndMap is set against BM_ParseOnly, so the mapping's cost shows relative to parsing the
// same text.
NORVALE_BENCH_RATIOS({{"BM_ParseAndMap", "BM_ParseOnly"}});
