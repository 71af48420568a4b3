/*
 * Tests YFManagement, the player bridge, over a fake session transport that records every dial.
 * FakeFacts supplies camera entries, keys and gateway play data, and the bridge gets a fixed clock
 * of 1700000000. The Delegate collects connection states and other messages under a mutex and
 * signals a condition variable, so tests can wait for a state reported from another thread. The
 * fixture's sent helper splits the bytes written to one session back into heads and payloads, and
 * treats bare audio heads as talk frames. The tests cover dial flags, LAN address and
 * authentication, log contents, refused and late dials, routing between gateway and camera, and
 * talk framing.
 */
#include "session/connection/yf_management.h"

#include <condition_variable>
#include <thread>

#include <gtest/gtest.h>

#include "../fake_session_transport.h"
#include "connection_fakes.h"
#include "foundation/dlog.h"
#include "session/wire/device_wire.h"
#include "support/stdout_capture.h"

namespace norvale::session {
namespace {

using namespace wire;
using Strings = std::vector<std::string>;

// Records the flags and LAN address of every dial.
class DialRecordingTransport : public test::FakeSessionTransport {
 public:
  struct Dial {
    std::string id;
    uint32_t flags;
    std::string lan;
  };
  // Records the dial before forwarding, so it is listed even if the fake connect refuses it. A
  // null LAN is kept as an empty string.
  int connect(const char* id, uint32_t flags, const char* lan) override {
    {
      std::lock_guard l(m);
      dials.push_back({id, flags, lan ? lan : ""});
    }
    return FakeSessionTransport::connect(id, flags, lan);
  }
  std::mutex m;
  std::vector<Dial> dials;
};

// A microphone that delivers `buffers` full buffers, then nothing.
class ScriptedMicrophone : public media::CaptureDevice {
 public:
  explicit ScriptedMicrophone(int buffers) : left_(buffers) {}
  bool open(int) override { return true; }
  bool start() override { return true; }
  void stop() override {}
  bool read(uint8_t* out, uint32_t length) override {
    if (left_ == 0) return false;
    --left_;
    // Each read fills the buffer with the byte pattern i*7 and uses up one scripted buffer. Once
    // none are left, reads fail.
    for (uint32_t i = 0; i < length; ++i) out[i] = static_cast<uint8_t>(i * 7);
    return true;
  }

 private:
  int left_;
};

struct Delegate : YFManagementProtocol {
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::pair<std::string, int32_t>> states;
  Strings messages;  // "id type"
  Strings playUrls;

  // Connection-status messages are decoded and kept as (id, status) pairs. Every other message is
  // kept as "id type" text. Waiters are woken after either.
  void YFReceiveMsgDataWithSN(const char* id, uint32_t type, const uint8_t* msg, uint32_t size, const char*,
                              uint32_t) override {
    std::lock_guard l(m);
    if (type == E_MSG_CONN_STATUS)
      states.emplace_back(id, readConnStatus({msg, size})->status);
    else
      messages.push_back(std::string(id) + " " + std::to_string(type));
    cv.notify_all();
  }
  void YFReceiveAVDataWithSN(const char*, const uint8_t*, uint32_t) override {}
  void updateLocalPlayUrl(const std::string& id, bool lan, const std::string& url) override {
    std::lock_guard l(m);
    playUrls.push_back(id + " " + (lan ? "lan " : "wan ") + url);
  }
  // Waits up to five seconds for the pair anywhere in the history, not only as the latest state,
  // so an earlier report still counts.
  bool waitState(const std::string& id, int32_t state) {
    std::unique_lock l(m);
    return cv.wait_for(l, std::chrono::seconds(5), [&] {
      for (auto& s : states)
        if (s.first == id && s.second == state) return true;
      return false;
    });
  }
  std::vector<int32_t> statesOf(const std::string& id) {
    std::lock_guard l(m);
    std::vector<int32_t> out;
    for (auto& s : states)
      if (s.first == id) out.push_back(s.second);
    return out;
  }
};

struct Sent {
  MsgHead head;
  std::vector<uint8_t> payload;
};

class PlayerBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setSessionTransport(transport);
    setAuthTimeout_ms(10000);
    bridge = std::make_unique<YFManagement>(
        facts, [this] { return std::make_unique<ScriptedMicrophone>(micBuffers); },
        [] { return 1700000000u; });
    bridge->setDelegate(&delegate);
  }
  void TearDown() override {
    // The bridge is destroyed while its transport is still installed, and only then is the
    // transport cleared.
    bridge.reset();
    setSessionTransport(nullptr);
  }
  // Dials a camera without the private stream (no authentication); its session handle.
  int connectPlain(const std::string& id) {
    facts->cameras[id].privateStream = false;
    facts->playData = {std::string("relay"), std::string("rtsp://10.0.0.2/live/1")};
    // The number of sessions opened so far is taken as the handle of the next dial. The dial is
    // then awaited until it reports connected.
    const int h = transport->sessionsOpened();
    bridge->connectWithDeviceId(id, "SRV");
    EXPECT_TRUE(delegate.waitState(id, E_CONN_STATUS_CONNECTED));
    return h;
  }
  std::vector<Sent> sent(int h) {
    std::vector<Sent> out;
    auto bytes = transport->sent(h);
    // Walks the stream while a whole 48-byte head fits. A message head is followed by nMsgSize
    // payload bytes.
    for (std::size_t at = 0; at + kHeadSize <= bytes.size();) {
      auto head = readMsgHead(std::span(bytes).subspan(at));
      if (!head) {
        // Talk frames go out as bare audio packets.
        auto av = readAVHead(std::span(bytes).subspan(at));
        if (!av || av->payloadSize < 0) break;
        const auto begin = bytes.begin() + static_cast<long>(at);
        // A talk frame is kept whole, head included, as the payload of a synthetic E_MSG_TALK_DATA
        // head. A 640-byte frame spans 48 + 640 = 688 bytes. A negative size or an unreadable head
        // ends the walk.
        const std::size_t n = kHeadSize + static_cast<std::size_t>(av->payloadSize);
        MsgHead talk;
        talk.nMsgType = E_MSG_TALK_DATA;
        out.push_back({talk, std::vector<uint8_t>(begin, begin + static_cast<long>(n))});
        at += n;
        continue;
      }
      const auto begin = bytes.begin() + static_cast<long>(at + kHeadSize);
      out.push_back({*head, std::vector<uint8_t>(begin, begin + head->nMsgSize)});
      at += kHeadSize + head->nMsgSize;
    }
    return out;
  }

  std::shared_ptr<DialRecordingTransport> transport = std::make_shared<DialRecordingTransport>();
  std::shared_ptr<test::FakeFacts> facts = std::make_shared<test::FakeFacts>();
  Delegate delegate;
  int micBuffers = 3;
  std::unique_ptr<YFManagement> bridge;
};

TEST_F(PlayerBridgeTest, DialChoosesFlagsLanAddressAndAuthentication) {
  facts->cameras["FAST"] = {.type = 4};
  facts->cameras["HOME"] = {.lan = std::string("192.168.1.5")};
  facts->cameras["AWAY"] = {};
  facts->cameras["NOPRIV4"] = {.type = 4, .privateStream = false};
  bridge->connectWithDeviceId("FAST", "SRV");
  bridge->connectWithDeviceId("HOME", "SRV");
  bridge->connectWithDeviceId("AWAY", "SRV");
  bridge->connectWithDeviceId("NOPRIV4", "SRV");
  // Waits for the auth message, a head plus a sign block, on each of the first three session
  // handles.
  ASSERT_TRUE(transport->waitSent(0, kHeadSize + kSignBlockSize));
  ASSERT_TRUE(transport->waitSent(1, kHeadSize + kSignBlockSize));
  ASSERT_TRUE(transport->waitSent(2, kHeadSize + kSignBlockSize));
  std::map<std::string, DialRecordingTransport::Dial> dials;
  {
    std::lock_guard l(transport->m);
    for (auto& d : transport->dials) dials[d.id] = d;
  }
  ASSERT_EQ(dials.size(), 3u) << "a type 4 camera without the private stream is not dialled";
  // The type 4 camera dials with the fast relay flags. The others use flags 7, and only HOME
  // passes its LAN address.
  EXPECT_EQ(dials["FAST"].flags, YFManagement::kFlagsFastRelay);
  EXPECT_EQ(dials["HOME"].flags, 7u);
  EXPECT_EQ(dials["HOME"].lan, "192.168.1.5");
  EXPECT_EQ(dials["AWAY"].flags, 7u);
  EXPECT_EQ(dials["AWAY"].lan, "");
  // Every private-stream dial authenticates with the sign block of the access key.
  const auto expected = makeSignBlock(1700000000u, 1700000000u, "key", true);
  for (int h = 0; h < 3; ++h) {
    auto messages = sent(h);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0].head.nMsgType, E_MSG_AUTH);
    EXPECT_EQ(messages[0].payload, std::vector<uint8_t>(expected.begin(), expected.end()));
  }
}

// The sign text and its digest are made from the access key: with every
// level written, no line of a dial or a wake-up carries either.
TEST_F(PlayerBridgeTest, NoLogLineCarriesTheAccessKeyOrItsSignDigest) {
  const std::string key = "Kq7-home-access";
  facts->cameras["HOME"] = {.key = key, .lan = std::string("192.168.1.5")};
  // The old threshold is restored before any ASSERT, so a failure does not leave debug logging on
  // for later tests.
  const DLogLevel before = DLogThreshold();
  DLogSetThreshold(DLogLevel::kDebug);
  norvale::test::StdoutCapture capture;
  bridge->connectWithDeviceId("HOME", "SRV");
  // The wait result is kept and asserted only after the capture has finished and the threshold is
  // back.
  const bool dialled = transport->waitSent(0, kHeadSize + kSignBlockSize);
  bridge->wakeUpBatteryCam("HOME");
  const std::string out = capture.finish();
  DLogSetThreshold(before);
  ASSERT_TRUE(dialled);
  EXPECT_NE(out.find("'HOME' app_sign"), std::string::npos) << "the authenticated LAN dial is logged";
  EXPECT_EQ(out.find(key), std::string::npos);
  // Checks both sign blocks: the authenticating one for the dial and the other for the wake-up.
  // The first 16 bytes, the digest, are searched for as spaced upper-case, upper-case and
  // lower-case hex.
  for (bool authenticate : {true, false}) {
    const auto block = makeSignBlock(1700000000u, 1700000000u, key, authenticate);
    std::string spaced, upper, lower;
    char hex[8];
    for (int i = 0; i < 16; ++i) {
      std::snprintf(hex, sizeof hex, "%02X", block[static_cast<std::size_t>(i)]);
      spaced += std::string(hex) + " ";
      upper += hex;
      std::snprintf(hex, sizeof hex, "%02x", block[static_cast<std::size_t>(i)]);
      lower += hex;
    }
    EXPECT_EQ(out.find(spaced), std::string::npos);
    EXPECT_EQ(out.find(upper), std::string::npos);
    EXPECT_EQ(out.find(lower), std::string::npos);
  }
}

TEST_F(PlayerBridgeTest, CameraWithoutPrivateStreamDialsWithTheGatewaysPlayData) {
  connectPlain("PLAIN");
  // The reported states are 1 and then 10, which is E_CONN_STATUS_CONNECTED.
  EXPECT_EQ(delegate.statesOf("PLAIN"), (std::vector<int32_t>{1, 10})) << "no authentication";
  std::lock_guard l(delegate.m);
  // The gateway's play data URL is reported as a WAN URL.
  EXPECT_EQ(delegate.playUrls, (Strings{"PLAIN wan rtsp://10.0.0.2/live/1"}));
}

TEST_F(PlayerBridgeTest, RefusedDialsAreReportedAsFailed) {
  connectPlain("TWICE");
  bridge->connectWithDeviceId("TWICE", "SRV");  // -205: already has a session
  // Each refused dial is reported as E_CONN_STATUS_TIMEOUT.
  EXPECT_TRUE(delegate.waitState("TWICE", E_CONN_STATUS_TIMEOUT));
  // The id here is 21 characters long.
  bridge->connectWithDeviceId("ABCDEFGHIJKLMNOPQRSTU", "SRV");  // -202: id too long
  EXPECT_TRUE(delegate.waitState("ABCDEFGHIJKLMNOPQRSTU", E_CONN_STATUS_TIMEOUT));
  facts->cameras["NODATA"].privateStream = false;
  facts->playData.reset();
  bridge->connectWithDeviceId("NODATA", "SRV");
  EXPECT_TRUE(delegate.waitState("NODATA", E_CONN_STATUS_TIMEOUT)) << "no play data: not left connecting";
}

TEST_F(PlayerBridgeTest, AnswersArrivingAfterTheBridgeIsGoneDoNothing) {
  // Facts hold their answers until release. The first release delivers PLAIN's LAN answer, whose
  // play-data request is then held along with LATE's first answer, two in all.
  facts->holdAnswers = true;
  facts->cameras["PLAIN"].privateStream = false;
  facts->playData = {std::string("relay"), std::string("rtsp://10.0.0.2/live/1")};
  bridge->connectWithDeviceId("PLAIN", "SRV");
  facts->release();  // its LAN answer while the bridge lives; the play data still to come
  bridge->connectWithDeviceId("LATE", "SRV");
  ASSERT_EQ(facts->held.size(), 2u);
  // Destroying the bridge before the second release makes those two answers arrive with no bridge,
  // so no state, URL or dial may follow.
  bridge.reset();
  facts->release();
  std::lock_guard l(delegate.m);
  EXPECT_TRUE(delegate.states.empty());
  EXPECT_TRUE(delegate.playUrls.empty());
  std::lock_guard t(transport->m);
  EXPECT_TRUE(transport->dials.empty());
}

TEST_F(PlayerBridgeTest, CommandsReachTheirTargetsWithTheirPayloads) {
  // B1 is a type 3 camera under GW, so its commands go over the gateway session with subDevId B1.
  // Its quality change needs a session of its own.
  facts->cameras["B1"] = {.type = 3, .parent = "GW"};
  const int gw = connectPlain("GW");
  const int cam = connectPlain("CAM");
  EXPECT_GE(bridge->playVideoDeviceId("B1", 0), 0);
  EXPECT_GE(bridge->playVideoDeviceId("CAM", 3), 0);
  EXPECT_GE(bridge->playVideoDeviceId("CAM", -1), 0);
  EXPECT_EQ(bridge->changeVideoWithCameraID("B1", 2), APP_ERR_NO_SESSION)
      << "quality goes to the camera itself";
  EXPECT_GE(bridge->changeVideoWithCameraID("CAM", 2), 0);
  EXPECT_GE(bridge->turnPTZLeftContinueDeviceId("CAM"), 0);
  EXPECT_GE(bridge->wakeUpBatteryCam("B1"), 0);
  EXPECT_GE(bridge->remoteTFCardToggleWithCameraID("B1"), 0);
  EXPECT_GE(bridge->startPlayAudioWithDeviceId("CAM"), 0);
  EXPECT_EQ(bridge->stopPlayVideoDeviceId("NOBODY"), APP_ERR_NO_SESSION);

  auto toGateway = sent(gw);
  // The gateway gets only B1's video start, wake-up and TF-card messages. The refused quality
  // change sends nothing.
  ASSERT_EQ(toGateway.size(), 3u);
  EXPECT_EQ(toGateway[0].head.nMsgType, E_MSG_VIDEO_START);
  EXPECT_EQ(toGateway[0].head.subDevId, "B1");
  EXPECT_EQ(toGateway[0].payload, (std::vector<uint8_t>{5, 0, 0, 0}));
  EXPECT_EQ(toGateway[1].head.nMsgType, E_MSG_WAKEUP);
  EXPECT_EQ(toGateway[1].head.subDevId, "B1");
  // The wake-up carries the non-authenticating sign block for the same key and time.
  const auto wake = makeSignBlock(1700000000u, 1700000000u, "key", false);
  EXPECT_EQ(toGateway[1].payload, std::vector<uint8_t>(wake.begin(), wake.end()));
  EXPECT_EQ(toGateway[2].head.nMsgType, E_MSG_TF_CARD);
  EXPECT_EQ(toGateway[2].payload.size(), 8u);

  auto toCamera = sent(cam);
  // The camera gets five messages: video starts for 3 and -1, quality 2, the left PTZ and audio
  // start. stopPlayVideo for NOBODY sends nothing anywhere.
  ASSERT_EQ(toCamera.size(), 5u);
  EXPECT_EQ(toCamera[0].payload, (std::vector<uint8_t>{3, 0, 0, 0}));
  EXPECT_EQ(toCamera[1].payload, (std::vector<uint8_t>{5, 0, 0, 0})) << "values below 1 ask for 5";
  EXPECT_EQ(toCamera[2].head.nMsgType, E_MSG_VIDEO_QUALITY);
  EXPECT_EQ(toCamera[2].payload, (std::vector<uint8_t>{2, 0, 0, 0}));
  EXPECT_EQ(toCamera[3].head.nMsgType, E_MSG_PTZ);
  // The PTZ payload is 16 bytes, with 3 and 1 in the first two and zeros after.
  std::vector<uint8_t> ptz(16, 0);
  ptz[0] = 3;
  ptz[1] = 1;
  EXPECT_EQ(toCamera[3].payload, ptz);
  EXPECT_EQ(toCamera[4].head.nMsgType, E_MSG_AUDIO_START);
  EXPECT_TRUE(toCamera[4].payload.empty());
}

TEST_F(PlayerBridgeTest, AcceptedTalkSendsOneG711FramePerCapturedBuffer) {
  const int h = connectPlain("CAM");
  EXPECT_GE(bridge->startTalkWithDeviceId("CAM"), 0);
  EXPECT_EQ(bridge->currentTalkDid(), "CAM");
  // A talk-start reply whose first byte is 1 is a refusal. It is passed to the delegate as a
  // message and starts no capture.
  transport->push(h, test::message(E_MSG_TALK_START_RESP, {1, 0, 0, 0}));
  {
    std::unique_lock l(delegate.m);
    ASSERT_TRUE(delegate.cv.wait_for(l, std::chrono::seconds(5), [&] { return !delegate.messages.empty(); }));
  }
  EXPECT_FALSE(bridge->isCapturing()) << "a refused talk starts no capture";

  // A reply of 0 accepts the talk. Three buffers then go out as three frames after the 48-byte
  // start message, 48 + 3 × 688 = 2112 bytes in all.
  transport->push(h, test::message(E_MSG_TALK_START_RESP, {0, 0, 0, 0}));
  const std::size_t frame = kHeadSize + 640;
  ASSERT_TRUE(transport->waitSent(h, kHeadSize + 3 * frame));
  // The pause lets the capture thread run past the last buffer. Capturing stays true after the
  // microphone runs dry, until stopTalk.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(bridge->isCapturing());
  EXPECT_GE(bridge->stopTalkWithDeviceId("CAM"), 0);
  EXPECT_FALSE(bridge->isCapturing());

  auto messages = sent(h);
  ASSERT_EQ(messages.size(), 5u) << "start, three frames for three buffers, stop";
  EXPECT_EQ(messages[0].head.nMsgType, E_MSG_TALK_START);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(messages[i].head.nMsgType, E_MSG_TALK_DATA);
    // Each talk frame is a 48-byte AV head plus 640 bytes: G.711 A-law at 8000 Hz, one channel.
    ASSERT_EQ(messages[i].payload.size(), kHeadSize + 640);
    auto av = readAVHead(messages[i].payload);
    ASSERT_TRUE(av);
    EXPECT_EQ(av->codec, kAVCodecG711A);
    EXPECT_EQ(av->sampleRate, 8000);
    EXPECT_EQ(av->channels, 1);
    EXPECT_EQ(av->payloadSize, 640);
  }
  EXPECT_EQ(messages[4].head.nMsgType, E_MSG_TALK_STOP);
}

}  // namespace
}  // namespace norvale::session
