// The road from a dial to a recorded live stream and back after the camera
// went away, with every piece real except the device list: the connection
// manager and the player bridge over the P2P transport, the rendezvous and
// relay servers, the simulated camera in its own process, and the player
// pipeline writing an MP4 that ffprobe reads.
#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <sstream>

#include "../media/pipeline_support.h"
#include "../p2p/meeting_support.h"
#include "../session/connection/connection_fakes.h"
#include "media/pipeline/yf_handle_av_data.h"
#include "platform/clock.h"
#include "relay/relay_server.h"
#include "session/app/se_session_transport.h"
#include "session/connection/kr_connection_manager.h"
#include "session/connection/yf_management.h"
#include "session/wire/device_wire.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace norvale::p2p::test {
namespace {

using namespace std::chrono_literals;
using session::KRConnectionManager;

constexpr char kKey[] = "road-key";
constexpr int kTalkBuffers = 6;

// Camera frames 5 ms apart in real time: ten seconds of device time take
// well under one.
class CameraProcess : public norvale::test::ChildProcess {
 public:
  bool Start(uint16_t server_port, uint16_t lan_port) {
    return ChildProcess::Start({std::string(NORVALE_BINARY_DIR) + "/tools/simcamera/norvale_simcamera_server",
                                kMeetingDid, "127.0.0.2,127.0.0.3,127.0.0.4", "30", "--key", kKey, "--interval", "5"},
                               {"NORVALE_P2P_SERVER_PORT=" + std::to_string(server_port),
                                "NORVALE_P2P_LAN_PORT=" + std::to_string(lan_port), "NORVALE_P2P_PROBE_V4=127.0.0.1",
                                "NORVALE_P2P_PROBE_V6=::1"});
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
    setenv("ALSOFT_DRIVERS", "null", 0);
    ASSERT_TRUE(trio_.Start());
    ASSERT_TRUE(relay_.Start());
    tools::MeetScript script;
    script.relays = {relay_.address()};
    for (int i = 0; i < 3; ++i) trio_.server(i).set_meet_script(script);
    UseServers(trio_.port(), trio_.ServerString());
    session::setSessionTransport(std::make_shared<session::SeSessionTransport>());
    facts_->cameras[kDid].key = kKey;
    facts_->cameras[kDid].servers = trio_.ServerString();
    facts_->list = {kDid};
  }
  void TearDown() override {
    camera_.Kill();
    session::setSessionTransport(nullptr);
    MeetingTest::TearDown();
  }

  // Runs the main queue's due work until `done` holds; a hang guard, not a
  // timing check.
  template <class Done>
  bool Eventually(Done done) {
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (!done()) {
      queue_.runUntilIdle();
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }
  // The camera's address at the first server, once it logged in from an
  // address other than `old`.
  bool CameraLoggedIn(const sockaddr_in& old, sockaddr_in* now) {
    return Eventually([&] {
      return trio_.server(0).DeviceAddress(kDid, now) &&
             (now->sin_port != old.sin_port || now->sin_addr.s_addr != old.sin_addr.s_addr);
    });
  }
  void StartCamera(sockaddr_in* address) {
    ASSERT_TRUE(camera_.Start(trio_.port(), lan_port_));
    ASSERT_EQ(camera_.LineStartingWith("ready", 20000), "ready");
    const sockaddr_in old = *address;
    ASSERT_TRUE(CameraLoggedIn(old, address));
  }

  tools::ServerTrio trio_;
  tools::RelayServer relay_{"127.0.0.5"};
  CameraProcess camera_;
  std::shared_ptr<platform::ManualClock> clock_ = std::make_shared<platform::ManualClock>();
  platform::MainQueue queue_{clock_};
  platform::NotificationCenter center_;
  std::shared_ptr<session::test::FakeFacts> facts_ = std::make_shared<session::test::FakeFacts>();
};

TEST_F(LiveRoad, DialPlayRecordTalkLoseAndReconnect) {
  norvale::test::TempDir dir;
  sockaddr_in address{};
  StartCamera(&address);

  session::test::NotificationLog notes{center_};
  std::atomic<int> micReads{0};
  // Declared before the manager, so on every path the sessions end before
  // what their callbacks reach goes away.
  auto view = std::make_shared<media::test::FakeView>();
  auto pipeline = std::make_unique<media::YFHandleAVData>(std::make_shared<media::test::FastClock>());
  pipeline->setDelegate(view);
  pipeline->changeAudioDecodeType(media::kAVCodecAAC);
  std::mutex m;
  std::vector<int32_t> states;
  std::atomic<int> audioPackets{0};
  auto observer = std::make_shared<int>(0);
  KRConnectionManager manager(
      facts_,
      std::make_shared<session::YFManagement>(facts_, [&] { return std::make_unique<ToneMicrophone>(micReads); }),
      queue_, center_, [](std::function<void()> t) { t(); });
  manager.addMsgObserver(observer, [&](const char*, uint32_t type, const uint8_t* msg, uint32_t size, const char*,
                                       uint32_t) {
    if (type == session::wire::E_MSG_CONN_STATUS && size >= 4) {
      std::lock_guard l(m);
      states.push_back(static_cast<int32_t>(session::wire::readU32(msg)));
    } else if (type == session::wire::E_MSG_DEV_PARAM && size >= sizeof(media::tagMSG_DEV_PARAM_SET)) {
      media::tagMSG_DEV_PARAM_SET info;
      std::memcpy(&info, msg, sizeof info);
      pipeline->setupDeviceParamInfo(&info);
      pipeline->setupAudioPlayerWithBitRate(media::kALFormatMono16, info.a_nSampleRate ? info.a_nSampleRate : 8000);
    }
  });
  manager.addAVObserver(observer, [&](const char* id, const uint8_t* p, uint32_t n) {
    if (n >= session::wire::kHeadSize && session::wire::readU16(p + 6) == session::wire::kCodecAAC) ++audioPackets;
    pipeline->handleAVDataWithSNCode(id, p, n);
  });
  auto lastState = [&] {
    std::lock_guard l(m);
    return states.empty() ? -1 : states.back();
  };
  auto notesOf = [&](const std::string& name) {
    int n = 0;
    for (const std::string& s : notes.take()) n += s == name + " " + kDid;
    return n;
  };

  // Dial: the camera reaches state 10 and its row is told to refresh.
  manager.connectWithCameraID(kDid);
  ASSERT_TRUE(Eventually([&] { return lastState() == session::wire::E_CONN_STATUS_CONNECTED; }));
  EXPECT_EQ(manager.statusForCamera(kDid), session::CameraConnectionModel::kConnected);
  EXPECT_GE(notesOf(session::kShouldUpdateOnlineStatusKey), 1);

  // Play with audio, switch to the small size and back to the large one.
  pipeline->startPlayVideo();
  pipeline->startPlayAudio();
  manager.playPrivateStreamWithCameraID(kDid, std::string("0"));
  manager.startAudio(kDid);
  // The sound reaches the recording below; here it only has to arrive.
  ASSERT_TRUE(Eventually([&] { return view->count() >= 5 && audioPackets >= 3; }))
      << view->count() << " pictures, " << audioPackets << " audio packets";
  EXPECT_TRUE(Eventually([&] { return manager.modelFoeCameraID(kDid)->isPlaying(); }));
  auto shownWidth = [&] {
    std::lock_guard l(view->mutex);
    return view->last_width;
  };
  EXPECT_EQ(shownWidth(), 320);
  for (const auto& [quality, width] : {std::pair{"1", 160}, std::pair{"0", 320}}) {
    manager.changeResolution(kDid, quality);
    EXPECT_TRUE(Eventually([&] { return shownWidth() == width; })) << "quality " << quality;
  }

  // Pan left and stop; talk until the microphone runs dry.
  EXPECT_GE(manager.connectionManager().turnPTZLeftContinueDeviceId(kDid), 0);
  manager.cameraPtzControlEnd(kDid);
  manager.startTalk(kDid);
  ASSERT_TRUE(Eventually([&] { return micReads >= kTalkBuffers; }));
  manager.stopTalk(kDid);

  // Ten seconds of device time into an MP4.
  const std::string file = (dir.path() / "road.mp4").string();
  ASSERT_GE(pipeline->startLocalRecord(file), 0);
  ASSERT_TRUE(Eventually([&] { return pipeline->videoPosition() != 0; }));
  const uint64_t from = pipeline->videoPosition();
  ASSERT_TRUE(Eventually([&] { return pipeline->videoPosition() >= from + 10000; }));
  EXPECT_EQ(pipeline->stopLocalRecord(), 0);
  EXPECT_EQ(Probe(file, "-show_entries stream=codec_name"), "h264\naac\n");
  EXPECT_EQ(Probe(file, "-select_streams v:0 -show_entries stream=width,height"), "320,240\n");
  const double seconds = std::atof(Probe(file, "-show_entries format=duration").c_str());
  EXPECT_GE(seconds, 9.5);
  EXPECT_LE(seconds, 20.0) << "device milliseconds, not another unit";

  // The camera process ends: what it was asked shows in its report, and the
  // session drops to state 6 with a redial 1.0 s later.
  notes.take();
  kill(camera_.pid(), SIGTERM);
  const std::string asked = camera_.LineStartingWith("ptz ", 10000);
  EXPECT_EQ(asked, "ptz 2 quality 0 talk " + std::to_string(kTalkBuffers));
  EXPECT_EQ(camera_.Wait(10000), 0);
  ASSERT_TRUE(Eventually([&] { return lastState() == session::wire::E_CONN_STATUS_DISCONNECT; }));
  EXPECT_EQ(manager.statusForCamera(kDid), session::CameraConnectionModel::kDisconnected);
  EXPECT_GE(notesOf(session::KreconnectionKey), 1);

  StartCamera(&address);
  queue_.runFor(999ms);
  EXPECT_EQ(manager.statusForCamera(kDid), session::CameraConnectionModel::kDisconnected) << "no redial before 1.0 s";
  queue_.runFor(1ms);
  EXPECT_NE(manager.statusForCamera(kDid), session::CameraConnectionModel::kDisconnected) << "redialled at 1.0 s";
  // A dial that the restarted camera misses is redialled in turn.
  ASSERT_TRUE(Eventually([&] {
    if (lastState() != session::wire::E_CONN_STATUS_CONNECTED && lastState() != session::wire::E_CONN_STATUS_CONNECTING)
      queue_.runFor(1000ms);
    return lastState() == session::wire::E_CONN_STATUS_CONNECTED;
  })) << "redialled and back";
  EXPECT_EQ(manager.statusForCamera(kDid), session::CameraConnectionModel::kConnected);

  manager.removeDataCallBack(observer.get());
  pipeline.reset();
  manager.Clean();
}

}  // namespace
}  // namespace norvale::p2p::test
