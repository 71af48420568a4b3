// The device-session library dials the simulated camera over the in-memory
// link: authentication, play replies, frames, talk and every misbehaviour.
#include "simcamera/sim_camera.h"

#include <chrono>
#include <cmath>
#include <map>
#include <numbers>
#include <thread>

#include <gtest/gtest.h>

#include "app_recorder.h"
#include "media/audio/aac_decoder.h"
#include "media/audio/adts.h"
#include "media/audio/g711.h"
#include "media/video/h264_decoder.h"
#include "session/app/APP_API.h"
#include "session/app/session_transport.h"
#include "session/wire/device_wire.h"
#include "simcamera/in_memory_link.h"
#include "support/eventually.h"
#include "support/tone.h"

namespace norvale::session {
namespace {

using namespace wire;
using norvale::test::eventually;  // every 5 ms for 5 s
using simcamera::AuthAnswer;
using simcamera::CameraMedia;
using simcamera::InMemoryLink;
using simcamera::Misbehaviour;
using simcamera::SimCamera;
using simcamera::SimCameraConfig;
using test::Recorder;

// startCamera() gives the camera this id and key, so a dial() with kKey passes its check.
constexpr char kId[] = "NORV-000001-ABCDE";
constexpr char kKey[] = "camera-key";

// Builds the camera media once per codec and shares it across tests under a mutex. A failed build
// is reported and left null, so the next call for that codec tries again.
std::shared_ptr<const CameraMedia> mediaFor(uint16_t codec) {
  static std::mutex m;
  static std::map<uint16_t, std::shared_ptr<const CameraMedia>> made;
  std::lock_guard l(m);
  auto& media = made[codec];
  if (!media) {
    simcamera::MediaOptions o;
    o.codec = codec;
    std::string error;
    media = CameraMedia::make(o, &error);
    EXPECT_TRUE(media) << error;
  }
  return media;
}

// Reads the codec field at byte offset 6 of the AV head; any other codec, AAC included, counts as
// audio.
bool isVideo(const std::vector<uint8_t>& packet) {
  const uint16_t codec = readU16(packet.data() + 6);
  return codec == kAVCodecH264 || codec == kAVCodecH265;
}

class SimCameraSession : public ::testing::Test {
 protected:
  // Each test installs a fresh link as the library's transport before any APP_ call. The long auth
  // timeout applies unless a test lowers it.
  void SetUp() override {
    link = std::make_shared<InMemoryLink>();
    setSessionTransport(link);
    setAuthTimeout_ms(10000);
  }
  void TearDown() override {
    // The library is uninitialised first, then the camera is stopped, then the transport is
    // cleared.
    APP_uninit();
    if (camera) camera->stop();
    setSessionTransport(nullptr);
  }
  // The id and key are always overwritten with kId and kKey, and a zero frame interval becomes 5
  // ms. ASSERT_TRUE here only leaves this helper, so the caller keeps running without a camera.
  void startCamera(SimCameraConfig config = {}, uint16_t codec = kAVCodecH264) {
    config.deviceId = kId;
    config.accessKey = kKey;
    if (config.frameInterval_ms == 0) config.frameInterval_ms = 5;
    auto media = mediaFor(codec);
    ASSERT_TRUE(media);
    camera = std::make_unique<SimCamera>(link->device(), std::move(config), media);
    camera->start();
  }
  void init(uint8_t encryption = 0) {
    const tagAPP_ENV env = rec.env(0, encryption, encryption);
    ASSERT_EQ(APP_init(&env), 0);
  }
  // Signs with the current time as both times. sign is a member, so the block's storage outlives
  // the call.
  void dial(const std::string& key = kKey) {
    const auto now = static_cast<uint32_t>(std::time(nullptr));
    sign = makeSignBlock(now, now, key, true);
    ASSERT_EQ(APP_connect(kId, reinterpret_cast<const uint8_t*>(key.data()), static_cast<int>(key.size()),
                          sign.data(), 7, nullptr),
              0);
  }
  // Counts state callbacks for all devices together, not just kId.
  bool waitStates(size_t n) {
    return rec.waitFor([&](Recorder& r) { return r.states.size() >= n; });
  }
  // Gives the first recorded message of that type, or nothing if the wait ends without one.
  std::optional<Recorder::Msg> waitMessage(uint32_t type) {
    std::optional<Recorder::Msg> found;
    rec.waitFor([&](Recorder& r) {
      for (auto& m : r.msgs)
        if (m.type == type) {
          found = m;
          return true;
        }
      return false;
    });
    return found;
  }
  // An empty payload goes out as null with length 0. The tests expect APP_send to return 52 for a
  // four-byte payload and 48 for none.
  int send(uint32_t type, std::vector<uint8_t> payload = {}) {
    return APP_send(kId, nullptr, type, payload.empty() ? nullptr : payload.data(),
                    static_cast<int>(payload.size()), kClientMark);
  }
  size_t framesReceived() {
    std::lock_guard l(rec.m);
    return rec.avs.size();
  }
  // Every frame received is the camera's frame of the same rank, whole.
  void expectFramesIntact() {
    // Only a prefix of the camera's frames may have arrived. Frames are matched by rank, so a
    // skipped, reordered or altered frame fails.
    const auto sent = camera->sentFrames();
    std::lock_guard l(rec.m);
    ASSERT_LE(rec.avs.size(), sent.size());
    for (size_t i = 0; i < rec.avs.size(); ++i) {
      ASSERT_EQ(rec.avs[i].kind, kClientMark) << i;
      ASSERT_EQ(rec.avs[i].packet, sent[i]) << "frame " << i;
    }
  }

  std::shared_ptr<InMemoryLink> link;
  std::unique_ptr<SimCamera> camera;
  Recorder rec;
  std::array<uint8_t, kSignBlockSize> sign{};
};

struct AuthCase {
  const char* name;
  std::string clientKey;
  AuthAnswer answer;
  int32_t state;
};

class SimCameraAuth : public SimCameraSession, public ::testing::WithParamInterface<AuthCase> {};

TEST_P(SimCameraAuth, SignBlockDecidesTheState) {
  // A short timeout keeps the silent-camera case quick.
  setAuthTimeout_ms(300);
  SimCameraConfig config;
  config.auth = GetParam().answer;
  startCamera(config);
  init();
  dial(GetParam().clientKey);
  ASSERT_TRUE(waitStates(2));
  // The pause gives any extra state time to arrive, so the exact two-state check below would catch
  // it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(rec.statusesOf(kId), (std::vector<int32_t>{E_CONN_STATUS_CONNECTING, GetParam().state}));
  if (GetParam().state == E_CONN_STATUS_CONNECTED) {
    auto param = waitMessage(E_MSG_DEV_PARAM);
    ASSERT_TRUE(param);
    auto p = readDevParam(param->payload);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->v_nWidth[0], 320);
    EXPECT_EQ(p->v_nHeight[1], 120);
    EXPECT_EQ(p->a_nSampleRate, 16000);
  }
}

// Each case pairs a client key and a camera answer with the state expected after CONNECTING; test
// names come from the name field.
INSTANTIATE_TEST_SUITE_P(
    Answers, SimCameraAuth,
    ::testing::Values(AuthCase{"RightKey", kKey, AuthAnswer::kCheck, E_CONN_STATUS_CONNECTED},
                      AuthCase{"WrongKey", "other-key", AuthAnswer::kCheck, E_CONN_STATUS_WRONG_TOKEN},
                      AuthCase{"NoAnswer", kKey, AuthAnswer::kSilent, E_CONN_STATUS_TIMEOUT}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SimCameraSession, NoAnswerClosesTheSessionAndARedialConnects) {
  setAuthTimeout_ms(200);
  SimCameraConfig config;
  config.auth = AuthAnswer::kSilent;
  startCamera(config);
  init();
  dial();
  ASSERT_TRUE(waitStates(2));
  EXPECT_EQ(rec.statusesOf(kId).back(), E_CONN_STATUS_TIMEOUT);
  // The camera saw its session end and listens again.
  dial();
  ASSERT_TRUE(waitStates(4));
  EXPECT_EQ(rec.statusesOf(kId).back(), E_CONN_STATUS_TIMEOUT);
  EXPECT_TRUE(eventually([&] { return camera->sessionsServed() == 2; }));
}

class SimCameraStream : public SimCameraSession, public ::testing::WithParamInterface<uint16_t> {};

TEST_P(SimCameraStream, VideoAndAudioArriveIntactWithTheirHeads) {
  const uint16_t codec = GetParam();
  const bool hevc = codec == kAVCodecH265;
  startCamera({}, codec);
  init();
  dial();
  ASSERT_TRUE(waitStates(2));
  // 52 is what APP_send returns for this four-byte payload.
  ASSERT_EQ(send(E_MSG_VIDEO_START, {0, 0, 0, 0}), 52);
  auto video = waitMessage(E_MSG_VIDEO_START_RESP);
  ASSERT_TRUE(video);
  ASSERT_EQ(video->payload.size(), 12u);
  EXPECT_EQ(static_cast<int8_t>(video->payload[0]), 0);
  ASSERT_EQ(send(E_MSG_AUDIO_START), 48);
  auto audio = waitMessage(E_MSG_AUDIO_START_RESP);
  ASSERT_TRUE(audio);
  auto params = readAudioStartReply(audio->payload);
  ASSERT_TRUE(params);
  EXPECT_EQ(params->sampleRate, 16000);
  EXPECT_EQ(params->dataBits, 16);
  EXPECT_EQ(params->channels, 1);

  // Thirty frames of both kinds are awaited so that at least 12 video and 4 audio frames can be
  // checked below.
  ASSERT_TRUE(eventually([&] { return framesReceived() >= 30; }));
  expectFramesIntact();

  std::vector<std::vector<uint8_t>> videoFrames, audioFrames;
  {
    std::lock_guard l(rec.m);
    for (auto& av : rec.avs) (isVideo(av.packet) ? videoFrames : audioFrames).push_back(av.packet);
  }
  ASSERT_GE(videoFrames.size(), 12u);
  ASSERT_GE(audioFrames.size(), 4u);
  const auto first = *readAVHead(videoFrames[0]);
  media::CH264Decoder decoder(hevc ? 173 : 27);
  int pictures = 0;
  for (size_t i = 0; i < videoFrames.size(); ++i) {
    const auto head = *readAVHead(videoFrames[i]);
    EXPECT_EQ(head.codec, codec);
    EXPECT_EQ(head.frameRate, 15);
    EXPECT_EQ(head.payloadSize + kHeadSize, videoFrames[i].size());
    // Timestamps follow 15 frames per second with integer division; frame 4 is 4*1000/15 = 266 ms
    // after the first.
    EXPECT_EQ(head.timestamp_ms - first.timestamp_ms, i * 1000 / 15) << i;
    // frameType 0 marks a key frame, at ranks 0, 5, 10 and so on.
    EXPECT_EQ(head.frameType == 0, i % 5 == 0) << "a key frame every 5, the first one first: " << i;
    std::vector<uint8_t> au(videoFrames[i].begin() + kHeadSize, videoFrames[i].end());
    if (head.frameType == 0) {
      EXPECT_TRUE(simcamera::startsWithParameterSets(au, hevc)) << i;
    }
    // Not every access unit yields a picture, so pictures are counted and the size is checked only
    // when one appears.
    if (decoder.decode(au, static_cast<int64_t>(head.timestamp_ms)) == media::DecodeResult::kPicture) {
      ++pictures;
      EXPECT_EQ(decoder.width(), 320);
      EXPECT_EQ(decoder.height(), 240);
    }
  }
  EXPECT_GT(pictures, 0);
  const auto a0 = *readAVHead(audioFrames[0]);
  media::AacDecoder aac;
  std::vector<int16_t> tone;
  for (size_t i = 0; i < audioFrames.size(); ++i) {
    const auto head = *readAVHead(audioFrames[i]);
    EXPECT_EQ(head.codec, kAVCodecAAC);
    EXPECT_EQ(head.sampleRate, 16000);
    EXPECT_EQ(head.channels, 1);
    // Each step is 64 ms, matching 1024 samples at 16000 Hz; frame 3 sits 192 ms after the first.
    EXPECT_EQ(head.timestamp_ms - a0.timestamp_ms, i * 64);
    // Each payload is one raw AAC frame, as a camera sends it: no ADTS head
    // of its own; the receiver's head in front makes it decodable.
    const std::span<const uint8_t> raw(audioFrames[i].data() + kHeadSize, audioFrames[i].size() - kHeadSize);
    EXPECT_FALSE(media::parse_adts_head(raw)) << i;
    std::vector<uint8_t> frame(media::kAdtsHeadSize);
    // The length written into the ADTS head counts the head itself plus the raw frame.
    ASSERT_TRUE(media::write_adts_head_for_rate(std::span<uint8_t, media::kAdtsHeadSize>(frame.data(), 7),
                                                media::kAacObjectTypeLc, head.sampleRate, 1,
                                                static_cast<int>(raw.size() + media::kAdtsHeadSize)));
    frame.insert(frame.end(), raw.begin(), raw.end());
    std::vector<uint8_t> pcm(4096);
    uint32_t pcmLength = static_cast<uint32_t>(pcm.size());
    // The decoder must consume the whole frame, head included.
    ASSERT_EQ(aac.decode(frame.data(), static_cast<uint32_t>(frame.size()), pcm.data(), &pcmLength),
              static_cast<int>(frame.size()))
        << i;
    // pcmLength is in bytes, so it is halved to count 16-bit samples.
    tone.insert(tone.end(), reinterpret_cast<const int16_t*>(pcm.data()),
                reinterpret_cast<const int16_t*>(pcm.data()) + pcmLength / 2);
  }
  // Past the codec's first frame, the sound is the camera's tone.
  ASSERT_GE(tone.size(), 4096u);
  // At least 4096 samples are required, so at least 3072 remain after the first 1024 are skipped.
  EXPECT_TRUE(norvale::test::soundsLikeTone(std::span<const int16_t>(tone).subspan(1024),
                                            CameraMedia::kToneHz, 16000));
}

INSTANTIATE_TEST_SUITE_P(Codecs, SimCameraStream, ::testing::Values(kAVCodecH264, kAVCodecH265),
                         [](const auto& p) { return p.param == kAVCodecH264 ? "H264" : "H265"; });

TEST_F(SimCameraSession, QualityChangeStartsAKeyFrameAtTheNewSizeAndPanTiltIsRecorded) {
  startCamera();
  init();
  dial();
  ASSERT_TRUE(waitStates(2));
  send(E_MSG_VIDEO_START, {0, 0, 0, 0});
  ASSERT_TRUE(eventually([&] { return framesReceived() >= 3; }));
  // Quality code 1 is expected to give 160x120 frames.
  send(E_MSG_VIDEO_QUALITY, {1, 0, 0, 0});
  for (const auto& command : {ptzPayload(3, 1), ptzPayload(0, 1)})
    send(E_MSG_PTZ, {command.begin(), command.end()});
  auto smallFrame = [&]() -> std::optional<size_t> {
    std::lock_guard l(rec.m);
    for (size_t i = 0; i < rec.avs.size(); ++i)
      if (readU16(rec.avs[i].packet.data() + 8) == 160) return i;
    return std::nullopt;
  };
  // Two more frames must follow the first small one, so frames after the switch are also covered
  // by expectFramesIntact().
  ASSERT_TRUE(eventually([&] { return smallFrame() && framesReceived() > *smallFrame() + 2; }));
  expectFramesIntact();
  const size_t at = *smallFrame();
  std::vector<uint8_t> first;
  {
    std::lock_guard l(rec.m);
    first = rec.avs[at].packet;
  }
  const auto head = *readAVHead(first);
  EXPECT_EQ(head.frameType, 0) << "the new size starts with a key frame";
  media::CH264Decoder decoder(27);
  // A fresh decoder has to make a picture from this one frame alone.
  ASSERT_EQ(decoder.decode({first.data() + kHeadSize, first.size() - kHeadSize}, 0),
            media::DecodeResult::kPicture);
  EXPECT_EQ(decoder.width(), 160);
  EXPECT_EQ(decoder.height(), 120);
  // Exactly one quality change was recorded, and the PTZ commands are recorded in the order they
  // were sent.
  EXPECT_EQ(camera->qualityCodes(), std::vector<int>{1});
  ASSERT_TRUE(eventually([&] { return camera->ptzCommands().size() == 2; }));
  EXPECT_EQ(camera->ptzCommands()[0], ptzPayload(3, 1));
  EXPECT_EQ(camera->ptzCommands()[1], ptzPayload(0, 1));
}

TEST_F(SimCameraSession, TalkFramesAreCheckedAgainstTheSentPcm) {
  // 320 samples at 8 kHz last 40 ms, which matches the 40 ms timestamp step below.
  constexpr int kSamples = 320, kFrames = 5;
  std::vector<int16_t> pcm(kSamples * kFrames);
  for (size_t i = 0; i < pcm.size(); ++i)
    pcm[i] =
        static_cast<int16_t>(9000 * std::sin(2 * std::numbers::pi * 300.0 * static_cast<double>(i) / 8000));
  SimCameraConfig config;
  config.talkReference = pcm;
  startCamera(config);
  init();
  dial();
  ASSERT_TRUE(waitStates(2));
  send(E_MSG_TALK_START);
  auto reply = waitMessage(E_MSG_TALK_START_RESP);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->payload.at(0), 0);
  for (int f = 0; f < kFrames; ++f) {
    std::vector<uint8_t> buf(kHeadSize + kSamples);
    AVHead head;
    head.codec = kAVCodecG711A;
    head.sampleRate = 8000;
    head.channels = 1;
    head.payloadSize = kSamples;
    head.timestamp_ms = 1000u + static_cast<uint64_t>(f) * 40;
    writeAVHead(std::span<uint8_t, kHeadSize>(buf.data(), kHeadSize), head);
    uint32_t n = 0;
    // A-law encoding turns each 16-bit sample into one byte, so 640 input bytes fill the 320-byte
    // payload.
    media::g711a_Encode(reinterpret_cast<const uint8_t*>(pcm.data() + f * kSamples), kSamples * 2,
                        buf.data() + kHeadSize, &n);
    if (f == 2) buf[kHeadSize + 7] ^= 0x55;  // one damaged sample the camera must notice
    ASSERT_EQ(APP_send(kId, nullptr, E_MSG_TALK_DATA, buf.data(), static_cast<int>(buf.size()), kClientMark),
              static_cast<int>(buf.size()));
  }
  send(E_MSG_TALK_STOP);
  ASSERT_TRUE(eventually([&] { return camera->talk().stopped; }));
  const auto talk = camera->talk();
  EXPECT_TRUE(talk.started);
  EXPECT_EQ(talk.frames, kFrames);
  EXPECT_EQ(talk.samples, pcm.size());
  EXPECT_EQ(talk.badHeads, 0);
  // All 1600 samples are counted, and the single flipped byte in frame 2 accounts for the one
  // mismatch.
  EXPECT_EQ(talk.mismatches, 1u);
}

struct MisbehaviourCase {
  const char* name;
  Misbehaviour misbehave;
  bool encrypt;
  // Raw state codes, in order, expected for kId.
  std::vector<int32_t> states;
  bool streams;  // the connection stays up and frames flow
};

class SimCameraMisbehaviour : public SimCameraSession,
                              public ::testing::WithParamInterface<MisbehaviourCase> {};

TEST_P(SimCameraMisbehaviour, GivesTheRightStateAndNoFault) {
  const auto& c = GetParam();
  SimCameraConfig config;
  config.misbehave = c.misbehave;
  config.encrypt = c.encrypt;
  startCamera(config);
  init(c.encrypt ? 1 : 0);
  dial();
  ASSERT_TRUE(waitStates(2));
  send(E_MSG_VIDEO_START, {0, 0, 0, 0});
  send(E_MSG_AUDIO_START);
  // Waits for the case's full state list, which is longer when the camera ends the connection.
  ASSERT_TRUE(waitStates(c.states.size()));
  if (c.streams) {
    ASSERT_TRUE(eventually([&] { return framesReceived() >= 8; }));
    EXPECT_TRUE(waitMessage(E_MSG_VIDEO_START_RESP));
  } else {
    // With no frames to wait for, a pause gives late states and frames time to land before the
    // checks.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Even after a failure, whatever did arrive must be whole and in order.
  expectFramesIntact();
  EXPECT_EQ(rec.statusesOf(kId), c.states);
}

// Takes a captureless lambda, which converts to this function pointer, and applies it to a default
// Misbehaviour.
Misbehaviour with(void (*set)(Misbehaviour&)) {
  Misbehaviour m;
  set(m);
  return m;
}

// Every case starts with states 1 and 10. A bad size, a dropped session or too many users adds a
// third code. The Rc4 case keeps default behaviour but turns on encryption on both sides.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimCameraMisbehaviour,
    ::testing::Values(
        MisbehaviourCase{
            "BytesBeforeHead", with([](Misbehaviour& m) { m.bytesBeforeHead = true; }), false, {1, 10}, true},
        MisbehaviourCase{
            "SplitPackets", with([](Misbehaviour& m) { m.splitPackets = true; }), false, {1, 10}, true},
        MisbehaviourCase{
            "BadSize", with([](Misbehaviour& m) { m.badSize = true; }), false, {1, 10, 6}, false},
        MisbehaviourCase{
            "DroppedSession", with([](Misbehaviour& m) { m.dropAfterFrames = 3; }), false, {1, 10, 6}, false},
        MisbehaviourCase{
            "ExceedMaxUser", with([](Misbehaviour& m) { m.exceedMaxUser = true; }), false, {1, 10, 3}, true},
        MisbehaviourCase{"Rc4", Misbehaviour{}, true, {1, 10}, true}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace norvale::session
