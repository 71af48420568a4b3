// The device-session library dials the simulated camera running in its own
// process through the P2P transport on loopback: authentication with the
// right and a wrong key, play replies, and video and audio frames whole.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../p2p/meeting_support.h"
#include "../session/app_recorder.h"
#include "e2e/device_process.h"
#include "media/audio/adts.h"
#include "media/video/h264_decoder.h"
#include "session/app/APP_API.h"
#include "session/app/se_session_transport.h"
#include "session/wire/device_wire.h"
#include "support/child_process.h"

namespace norvale::p2p::test {
namespace {

using namespace session::wire;
using session::test::Recorder;

// The key the camera process is started with; dialing with it authenticates, while
// WrongKeyIsRefused dials with a different key and is refused.
constexpr char kKey[] = "camera-key";

// The camera in its own process, its output read through a pipe.
class CameraProcess : public norvale::test::ChildProcess {
 public:
  bool Start(const std::string& server_list, uint16_t server_port, uint16_t lan_port) {
    // The environment points the camera's P2P layer at this fixture's rendezvous port and LAN port
    // on loopback; false means the process could not be launched.
    return ChildProcess::Start(e2e::simCameraArguments(kMeetingDid, server_list, "20", kKey),
                               e2e::loopbackP2PEnvironment(server_port, lan_port));
  }
};

class SimCameraProcess : public MeetingTest {
 protected:
  // The servers must be started before UseServers, and the session transport installed before
  // APP_init, so the library dials through the SE transport; TearDown undoes these in reverse
  // order.
  void SetUp() override {
    MeetingTest::SetUp();
    ASSERT_TRUE(trio_.Start());
    UseServers(trio_.port(), trio_.ServerString());
    session::setSessionTransport(std::make_shared<session::SeSessionTransport>());
    const tagAPP_ENV env = rec_.env();
    ASSERT_EQ(APP_init(&env), 0);
  }
  void TearDown() override {
    APP_uninit();
    session::setSessionTransport(nullptr);
    MeetingTest::TearDown();
  }
  // Polls only server 0 for the device's registered address, 500 times at 10 ms, so it gives up
  // after about five seconds.
  bool CameraLoggedIn() {
    for (int i = 0; i < 500; ++i) {
      sockaddr_in a{};
      if (trio_.server(0).DeviceAddress(kDid, &a)) return true;
      mSecSleep(10);
    }
    return false;
  }
  // Both timestamps of the sign block are the current time; sign_ is a fixture member, so the
  // block handed over by pointer outlives this call.
  void Dial(const std::string& key) {
    const auto now = static_cast<uint32_t>(time(nullptr));
    sign_ = makeSignBlock(now, now, key, true);
    ASSERT_EQ(APP_connect(kDid, reinterpret_cast<const uint8_t*>(key.data()), static_cast<int>(key.size()),
                          sign_.data(), E_FLAG_LAN, "127.0.0.1"),
              0);
  }
  // Two states are enough for one dial: the connecting report plus its outcome, connected or wrong
  // token.
  bool WaitStates(size_t n) {
    return rec_.waitFor([&](Recorder& r) { return r.states.size() >= n; });
  }
  // An empty payload is passed as a null pointer with length 0; the result is APP_send's return
  // value.
  int Send(uint32_t type, std::vector<uint8_t> payload = {}) {
    return APP_send(kDid, nullptr, type, payload.empty() ? nullptr : payload.data(),
                    static_cast<int>(payload.size()), kClientMark);
  }

  tools::ServerTrio trio_;
  Recorder rec_;
  std::array<uint8_t, kSignBlockSize> sign_{};
};

TEST_F(SimCameraProcess, AuthenticatesAndStreamsVideoAndAudioWhole) {
  CameraProcess camera;
  ASSERT_TRUE(camera.Start("127.0.0.2,127.0.0.3,127.0.0.4", trio_.port(), lan_port_));
  ASSERT_EQ(camera.Line(20000), "ready");
  ASSERT_TRUE(CameraLoggedIn());
  // The listening camera's LAN-search group stays on loopback.
  EXPECT_EQ(e2e::groupMembersOutsideLoopback("239.0.0.200"), std::vector<std::string>{});

  Dial(kKey);
  ASSERT_TRUE(WaitStates(2));
  EXPECT_EQ(rec_.statusesOf(kDid), (std::vector<int32_t>{E_CONN_STATUS_CONNECTING, E_CONN_STATUS_CONNECTED}));
  // The 4-byte payload raises the returned size to 52, four more than the empty audio start's 48.
  ASSERT_EQ(Send(E_MSG_VIDEO_START, {0, 0, 0, 0}), 52);
  ASSERT_EQ(Send(E_MSG_AUDIO_START), 48);
  // Bytes 6 and 7 of each AV packet are read as the codec: AAC counts as audio, anything else as
  // video, until 12 video and 4 audio frames have arrived.
  ASSERT_TRUE(rec_.waitFor([](Recorder& r) {
    size_t video = 0, audio = 0;
    for (auto& av : r.avs) (readU16(av.packet.data() + 6) == kAVCodecAAC ? audio : video)++;
    return video >= 12 && audio >= 4;
  }));
  // The lock is held for the rest of the test, so the recorder cannot change msgs or avs while
  // they are read.
  std::lock_guard l(rec_.m);
  std::vector<uint32_t> types;
  for (auto& m : rec_.msgs) types.push_back(m.type);
  EXPECT_EQ(types, (std::vector<uint32_t>{E_MSG_DEV_PARAM, E_MSG_VIDEO_START_RESP, E_MSG_AUDIO_START_RESP}));
  media::CH264Decoder decoder(27);
  int pictures = 0;
  uint64_t lastVideo = 0, lastAudio = 0;
  bool firstVideo = true;
  for (auto& av : rec_.avs) {
    const auto head = readAVHead(av.packet);
    ASSERT_TRUE(head);
    // Each packet is exactly header plus payload, which shows frames are delivered whole, not
    // split or merged.
    ASSERT_EQ(static_cast<size_t>(head->payloadSize) + kHeadSize, av.packet.size());
    if (head->codec == kAVCodecAAC) {
      // parse_adts_head failing means the payload carries no ADTS header.
      EXPECT_FALSE(media::parse_adts_head({av.packet.data() + kHeadSize, av.packet.size() - kHeadSize}))
          << "a raw AAC frame, as a camera sends it";
      if (lastAudio) {
        EXPECT_EQ(head->timestamp_ms - lastAudio, 64u);
      }
      lastAudio = head->timestamp_ms;
      continue;
    }
    ASSERT_EQ(head->codec, kAVCodecH264);
    // Only the first video frame must be a key frame; each later one must have a strictly larger
    // timestamp.
    if (firstVideo) {
      EXPECT_EQ(head->frameType, 0) << "video starts at a key frame";
    } else {
      EXPECT_GT(head->timestamp_ms, lastVideo);
    }
    firstVideo = false;
    lastVideo = head->timestamp_ms;
    // Only decodes that yield a picture count, each checked at 320 pixels wide.
    if (decoder.decode({av.packet.data() + kHeadSize, av.packet.size() - kHeadSize},
                       static_cast<int64_t>(head->timestamp_ms)) == media::DecodeResult::kPicture) {
      ++pictures;
      EXPECT_EQ(decoder.width(), 320);
    }
  }
  // At least 10 pictures from the 12 or more video frames collected.
  EXPECT_GE(pictures, 10) << "every video frame decodes";
}

TEST_F(SimCameraProcess, WrongKeyIsRefused) {
  CameraProcess camera;
  ASSERT_TRUE(camera.Start("127.0.0.2,127.0.0.3,127.0.0.4", trio_.port(), lan_port_));
  ASSERT_EQ(camera.Line(20000), "ready");
  ASSERT_TRUE(CameraLoggedIn());
  Dial("another-key");
  // No data is sent here; the dial's second state must be the wrong-token refusal.
  ASSERT_TRUE(WaitStates(2));
  EXPECT_EQ(rec_.statusesOf(kDid),
            (std::vector<int32_t>{E_CONN_STATUS_CONNECTING, E_CONN_STATUS_WRONG_TOKEN}));
}

}  // namespace
}  // namespace norvale::p2p::test
