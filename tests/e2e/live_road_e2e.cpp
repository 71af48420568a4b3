// The road from sign-in to a recorded live stream and back after a camera
// went away, with every piece real: the simulated cloud signs the user in and
// serves an account of a plain camera, a battery camera that sleeps until the
// cloud wakes it, and a base station with a battery camera behind it; the
// device layer fetches that list and answers the connection manager's
// questions; the manager and the player bridge dial three camera processes
// through the rendezvous and relay servers; the player pipeline writes an MP4
// that ffprobe reads.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <numbers>
#include <sstream>

#include <gtest/gtest.h>
#include <signal.h>

#include "../media/pipeline_support.h"
#include "../p2p/meeting_support.h"
#include "../session/connection/connection_fakes.h"
#include "account/camera_status_manager.h"
#include "account/login.h"
#include "account/uac_net_manager.h"
#include "cloud/cloud_operations.h"
#include "cloud/startup_manager.h"
#include "devices/device_list_fetcher.h"
#include "devices/device_net_manager.h"
#include "devices/devices_manager.h"
#include "devices/play_view_data_manager.h"
#include "devices/play_view_queries.h"
#include "e2e/device_process.h"
#include "e2e/e2e_client.h"
#include "foundation/app_variable.h"
#include "media/pipeline/yf_handle_av_data.h"
#include "platform/clock.h"
#include "relay/relay_server.h"
#include "session/app/se_session_transport.h"
#include "session/connection/c_plus_plus_to_swift.h"
#include "session/connection/kr_connection_manager.h"
#include "session/connection/yf_management.h"
#include "session/wire/device_wire.h"
#include "simcamera/camera_media.h"
#include "simcloud/account_routes.h"
#include "simcloud/cert_forge.h"
#include "simcloud/sim_cloud.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/tone.h"

namespace norvale::p2p::test {
namespace {

using namespace std::chrono_literals;
using session::CameraConnectionModel;
using session::KRConnectionManager;

constexpr char kAccount[] = "road@example.test";
constexpr char kPassword[] = "long road home";
constexpr char kPlain[] = "ABC-100001-DEFGH";    // type 1
constexpr char kBattery[] = "ABC-100002-DEFGH";  // type 4, woken through the cloud
constexpr char kGateway[] = "ABC-100003-DEFGH";  // type 8
constexpr char kSub[] = "ABC-100004-DEFGH";      // type 3, behind the gateway
constexpr char kWakeUpPath[] = "/api/g0/v1/wakeup";
constexpr int kTalkBuffers = 6;

std::string keyOf(const std::string& id) { return "key-" + id.substr(4, 6); }

// Camera frames 5 ms apart in real time: ten seconds of device time take
// well under one. Each camera has a LAN search port of its own, as one
// address cannot answer for three devices.
class CameraProcess : public norvale::test::ChildProcess {
 public:
  bool Start(const std::string& id, const std::string& servers, uint16_t server_port, uint16_t lan_port,
             bool asleep) {
    auto args = e2e::simCameraArguments(id, servers, "30", keyOf(id));
    args.insert(args.end(), {"--interval", "5"});
    if (asleep) args.push_back("--asleep");
    return ChildProcess::Start(args, e2e::loopbackP2PEnvironment(server_port, lan_port));
  }
};

// A tone as microphone input, kTalkBuffers buffers, then nothing.
class ToneMicrophone : public media::CaptureDevice {
 public:
  explicit ToneMicrophone(std::atomic<int>& reads) : reads_(reads) {}
  bool open(int) override { return true; }
  bool start() override { return true; }
  void stop() override {}
  bool read(uint8_t* out, uint32_t length) override {
    if (reads_ >= kTalkBuffers) return false;
    auto* samples = reinterpret_cast<int16_t*>(out);
    for (uint32_t i = 0; i < length / 2; ++i)
      samples[i] = static_cast<int16_t>(8000 * std::sin(2 * std::numbers::pi * 440.0 * i / 8000));
    ++reads_;
    return true;
  }

 private:
  std::atomic<int>& reads_;
};

// The device layer's facts as the manager asks them, with a tally of the
// wake-ups asked at the moment they are asked (the cloud sees them a little
// later).
class TalliedFacts : public session::CameraFacts {
 public:
  explicit TalliedFacts(std::shared_ptr<session::CPlusPlusToSwift> facts) : facts_(std::move(facts)) {}
  int cameraType(const std::string& id) override { return facts_->cameraType(id); }
  bool isSupportPrivateStream(const std::string& id) override { return facts_->isSupportPrivateStream(id); }
  Text accessKey(const std::string& id) override { return facts_->accessKey(id); }
  std::string batteryParentId(const std::string& id) override { return facts_->batteryParentId(id); }
  Text p2pServerUrl(const std::string& id) override { return facts_->p2pServerUrl(id); }
  std::int64_t onlineCode(const std::string& id) override { return facts_->onlineCode(id); }
  std::vector<std::string> gatewaySubDevices(const std::string& id) override {
    return facts_->gatewaySubDevices(id);
  }
  std::vector<std::string> devicesArray() override { return facts_->devicesArray(); }
  bool isShareDevice(const std::string& id) override { return facts_->isShareDevice(id); }
  bool isShareValid(const std::string& id) override { return facts_->isShareValid(id); }
  void batterySingleWakeUp(const std::string& id, std::function<void(std::string)> complete) override {
    ++wakeUps;
    facts_->batterySingleWakeUp(id, [this, complete = std::move(complete)](std::string answer) {
      complete(std::move(answer));
      ++answered;
    });
  }
  void cameraIsInLan(const std::string& id, std::function<void(Text)> done) override {
    facts_->cameraIsInLan(id, std::move(done));
  }
  void sendP2PCommandToIPC(const std::string& id, std::function<void(Text, Text)> done) override {
    facts_->sendP2PCommandToIPC(id, std::move(done));
  }

  std::atomic<int> wakeUps{0};
  std::atomic<int> answered{0};  // wake-ups whose answer the manager has had

 private:
  std::shared_ptr<session::CPlusPlusToSwift> facts_;
};

// The 16-bit mono samples of the speaker's wave file, empty unless it is one.
std::vector<int16_t> SpeakerSamples(const std::filesystem::path& file) {
  const auto bytes = media::test::read_file(file);
  std::vector<int16_t> samples;
  bool mono16 = false;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                         bytes.begin() + static_cast<std::ptrdiff_t>(at + 4));
    const size_t size = session::wire::readU32(bytes.data() + at + 4);
    if (id == "fmt " && at + 24 <= bytes.size())
      mono16 = session::wire::readU16(bytes.data() + at + 10) == 1 &&
               session::wire::readU16(bytes.data() + at + 22) == 16;
    if (id == "data") {
      // The writer fills in the size when it closes; what is there counts.
      const size_t n = std::min(size, bytes.size() - at - 8) / 2;
      samples.resize(mono16 ? n : 0);
      std::memcpy(samples.data(), bytes.data() + at + 8, samples.size() * 2);
      break;
    }
    at += 8 + size + (size & 1);
  }
  return samples;
}

std::string Probe(const std::string& file, const std::string& what) {
  const std::string command = "ffprobe -v error " + what + " -of csv=p=0 '" + file + "' 2>&1";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char chunk[256];
    while (fgets(chunk, sizeof chunk, pipe)) out += chunk;
    pclose(pipe);
  }
  return out;
}

class LiveRoad : public MeetingTest {
 protected:
  void SetUp() override {
    MeetingTest::SetUp();
    // The speaker is a wave file of 16 kHz mono samples, so the test hears
    // what the player played.
    speaker_ = dir_.path() / "speaker.wav";
    const auto conf = dir_.path() / "alsoft.conf";
    FILE* f = std::fopen(conf.c_str(), "w");
    ASSERT_TRUE(f);
    std::fprintf(f, "[general]\nchannels = mono\nsample-type = int16\nfrequency = 16000\n[wave]\nfile = %s\n",
                 speaker_.c_str());
    std::fclose(f);
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
    ASSERT_TRUE(trio_.Start());
    ASSERT_TRUE(relay_.Start());
    tools::MeetScript script;
    script.relays = {relay_.address()};
    for (int i = 0; i < 3; ++i) trio_.server(i).set_meet_script(script);
    Configure([&](NetSettings& s) { s.server_port = trio_.port(); });
    session::setSessionTransport(std::make_shared<session::SeSessionTransport>());
    StartCloud();
  }
  void TearDown() override {
    for (auto& camera : cameras_) camera.second.Kill();
    session::setSessionTransport(nullptr);
    if (client_) cloud::NetAPI::shared().setSdcPortalUrl(savedPortal_);
    MeetingTest::TearDown();
  }

  // The cloud with the account's four devices, each summary naming the
  // rendezvous trio and the one gateway prefix that serves the settings and
  // the wake-up. The wake-up of the battery camera wakes its process.
  void StartCloud() {
    const auto caFile = dir_.path() / "ca.pem";
    auto world = e2e::startAccountCloud(ca_, caFile, kAccount, kPassword);
    cloud_ = std::move(world.cloud);
    accounts_ = std::move(world.accounts);
    const int port = world.port;
    ASSERT_GT(port, 0);
    const std::string p = ":" + std::to_string(port);
    const std::string gateway = "https://gw.cloud.test" + p + "/api/g0";

    using simcloud::Recorded;
    using simcloud::Reply;
    const nlohmann::json list{
        {"conDevices",
         {{{"deviceId", kPlain}, {"deviceType", 1}, {"aliasName", "Porch"}, {"conType", "0"}},
          {{"deviceId", kBattery}, {"deviceType", 4}, {"aliasName", "Shed"}, {"conType", "0"}},
          {{"deviceId", kGateway}, {"deviceType", 8}, {"aliasName", "Base"}, {"conType", "0"}},
          {{"deviceId", kSub}, {"deviceType", 3}, {"aliasName", "Gate"}, {"conType", "2"}}}},
        {"devGenerals",
         {{{"deviceId", kPlain}, {"deviceType", 1}},
          {{"deviceId", kBattery}, {"deviceType", 4}},
          {{"deviceId", kGateway}, {"deviceType", 8}, {"slaves", {kSub}}},
          {{"deviceId", kSub}, {"deviceType", 3}, {"master", kGateway}}}}};
    cloud_->route("/api/v3/device-list", [list](const Recorded&) { return Reply::ok(list); });
    const std::string servers = trio_.ServerString();
    cloud_->route("/api/v1/dev-config", [gateway, servers](const Recorded& r) {
      nlohmann::json devices = nlohmann::json::array();
      for (const auto& d : r.json["data"]["devices"]) {
        nlohmann::json s{{"deviceId", d.value("deviceId", "")},
                         {"gatewayUrl", gateway},
                         {"stunServers", servers},
                         {"appKeepAliveUrl", gateway}};
        if (d.value("deviceType", "") == "8") s["subDevConfigs"] = {{"3.appGatewayUrl", gateway}};
        devices.push_back(s);
      }
      return Reply::ok({{"devices", devices}});
    });
    cloud_->mount("/api/g0", "/api");
    cloud_->route("/api/g0/v1/fetch-infos", [](const Recorded& r) {
      nlohmann::json infos = nlohmann::json::array();
      for (const auto& d : r.json["data"]["devices"]) {
        const std::string id = d.value("did", "");
        infos.push_back({{"did", id},
                         {"info",
                          {{"base", {{"onlineStatus", 2}, {"accessKey", keyOf(id)}}},
                           {"capability", {{"privLiveStream", "1"}}}}}});
      }
      return Reply::ok({{"infos", infos}});
    });
    cloud_->route(kWakeUpPath, [this](const Recorded& r) {
      if (r.json["data"].value("deviceId", "") == kBattery) {
        const pid_t pid = batteryPid_.load();
        if (pid > 0) kill(pid, SIGUSR1);
      }
      return Reply::ok({{"value", true}});
    });

    client_ = std::make_unique<e2e::ClientSide>(port, caFile, dir_.path() / "defaults.json", 1'700'000'000);
    // One main queue for the cloud's replies and the manager's timers, on
    // the manual clock.
    client_->queue().setClock(clock_);
    savedPortal_ = cloud::NetAPI::shared().sdcPortalUrl();
    cloud::NetAPI::shared().setSdcPortalUrl("https://sdc-portal.cloud.test" + p + "/api");
  }

  // Runs the main queue's due work and the released dials until `done`
  // holds; a hang guard, not a timing check.
  template <class Done>
  bool Eventually(Done done, std::chrono::seconds guard = 30s) {
    const auto end = std::chrono::steady_clock::now() + guard;
    while (!done()) {
      RunDials();
      client_->queue().runUntilIdle();
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(2ms);
    }
    return true;
  }
  // Steps the manual clock, running what falls due.
  void Advance(std::chrono::milliseconds d) { client_->queue().runFor(d); }

  // Dials wait here while held; the test releases them.
  void Dial(std::function<void()> task) {
    std::lock_guard l(dialMutex_);
    dials_.push_back(std::move(task));
  }
  void RunDials() {
    std::vector<std::function<void()>> ready;
    {
      std::lock_guard l(dialMutex_);
      if (holdDials_) return;
      ready.swap(dials_);
    }
    for (auto& t : ready) t();
  }
  std::size_t HeldDials() {
    std::lock_guard l(dialMutex_);
    return dials_.size();
  }

  // The camera's address at the first server, once it logged in from an
  // address other than `old`.
  bool LoggedIn(const std::string& id, const sockaddr_in& old, sockaddr_in* now) {
    return Eventually([&] {
      return trio_.server(0).DeviceAddress(id, now) &&
             (now->sin_port != old.sin_port || now->sin_addr.s_addr != old.sin_addr.s_addr);
    });
  }
  bool KnownAtServers(const std::string& id) {
    sockaddr_in a{};
    return trio_.server(0).DeviceAddress(id, &a);
  }
  void StartCamera(const std::string& id, uint16_t lan_port, bool asleep) {
    CameraProcess& camera = cameras_[id];
    ASSERT_TRUE(camera.Start(id, "127.0.0.2,127.0.0.3,127.0.0.4", trio_.port(), lan_port, asleep));
    ASSERT_EQ(camera.LineStartingWith("ready", 20000), "ready");
    if (asleep) return;
    sockaddr_in& address = addresses_[id];
    const sockaddr_in old = address;
    ASSERT_TRUE(LoggedIn(id, old, &address)) << id;
  }

  norvale::test::TempDir dir_;
  std::filesystem::path speaker_;
  tools::ServerTrio trio_;
  tools::RelayServer relay_{"127.0.0.5"};
  std::map<std::string, CameraProcess> cameras_;
  std::map<std::string, sockaddr_in> addresses_;
  std::atomic<pid_t> batteryPid_{-1};

  simcloud::Credential ca_ = simcloud::makeAuthority("road cloud CA");
  std::unique_ptr<simcloud::SimCloud> cloud_;
  std::unique_ptr<simcloud::AccountService> accounts_;
  std::shared_ptr<platform::ManualClock> clock_ = std::make_shared<platform::ManualClock>();
  std::unique_ptr<e2e::ClientSide> client_;
  std::string savedPortal_;

  std::mutex dialMutex_;
  bool holdDials_ = false;
  std::vector<std::function<void()>> dials_;
};

TEST_F(LiveRoad, SignInFetchWakeDialPlayRecordTalkLoseAndReconnect) {
  // The battery camera sleeps; the plain camera and the base station log in.
  ASSERT_NO_FATAL_FAILURE(StartCamera(kBattery, FreeUdpPort(), true));
  batteryPid_ = cameras_[kBattery].pid();
  ASSERT_NO_FATAL_FAILURE(StartCamera(kPlain, lan_port_, false));
  ASSERT_NO_FATAL_FAILURE(StartCamera(kGateway, FreeUdpPort(), false));
  EXPECT_FALSE(KnownAtServers(kBattery)) << "an asleep battery camera cannot be reached";

  ASSERT_NO_FATAL_FAILURE(e2e::signIn(*client_, kAccount, kPassword));
  ASSERT_TRUE(account::Login::isLogin());

  // The device layer of the signed-in account and the manager over its facts,
  // wired as the core wires the shared ones: the list loads the manager's cameras.
  devices::PlayViewDataManager facade;
  devices::DevicesManager devices(facade);
  devices::DeviceNetManager gateway(devices);
  e2e::ClientSide& client = *client_;
  devices::DeviceListFetcher fetcher(devices, gateway);
  devices::PlayViewQueries queries(devices, gateway, fetcher, client.queue());
  account::CameraStatusManager resolutions{
      {[] { return std::optional<std::string>(kAccount); }, [this] { return dir_.path(); }}};
  platform::NotificationCenter center;
  cloud::StartupManager startup{"1.0", center};
  auto deviceFacts = std::make_shared<session::CPlusPlusToSwift>(
      queries, devices, resolutions, startup, AppVariable::sharedInstance(), client.queue(), nullptr);
  auto facts = std::make_shared<TalliedFacts>(deviceFacts);

  session::test::NotificationLog notes{center};
  std::atomic<int> micReads{0};
  // Declared before the manager, so on every path the sessions end before
  // what their callbacks reach goes away.
  auto view = std::make_shared<media::test::FakeView>();
  auto pipeline = std::make_unique<media::YFHandleAVData>(std::make_shared<media::test::FastClock>());
  pipeline->setDelegate(view);
  pipeline->changeAudioDecodeType(media::kAVCodecAAC);
  std::mutex m;
  std::map<std::string, int32_t> states;
  std::atomic<int> audioPackets{0};
  auto observer = std::make_shared<int>(0);
  KRConnectionManager manager(facts,
                              std::make_shared<session::YFManagement>(
                                  facts, [&] { return std::make_unique<ToneMicrophone>(micReads); }),
                              client.queue(), center,
                              [this](std::function<void()> t) { Dial(std::move(t)); });
  fetcher.setLoadCameras([&manager] { manager.loadCameras(); });
  manager.addMsgObserver(
      observer, [&](const char* id, uint32_t type, const uint8_t* msg, uint32_t size, const char*, uint32_t) {
        if (type == session::wire::E_MSG_CONN_STATUS && size >= 4) {
          const auto state = static_cast<int32_t>(session::wire::readU32(msg));
          {
            std::lock_guard l(m);
            states[id] = state;
          }
          // As the player view does: a lost session ends the stream it played.
          if (std::strcmp(id, kPlain) == 0 && state != session::wire::E_CONN_STATUS_CONNECTED &&
              state != session::wire::E_CONN_STATUS_CONNECTING)
            pipeline->streamEnded();
        } else if (type == session::wire::E_MSG_DEV_PARAM && size >= sizeof(media::tagMSG_DEV_PARAM_SET) &&
                   std::strcmp(id, kPlain) == 0) {
          media::tagMSG_DEV_PARAM_SET info;
          std::memcpy(&info, msg, sizeof info);
          pipeline->setupDeviceParamInfo(&info);
          pipeline->setupAudioPlayerWithBitRate(media::kALFormatMono16,
                                                info.a_nSampleRate ? info.a_nSampleRate : 8000);
        }
      });
  manager.addAVObserver(observer, [&](const char* id, const uint8_t* p, uint32_t n) {
    if (std::strcmp(id, kPlain) != 0) return;
    if (n >= session::wire::kHeadSize && session::wire::readU16(p + 6) == session::wire::kAVCodecAAC)
      ++audioPackets;
    pipeline->handleAVDataWithSNCode(id, p, n);
  });
  auto lastState = [&](const std::string& id) {
    std::lock_guard l(m);
    auto it = states.find(id);
    return it == states.end() ? -1 : it->second;
  };
  auto status = [&](const std::string& id) { return manager.statusForCamera(id); };
  auto notesOf = [](const std::vector<std::string>& seen, const std::string& name, const std::string& id) {
    return std::count(seen.begin(), seen.end(), name + " " + id);
  };

  // The list: every camera reported once, and the manager holds a record for each.
  std::map<std::string, int> reports;
  fetcher.fetchCamerasList([&](const std::string& stage, std::optional<cloud::ErrorModel> error) {
    EXPECT_FALSE(error) << stage << ": " << error->eMessage;
    ++reports[stage];
  });
  ASSERT_TRUE(Eventually([&] { return reports.size() >= 5; }));
  for (const char* id : {kPlain, kBattery, kGateway, kSub}) {
    EXPECT_EQ(reports[id], 1) << id;
    EXPECT_EQ(status(id), CameraConnectionModel::kIdle) << id;
  }
  EXPECT_EQ(manager.cameraList().size(), 4u);
  EXPECT_EQ(deviceFacts->batteryParentId(kSub), kGateway);
  EXPECT_EQ(deviceFacts->p2pServerUrl(kSub), trio_.ServerString()) << "the gateway's servers";

  // The plain camera, and the battery camera behind the base station, which
  // dials the base station; then the base station itself, already connected.
  manager.connectWithCameraID(kPlain);
  manager.connectWithCameraID(kSub);
  EXPECT_EQ(HeldDials(), 2u)
      << "one dial each for the plain camera and the base station, none under the sub-device's id";
  ASSERT_TRUE(Eventually([&] {
    return lastState(kPlain) == session::wire::E_CONN_STATUS_CONNECTED &&
           lastState(kGateway) == session::wire::E_CONN_STATUS_CONNECTED;
  }));
  EXPECT_EQ(lastState(kSub), -1) << "the sub-device has no session of its own";
  EXPECT_EQ(status(kSub), CameraConnectionModel::kConnected) << "by the base station's state";
  manager.connectWithCameraID(kGateway);
  EXPECT_EQ(HeldDials(), 0u);
  for (const char* id : {kPlain, kGateway, kSub})
    EXPECT_EQ(status(id), CameraConnectionModel::kConnected) << id;

  // The battery camera: its wake-up reaches the cloud, which wakes the
  // process; the dial waits while the manual clock shows the wake-ups repeat
  // once per second.
  {
    std::lock_guard l(dialMutex_);
    holdDials_ = true;
  }
  manager.batterySingleBeginConnect(kBattery);
  EXPECT_EQ(facts->wakeUps.load(), 1);
  ASSERT_TRUE(Eventually([&] { return manager.wakingCameras() == std::vector<std::string>{kBattery}; }));
  EXPECT_EQ(HeldDials(), 1u) << "dialled on the cloud's yes";
  EXPECT_EQ(cameras_[kBattery].LineStartingWith("awake", 10000), "awake");
  sockaddr_in batteryAddress{};
  ASSERT_TRUE(LoggedIn(kBattery, sockaddr_in{}, &batteryAddress));
  Advance(999ms);
  EXPECT_EQ(facts->wakeUps.load(), 1) << "no repeat before 1.0 s";
  Advance(1ms);
  EXPECT_EQ(facts->wakeUps.load(), 2);
  Advance(1000ms);
  EXPECT_EQ(facts->wakeUps.load(), 3);
  ASSERT_TRUE(Eventually([&] { return cloud_->countTo(kWakeUpPath) == 3u; }))
      << "every wake-up reached the cloud";
  {
    std::lock_guard l(dialMutex_);
    holdDials_ = false;
  }
  // A dial that misses the camera is redialled 1.0 s later, and woken again.
  ASSERT_TRUE(Eventually([&] {
    const int32_t s = lastState(kBattery);
    if (s != -1 && s != session::wire::E_CONN_STATUS_CONNECTED &&
        s != session::wire::E_CONN_STATUS_CONNECTING)
      Advance(1000ms);
    return s == session::wire::E_CONN_STATUS_CONNECTED;
  }));
  EXPECT_EQ(status(kBattery), CameraConnectionModel::kConnected);
  EXPECT_TRUE(manager.wakingCameras().empty()) << "state 10 ends the wake-up";
  const int woken = facts->wakeUps;
  Advance(3000ms);
  EXPECT_EQ(facts->wakeUps.load(), woken) << "no wake-up once connected";

  // Each camera's row was told to refresh; the sub-device's refreshes come
  // with its base station's.
  {
    const auto seen = notes.take();
    for (const char* id : {kPlain, kBattery, kGateway})
      EXPECT_GE(notesOf(seen, session::kShouldUpdateOnlineStatusKey, id), 1) << id;
    EXPECT_EQ(notesOf(seen, session::kShouldUpdateOnlineStatusKey, kSub), 0);
  }

  // Play the plain camera with audio, switch to the small size and back to the large one.
  pipeline->startPlayVideo();
  pipeline->startPlayAudio();
  manager.playPrivateStreamWithCameraID(kPlain, std::string("0"));
  manager.startAudio(kPlain);
  // The sound reaches the recording below; here it only has to arrive.
  ASSERT_TRUE(Eventually([&] { return view->count() >= 5 && audioPackets >= 3; }))
      << view->count() << " pictures, " << audioPackets << " audio packets";
  EXPECT_TRUE(Eventually([&] { return manager.modelFoeCameraID(kPlain)->isPlaying(); }));
  auto shownWidth = [&] {
    std::lock_guard l(view->mutex);
    return view->last_width;
  };
  EXPECT_EQ(shownWidth(), 320);
  for (const auto& [quality, expected] : {std::pair{"1", 160}, std::pair{"0", 320}}) {
    const int width = expected;  // a lambda may not capture a structured binding (clang 14)
    manager.changeResolution(kPlain, quality);
    EXPECT_TRUE(Eventually([&] { return shownWidth() == width; })) << "quality " << quality;
  }

  // Pan left and stop; talk until the microphone runs dry.
  EXPECT_GE(manager.connectionManager().turnPTZLeftContinueDeviceId(kPlain), 0);
  manager.cameraPtzControlEnd(kPlain);
  manager.startTalk(kPlain);
  ASSERT_TRUE(Eventually([&] { return micReads >= kTalkBuffers; }));
  manager.stopTalk(kPlain);

  // Ten seconds of device time into an MP4. The file begins at the next key
  // frame, and the picture shown is not exactly the one written: half a
  // second more keeps the file from falling short of ten by chance.
  const std::string file = (dir_.path() / "road.mp4").string();
  ASSERT_GE(pipeline->startLocalRecord(file), 0);
  ASSERT_TRUE(Eventually([&] { return pipeline->videoPosition() != 0; }));
  const uint64_t from = pipeline->videoPosition();
  ASSERT_TRUE(Eventually([&] { return pipeline->videoPosition() >= from + 10500; }));
  EXPECT_EQ(pipeline->stopLocalRecord(), 0);
  EXPECT_EQ(Probe(file, "-show_entries stream=codec_name"), "h264\naac\n");
  EXPECT_EQ(Probe(file, "-select_streams v:0 -show_entries stream=width,height"), "320,240\n");
  const double seconds = std::atof(Probe(file, "-show_entries format=duration").c_str());
  EXPECT_GE(seconds, 9.5);
  EXPECT_LE(seconds, 20.0) << "device milliseconds, not another unit";

  // What the plain camera was asked shows in its report; then its process
  // dies without a word, the session drops to state 6 and is redialled
  // 1.0 s later, while the other cameras stay connected.
  // A second recording runs when the camera is lost below.
  const std::string lost = (dir_.path() / "lost.mp4").string();
  ASSERT_GE(pipeline->startLocalRecord(lost), 0);
  {
    const uint64_t at = pipeline->videoPosition();
    ASSERT_TRUE(Eventually([&] { return pipeline->videoPosition() >= at + 2000; }));
  }
  CameraProcess& plain = cameras_[kPlain];
  kill(plain.pid(), SIGUSR2);
  EXPECT_EQ(plain.LineStartingWith("ptz ", 10000), "ptz 2 quality 0 talk " + std::to_string(kTalkBuffers));
  notes.take();
  kill(plain.pid(), SIGKILL);
  EXPECT_EQ(plain.Wait(10000), 128);
  ASSERT_TRUE(Eventually([&] { return lastState(kPlain) == session::wire::E_CONN_STATUS_DISCONNECT; }, 90s));
  EXPECT_EQ(status(kPlain), CameraConnectionModel::kDisconnected);
  EXPECT_GE(notesOf(notes.take(), session::KreconnectionKey, kPlain), 1);
  // The lost stream ended the recording: its file is finished now, before
  // any redial, and plays.
  EXPECT_FALSE(pipeline->isRecording());
  EXPECT_EQ(Probe(lost, "-show_entries stream=codec_name"), "h264\naac\n");
  EXPECT_GE(std::atof(Probe(lost, "-show_entries format=duration").c_str()), 1.0);

  ASSERT_NO_FATAL_FAILURE(StartCamera(kPlain, lan_port_, false));
  Advance(999ms);
  EXPECT_EQ(status(kPlain), CameraConnectionModel::kDisconnected) << "no redial before 1.0 s";
  Advance(1ms);
  RunDials();
  EXPECT_NE(status(kPlain), CameraConnectionModel::kDisconnected) << "redialled at 1.0 s";
  // A dial that the restarted camera misses is redialled in turn.
  ASSERT_TRUE(Eventually([&] {
    const int32_t s = lastState(kPlain);
    if (s != session::wire::E_CONN_STATUS_CONNECTED && s != session::wire::E_CONN_STATUS_CONNECTING)
      Advance(1000ms);
    return s == session::wire::E_CONN_STATUS_CONNECTED;
  })) << "redialled and back";
  EXPECT_EQ(status(kPlain), CameraConnectionModel::kConnected);
  for (const char* id : {kBattery, kGateway, kSub})
    EXPECT_EQ(status(id), CameraConnectionModel::kConnected) << id << " kept its connection";

  // The battery camera's row is opened again while it is connected: the
  // cloud is asked once, and no timer starts that no state 10 would end.
  const int asked = facts->wakeUps;
  manager.batterySingleBeginConnect(kBattery);
  ASSERT_TRUE(Eventually([&] { return facts->answered == asked + 1; }));
  EXPECT_TRUE(manager.wakingCameras().empty());
  Advance(3000ms);
  EXPECT_EQ(facts->wakeUps.load(), asked + 1) << "a connected camera is not woken every second";

  // Closed, then opened again; the user signs out before it connects. The
  // start-up's sign-out hooks reset the shared list and clean the shared
  // manager (core_start_e2e.cpp); here the same two calls reach this run's
  // own: no records, no wake-up timer.
  manager.forceDisconenct(kBattery);
  ASSERT_TRUE(Eventually([&] { return lastState(kBattery) == session::wire::E_CONN_STATUS_DISCONNECT; }));
  {
    std::lock_guard l(dialMutex_);
    holdDials_ = true;
  }
  manager.batterySingleBeginConnect(kBattery);
  ASSERT_TRUE(Eventually([&] { return manager.wakingCameras() == std::vector<std::string>{kBattery}; }));
  EXPECT_EQ(HeldDials(), 1u);
  manager.removeDataCallBack(observer.get());
  devices.sessionDidLogout();
  manager.Clean();
  EXPECT_TRUE(manager.cameraList().empty());
  EXPECT_TRUE(manager.wakingCameras().empty());
  EXPECT_TRUE(devices.devicesArray().empty());
  const int afterSignOut = facts->wakeUps;
  Advance(3000ms);
  EXPECT_EQ(facts->wakeUps.load(), afterSignOut) << "no wake-up after sign-out";
  pipeline.reset();
  // With the player gone the speaker's file is closed: what it played was
  // the camera's tone.
  const auto played = SpeakerSamples(speaker_);
  EXPECT_GT(played.size(), 16000u) << "at least a second of output";
  EXPECT_TRUE(norvale::test::soundsLikeTone(played, simcamera::CameraMedia::kToneHz, 16000));
}

}  // namespace
}  // namespace norvale::p2p::test
