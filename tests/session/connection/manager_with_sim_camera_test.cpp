// The road from a dial to a playing, talking camera and back after the camera
// went away: connection manager, player bridge and device-session library
// against the simulated camera over the in-memory link.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "connection_fakes.h"
#include "platform/clock.h"
#include "session/connection/kr_connection_manager.h"
#include "session/connection/yf_management.h"
#include "session/wire/device_wire.h"
#include "simcamera/in_memory_link.h"
#include "simcamera/sim_camera.h"
#include "support/eventually.h"

namespace norvale::session {
namespace {

using namespace std::chrono_literals;
using norvale::test::eventually;  // every 5 ms for 5 s

constexpr char kId[] = "NORV-000001-ABCDE";
constexpr char kKey[] = "camera-key";

// Plays the given PCM as microphone input, 640 samples a buffer, then stays silent.
class PcmMicrophone : public media::CaptureDevice {
 public:
  // Takes the PCM by value. Each read hands out the next length/2 samples, so with 640-sample
  // buffers (1280 bytes) the 1920 samples of this test last exactly three reads, and the fourth
  // read returns false.
  explicit PcmMicrophone(std::vector<int16_t> pcm) : pcm_(std::move(pcm)) {}
  bool open(int) override { return true; }
  bool start() override { return true; }
  void stop() override {}
  bool read(uint8_t* out, uint32_t length) override {
    const std::size_t samples = length / 2;
    // A request that would run past the end fails whole rather than returning a short buffer, so a
    // tail shorter than one buffer is never delivered.
    if (at_ + samples > pcm_.size()) return false;
    std::memcpy(out, pcm_.data() + at_, length);
    at_ += samples;
    return true;
  }

 private:
  std::vector<int16_t> pcm_;
  std::size_t at_ = 0;
};

TEST(ManagerWithSimCamera, DialPlayTalkLoseAndReconnect) {
  simcamera::MediaOptions options;
  std::string error;
  auto media = simcamera::CameraMedia::make(options, &error);
  ASSERT_TRUE(media) << error;
  // Three buffers of 640 samples hold a 300 Hz tone at an 8000 Hz sample rate with amplitude 9000,
  // well inside the int16 range.
  std::vector<int16_t> pcm(3 * 640);
  for (std::size_t i = 0; i < pcm.size(); ++i)
    pcm[i] =
        static_cast<int16_t>(9000 * std::sin(2 * std::numbers::pi * 300.0 * static_cast<double>(i) / 8000));

  auto link = std::make_shared<simcamera::InMemoryLink>();
  // The transport is process-wide. It is set before anything dials and reset to null at the end,
  // so later tests do not reach this link.
  setSessionTransport(link);
  setAuthTimeout_ms(10000);
  simcamera::SimCameraConfig config;
  config.deviceId = kId;
  config.accessKey = kKey;
  // A frame every 5 ms lets the video and audio counters pass their thresholds well inside the
  // five seconds that eventually waits.
  config.frameInterval_ms = 5;
  // The camera checks received talk against this PCM, which is why samples must equal pcm.size()
  // and badHeads must stay 0 below.
  config.talkReference = pcm;
  auto camera = std::make_unique<simcamera::SimCamera>(link->device(), config, media);
  camera->start();

  // The main queue runs on a manual clock, so timed work such as the redial happens only when
  // runFor advances it.
  auto clock = std::make_shared<platform::ManualClock>();
  platform::MainQueue queue{clock};
  platform::NotificationCenter center;
  auto facts = std::make_shared<test::FakeFacts>();
  facts->cameras[kId].key = kKey;
  facts->list = {kId};
  {
    // Each capture start gets a fresh microphone with its own copy of the PCM, reading from sample
    // 0.
    auto bridge = std::make_shared<YFManagement>(facts, [&] { return std::make_unique<PcmMicrophone>(pcm); });
    // The last argument runs every posted task at once, on the thread that posts it.
    KRConnectionManager manager(facts, bridge, queue, center, [](std::function<void()> t) { t(); });
    std::mutex m;
    std::size_t video = 0, audio = 0;
    auto observer = std::make_shared<int>(0);
    manager.addAVObserver(observer, [&](const char*, const uint8_t* p, uint32_t) {
      // The codec is the little-endian 16-bit value at offset 6 of each frame head. AAC frames
      // count as audio and every other codec counts as video. The counters are read from the test
      // thread through counts, so both sides lock m.
      const uint16_t codec = wire::readU16(p + 6);
      std::lock_guard l(m);
      (codec == wire::kAVCodecAAC ? audio : video)++;
    });
    auto counts = [&] {
      std::lock_guard l(m);
      return std::make_pair(video, audio);
    };

    manager.connectWithCameraID(kId);
    ASSERT_TRUE(eventually([&] { return manager.statusForCamera(kId) == 2; }))
        << "authenticated with the sign block";

    manager.playPrivateStreamWithCameraID(kId, std::string("1"));
    manager.startAudio(kId);
    ASSERT_TRUE(eventually([&] { return counts().first > 5 && counts().second > 2; }));
    EXPECT_TRUE(eventually([&] { return manager.modelFoeCameraID(kId)->isPlaying(); }));
    manager.changeResolution(kId, "0");
    manager.ZoomInStartDeviceId(kId);
    manager.cameraPtzControlEnd(kId);
    ASSERT_TRUE(
        eventually([&] { return camera->ptzCommands().size() == 2 && !camera->qualityCodes().empty(); }));
    // The last quality code the camera received is the "0" passed to changeResolution.
    EXPECT_EQ(camera->qualityCodes().back(), 0);
    // The zoom start and the control end arrive as two PTZ commands, and the end one carries first
    // byte 0.
    EXPECT_EQ(camera->ptzCommands()[0][0], 96);
    EXPECT_EQ(camera->ptzCommands()[1][0], 0);

    manager.startTalk(kId);
    ASSERT_TRUE(eventually([&] { return camera->talk().frames == 3; })) << "one frame per captured buffer";
    manager.stopTalk(kId);
    ASSERT_TRUE(eventually([&] { return camera->talk().stopped; }));
    EXPECT_EQ(camera->talk().badHeads, 0);
    // All 3 × 640 = 1920 samples arrive, with no bad head.
    EXPECT_EQ(camera->talk().samples, pcm.size());

    camera->stop();  // the camera goes away
    ASSERT_TRUE(eventually([&] { return manager.statusForCamera(kId) == 6; }));
    // A new camera on the same link device, with the same config and media, stands for the camera
    // coming back.
    camera = std::make_unique<simcamera::SimCamera>(link->device(), config, media);
    camera->start();
    // Advancing 999 ms and then 1 ms pins the redial to exactly 1.0 s of queue time after the
    // loss. Status stays 6 at 999 ms and returns to 2 only after the last millisecond.
    queue.runFor(999ms);
    EXPECT_EQ(manager.statusForCamera(kId), 6) << "no redial before 1.0 s";
    queue.runFor(1ms);
    EXPECT_TRUE(eventually([&] { return manager.statusForCamera(kId) == 2; })) << "redialled and back";
    // Clean runs while the manager and bridge still live. The camera is stopped and the transport
    // cleared only after the scope has destroyed them.
    manager.Clean();
  }
  camera->stop();
  setSessionTransport(nullptr);
}

}  // namespace
}  // namespace norvale::session
