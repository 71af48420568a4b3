/*
 * Drives the device-session C API (APP_init, APP_connect, APP_send, APPT_send, APP_disconnect)
 * against a FakeSessionTransport and checks, through a Recorder, the connection states, messages
 * and audio/video packets the library reports back. Each test installs a fresh fake transport in
 * SetUp and starts the library with the Recorder's callbacks through init. TearDown shuts the
 * library down before removing the transport. Reports arrive while the test runs, so tests wait
 * with rec.waitFor and hold rec.m while reading the recorded vectors directly. Bytes are pushed
 * into a session, or read back from it, by the handle the fake gives it, taken as sessionsOpened()
 * just before the dial.
 */
#include <condition_variable>
#include <thread>

#include <gtest/gtest.h>

#include "app_recorder.h"
#include "fake_session_transport.h"
#include "session/app/APP_API.h"
#include "session/wire/device_wire.h"

namespace norvale::session {
namespace {

using namespace wire;
using test::FakeSessionTransport;
using test::frame;
using test::message;
using test::Recorder;

class AppLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    transport = std::make_shared<FakeSessionTransport>();
    setSessionTransport(transport);
    // This ten-second authentication timeout is far longer than any test waits. AppAuthentication
    // lowers it to 100 ms, so a camera that never answers times out well inside the Recorder's
    // five-second wait.
    setAuthTimeout_ms(10000);
  }
  void init(uint8_t msgEnc = 0, uint8_t avEnc = 0) {
    // Auto-reconnect is always switched on here, as the first argument 1; only the two encryption
    // methods vary between tests.
    const tagAPP_ENV env = rec.env(1, msgEnc, avEnc);
    ASSERT_EQ(APP_init(&env), 0);
  }
  void TearDown() override {
    APP_uninit();
    setSessionTransport(nullptr);
  }
  int dial(const char* id, bool authenticate, const std::string& key = "") {
    // The sign block is kept in the fixture so it stays alive for the call and so
    // AppAuthentication can compare it byte for byte with what was sent. An empty key goes out as
    // a null pointer with length 0, and every dial passes 7 as the fifth argument.
    sign = makeSignBlock(100, 101, key, authenticate);
    return APP_connect(id, key.empty() ? nullptr : reinterpret_cast<const uint8_t*>(key.data()),
                       static_cast<int>(key.size()), sign.data(), 7, nullptr);
  }
  // Dials without authentication and waits for state 10; the session handle.
  int connected(const char* id) {
    // The count of sessions opened before the dial is the handle the fake gives to the session
    // this dial opens, so it is returned for pushing bytes and checking closure.
    const int before = transport->sessionsOpened();
    EXPECT_EQ(dial(id, false), 0);
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function returning int; a dial
    // that never connects fails the test but still returns the handle.
    EXPECT_TRUE(rec.waitFor([&](Recorder& r) {
      for (auto& s : r.states)
        if (s.id == id && s.status == E_CONN_STATUS_CONNECTED) return true;
      return false;
    }));
    return before;
  }

  std::shared_ptr<FakeSessionTransport> transport;
  Recorder rec;
  std::array<uint8_t, kSignBlockSize> sign{};
};

// Every call before init is refused with APP_ERR_NOT_INIT, and after init each malformed call
// returns an error code without reporting any state.
TEST_F(AppLibrary, MisuseIsRefusedWithoutSideEffects) {
  uint8_t block[32] = {};
  EXPECT_EQ(APP_connect("A", nullptr, 0, block, 7, nullptr), APP_ERR_NOT_INIT);
  EXPECT_EQ(APP_disconnect("A"), APP_ERR_NOT_INIT);
  init();
  tagAPP_ENV other{};
  EXPECT_EQ(APP_init(&other), 0) << "a second init keeps the first configuration";
  // A null sign block, a 257-byte key and a 20-character id are each refused as bad arguments
  // before any dial starts.
  EXPECT_EQ(APP_connect("A", nullptr, 0, nullptr, 7, nullptr), APP_ERR_BAD_ARG);
  EXPECT_EQ(APP_connect("A", block, 257, block, 7, nullptr), APP_ERR_BAD_ARG);
  EXPECT_EQ(APP_connect("ABCDEFGHIJKLMNOPQRST", nullptr, 0, block, 7, nullptr), APP_ERR_BAD_ARG)
      << "20 characters";
  uint8_t payload[4] = {};
  // A last argument of 2 is refused as a bad argument, while 127 passes the checks and fails only
  // because "A" has no session.
  EXPECT_EQ(APP_send("A", nullptr, 256, payload, 4, 2), APP_ERR_BAD_ARG);
  EXPECT_EQ(APP_send("A", nullptr, 256, payload, 4, 127), APP_ERR_NO_SESSION);
  // "unknown" has no record, yet disconnect returns 0; the last check confirms that no state was
  // reported for it.
  EXPECT_EQ(APP_disconnect("unknown"), 0);
  EXPECT_EQ(APP_disconnect(nullptr), APP_ERR_BAD_ARG);
  EXPECT_EQ(APPT_send("A", payload, 4, 14), APP_ERR_BAD_ARG);
  EXPECT_EQ(APP_LANSearchStart(nullptr, nullptr), APP_ERR_NOT_OFFERED);
  EXPECT_EQ(APP_getAPIVersion(), 0x01001000);
  EXPECT_TRUE(rec.statusesOf("unknown").empty());
}

TEST_F(AppLibrary, DialWithoutAuthenticationReportsConnectingThenConnected) {
  init();
  const int h = connected("CAM1");
  EXPECT_EQ(rec.statusesOf("CAM1"), (std::vector<int32_t>{1, 10}));
  // A second dial of a live session is refused and adds no state, so the next check sees only the
  // disconnect's entry after 1 and 10.
  EXPECT_EQ(dial("CAM1", false), APP_ERR_HAS_SESSION);
  EXPECT_EQ(APP_disconnect("CAM1"), 0);
  EXPECT_EQ(rec.statusesOf("CAM1"), (std::vector<int32_t>{1, 10, 6}))
      << "-205 reports nothing; disconnect 6 once";
  EXPECT_TRUE(transport->isClosed(h));
}

struct DialFailure {
  int code;
  int32_t state;
};

// Each forced connect result is tried under its own id, built as "F" plus the negated code, so -6
// dials "F6". The fake returns that code for the id, and the library must report 1 and then the
// mapped failure state.
TEST_F(AppLibrary, FailedDialsReportOfflineOrTimeoutAndKeepTheRecord) {
  init();
  for (auto c : {DialFailure{-6, E_CONN_STATUS_OFFLINE}, DialFailure{-3, E_CONN_STATUS_TIMEOUT},
                 DialFailure{-19, E_CONN_STATUS_TIMEOUT}}) {
    const std::string id = "F" + std::to_string(-c.code);
    transport->connectResult[id] = c.code;
    ASSERT_EQ(dial(id.c_str(), false), 0);
    // Counting only this id's states until two arrive keeps earlier rounds out of the count, since
    // rec.states holds every report of the test.
    ASSERT_TRUE(rec.waitFor([&](Recorder& r) {
      int n = 0;
      for (auto& s : r.states) n += s.id == id;
      return n == 2;
    }));
    EXPECT_EQ(rec.statusesOf(id), (std::vector<int32_t>{1, c.state})) << c.code;
    // The record stays: a new connect dials again.
    transport->connectResult.erase(id);
    ASSERT_EQ(dial(id.c_str(), false), 0);
    ASSERT_TRUE(rec.waitFor([&](Recorder& r) {
      for (auto& s : r.states)
        if (s.id == id && s.status == 10) return true;
      return false;
    }));
    EXPECT_EQ(APP_disconnect(id.c_str()), 0);
  }
}

// One camera reply and the state it must lead to.
struct AuthCase {
  int replyResult;  // -1: never answer
  int32_t state;
};

class AppAuthentication : public AppLibrary, public ::testing::WithParamInterface<AuthCase> {};

TEST_P(AppAuthentication, CameraAnswerDecidesTheState) {
  const auto c = GetParam();
  setAuthTimeout_ms(100);
  init();
  const int h = transport->sessionsOpened();
  ASSERT_EQ(dial("AUTH", true, "secret"), 0);
  // The library first sends a message head followed by the sign block; waiting for both ensures
  // the checks below see the whole request.
  ASSERT_TRUE(transport->waitSent(h, kHeadSize + kSignBlockSize));
  auto bytes = transport->sent(h);
  auto head = readMsgHead(bytes);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->nMsgType, E_MSG_AUTH);
  EXPECT_EQ(head->nMsgSize, kSignBlockSize);
  // Authentication goes out with sub-device index 127 and carries exactly the sign block made by
  // dial.
  EXPECT_EQ(head->subDevIndex, 127);
  EXPECT_TRUE(std::equal(sign.begin(), sign.end(), bytes.begin() + kHeadSize));
  // The reply's first payload byte carries the result. Case -1 pushes nothing, so only the timeout
  // can end the dial.
  if (c.replyResult >= 0) transport->push(h, message(MSG_AUTH_RESP, {uint8_t(c.replyResult), 0, 0, 0}));
  // Two entries means connecting plus the outcome, since "AUTH" is the only id dialled in this
  // test.
  ASSERT_TRUE(rec.waitFor([&](Recorder& r) { return r.states.size() >= 2; }));
  EXPECT_EQ(rec.statusesOf("AUTH"), (std::vector<int32_t>{1, c.state}));
  if (c.replyResult < 0) {
    EXPECT_TRUE(transport->isClosed(h)) << "a silent camera's session is given up";
  }
}

// Result 0 connects and 1 is reported as a wrong token. No reply becomes a timeout after the 100
// ms set in the test.
INSTANTIATE_TEST_SUITE_P(Replies, AppAuthentication,
                         ::testing::Values(AuthCase{0, E_CONN_STATUS_CONNECTED},
                                           AuthCase{1, E_CONN_STATUS_WRONG_TOKEN},
                                           AuthCase{-1, E_CONN_STATUS_TIMEOUT}));

TEST_F(AppLibrary, DisconnectDuringADialBreaksItWithoutLosingTheBreak) {
  init();
  // The fake holds the dial of "SLOW" in its connect step until that step is broken.
  // waitConnecting makes sure the disconnect arrives while the dial is still inside it.
  transport->blockUntilBreak.insert("SLOW");
  ASSERT_EQ(dial("SLOW", false), 0);
  ASSERT_TRUE(transport->waitConnecting("SLOW"));
  EXPECT_EQ(APP_disconnect("SLOW"), 0);
  // Checked without waiting: state 5 must already be recorded when APP_disconnect returns.
  EXPECT_EQ(rec.statusesOf("SLOW"), (std::vector<int32_t>{1, 5}))
      << "the broken dial reports 5 and no 6 follows";
  EXPECT_EQ(dial("SLOW", false), 0) << "the record is gone; a new dial starts afresh";
  // Reaching connecting again shows the new dial really started on the transport.
  ASSERT_TRUE(transport->waitConnecting("SLOW"));
}

TEST_F(AppLibrary, PacketsAreCutFromTheStreamWhateverTheReads) {
  init();
  const int h = connected("RX");
  // A 48-byte head plus 32 payload bytes, addressed to sub-device "SUBCAM".
  auto msg = message(E_MSG_DEV_PARAM, std::vector<uint8_t>(32, 7), "SUBCAM");
  // frame's second argument is the payload length, so these packets are 1048 and 248 bytes long.
  auto av1 = frame(kAVCodecH264, 1000, 40);
  auto av2 = frame(kAVCodecAAC, 200, 41);
  std::vector<uint8_t> all = msg;
  all.insert(all.end(), av1.begin(), av1.end());
  all.insert(all.end(), av2.begin(), av2.end());
  // Reads of at most 37 bytes cut the 1376-byte stream (80 + 1048 + 248) into 38 pieces. No read
  // ends at either inner packet boundary, which fall at 80 and 1128.
  transport->maxRead = 37;  // every packet arrives split over several reads
  transport->push(h, all);
  ASSERT_TRUE(rec.waitFor([](Recorder& r) { return r.avs.size() == 2 && r.msgs.size() == 1; }));
  // The callbacks write under rec.m, so the vectors are read under the same lock.
  std::lock_guard l(rec.m);
  EXPECT_EQ(rec.msgs[0].type, E_MSG_DEV_PARAM);
  EXPECT_EQ(rec.msgs[0].payload, std::vector<uint8_t>(32, 7));
  EXPECT_EQ(rec.msgs[0].subDev, "SUBCAM");
  EXPECT_EQ(rec.msgs[0].subIndex, 3);
  EXPECT_EQ(rec.avs[0].packet, av1) << "frames arrive whole, head included";
  EXPECT_EQ(rec.avs[1].packet, av2);
  EXPECT_EQ(rec.avs[0].kind, 127);
}

TEST_F(AppLibrary, LargeKeyFrameIsDelivered) {
  init();
  const int h = connected("BIG");
  // The fourth argument fills the payload with 0x11; the whole 1,500,048-byte packet must arrive
  // unchanged.
  auto big = frame(kAVCodecH265, 1500000, 1, 0x11);  // larger than the usual receive buffer
  transport->push(h, big);
  ASSERT_TRUE(rec.waitFor([](Recorder& r) { return r.avs.size() == 1; }));
  std::lock_guard l(rec.m);
  EXPECT_EQ(rec.avs[0].packet, big);
}

TEST_F(AppLibrary, ImpossibleSizeEndsTheConnectionWithStateSix) {
  init();
  for (int32_t bad : {-1, 0x7FFFFFFF}) {
    // The ids "BAD-1" and "BAD2147483647" keep the two rounds' states apart.
    const std::string id = "BAD" + std::to_string(bad);
    const int h = connected(id.c_str());
    // An empty H.264 frame whose 32-bit field at byte 12 is overwritten with -1, written as
    // 0xFFFFFFFF, or with 0x7FFFFFFF. Either value must end in state 6 and a closed session.
    auto f = frame(kAVCodecH264, 0, 1);
    writeU32(f.data() + 12, static_cast<uint32_t>(bad));
    transport->push(h, f);
    ASSERT_TRUE(rec.waitFor([&](Recorder& r) {
      for (auto& s : r.states)
        if (s.id == id && s.status == 6) return true;
      return false;
    })) << bad;
    EXPECT_TRUE(transport->isClosed(h));
  }
}

TEST_F(AppLibrary, RubbishBeforeAHeadIsSkippedOnAuthenticatedConnections) {
  init();
  const int h = transport->sessionsOpened();
  ASSERT_EQ(dial("SYNC", true, "k"), 0);
  ASSERT_TRUE(transport->waitSent(h, kHeadSize + kSignBlockSize));
  // Ten 0x55 bytes come before the reply. The library must scan past them to the head, so the
  // authenticated dial still ends in 10.
  std::vector<uint8_t> stream(10, 0x55);
  auto reply = message(MSG_AUTH_RESP, {0});
  stream.insert(stream.end(), reply.begin(), reply.end());
  transport->push(h, stream);
  ASSERT_TRUE(rec.waitFor([](Recorder& r) { return r.states.size() >= 2; }));
  EXPECT_EQ(rec.statusesOf("SYNC"), (std::vector<int32_t>{1, 10}));
}

TEST_F(AppLibrary, LegacyPacketsOnUnauthenticatedConnectionsWaitFor48Bytes) {
  init();
  const int h = connected("LEG");
  // A 4-byte prefix {5,0,0,1} followed by five bytes. Only 9 bytes are buffered, below 48, so
  // nothing may be delivered yet.
  transport->push(h, {5, 0, 0, 1, 'h', 'e', 'l', 'l', 'o'});
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  {
    std::lock_guard l(rec.m);
    EXPECT_TRUE(rec.avs.empty()) << "fewer than 48 bytes buffered";
  }
  // Adding 64 bytes brings the buffer to 73, past 48, and both packets come out. The prefix
  // {5,0,0,1} yields the 5-byte packet of kind 1, and {60,0,0,0} yields the 60-byte packet of kind
  // 0.
  transport->push(h, std::vector<uint8_t>{60, 0, 0, 0});
  transport->push(h, std::vector<uint8_t>(60, 9));
  ASSERT_TRUE(rec.waitFor([](Recorder& r) { return r.avs.size() == 2; }));
  std::lock_guard l(rec.m);
  EXPECT_EQ(rec.avs[0].packet, (std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}));
  EXPECT_EQ(rec.avs[0].kind, 1);
  EXPECT_EQ(rec.avs[1].packet, std::vector<uint8_t>(60, 9));
  EXPECT_EQ(rec.avs[1].kind, 0);
}

TEST_F(AppLibrary, CameraStateReportsAndLostSessions) {
  init();
  const int h = connected("ST");
  // A state report with 3 in its first four bytes and 9 in the next four. It lands at index 2,
  // after the 1 and 10 of the dial.
  transport->push(h, message(E_MSG_CONN_STATUS, {3, 0, 0, 0, 9, 0, 0, 0}));
  ASSERT_TRUE(rec.waitFor([](Recorder& r) { return r.states.size() >= 3; }));
  {
    std::lock_guard l(rec.m);
    EXPECT_EQ(rec.states[2].status, 3);
    EXPECT_EQ(rec.states[2].mode, 1) << "the connection's own mode, not the camera's";
  }
  transport->setReadableError(h, -3);
  // The 50 ms pause gives the library time to act on -3 before the session is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(transport->isClosed(h)) << "-3 never removes a connection";
  transport->setReadableError(h, -12);
  ASSERT_TRUE(rec.waitFor([](Recorder& r) { return r.states.size() >= 4; }));
  EXPECT_EQ(rec.statusesOf("ST").back(), E_CONN_STATUS_DISCONNECT);
  EXPECT_TRUE(transport->isClosed(h));
}

TEST_F(AppLibrary, SendsMessagesTalkFramesAndTunnelPackets) {
  init();
  const int h = connected("TX");
  // Bytes already sent during the dial are skipped, so only this test's sends are counted.
  const size_t base = transport->sent(h).size();
  // A message without payload is only its 48-byte head; with 3000 payload bytes it becomes 3048.
  EXPECT_EQ(APP_send("TX", nullptr, E_MSG_AUDIO_START, nullptr, 0, 127), 48);
  std::vector<uint8_t> big(3000, 1);
  EXPECT_EQ(APP_send("TX", "SUB", E_MSG_PTZ, big.data(), 3000, 127), 3048);
  // Talk data comes already framed with its own 48-byte AV head and 160 bytes of G.711A, so all
  // 208 bytes go out as given. The sent head must show mark 127 and the 18-character sub-device id
  // passed to APP_send.
  std::vector<uint8_t> talk(48 + 160, 0x33);
  AVHead th;
  th.codec = kAVCodecG711A;
  th.sampleRate = 8000;
  th.channels = 1;
  th.payloadSize = 160;
  writeAVHead(std::span<uint8_t, kHeadSize>(talk.data(), kHeadSize), th);
  talk[4] = 0;
  EXPECT_EQ(APP_send("TX", "SUB18CHARACTERS_XY", E_MSG_TALK_DATA, talk.data(), 208, 127), 208);
  auto bytes = transport->sent(h);
  ASSERT_EQ(bytes.size(), base + 48 + 3048 + 208);
  auto empty = readMsgHead(std::span<const uint8_t>(bytes.data() + base, 48));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->nMsgSize, 0u);
  EXPECT_EQ(empty->nMsgType, E_MSG_AUDIO_START);
  auto withSub = readMsgHead(std::span<const uint8_t>(bytes.data() + base + 48, 48));
  EXPECT_EQ(withSub->subDevId, "SUB");
  auto t = readAVHead(std::span<const uint8_t>(bytes.data() + base + 48 + 3048, 48));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->mark, 127);
  EXPECT_EQ(t->subDevId, "SUB18CHARACTERS_XY");

  // A tunnel open with no payload sends 4 bytes, read here from channel 1 of the session.
  const uint8_t open[1] = {0};
  EXPECT_EQ(APPT_send("TX", open, 0, E_MSG_TF_TCP_OPEN), 4);
  EXPECT_EQ(transport->sent(h, 1), (std::vector<uint8_t>{0, 0, 0, 0x1F}));
}

TEST_F(AppLibrary, EncryptedMessagesTravelCipheredAndArriveClear) {
  // Both message and AV encryption methods are set to 1.
  init(/*msgEnc=*/1, /*avEnc=*/1);
  const int h = transport->sessionsOpened();
  // The key "key" given at dial is the key the test later uses with cipherPayload.
  ASSERT_EQ(dial("ENC", false, "key"), 0);
  ASSERT_TRUE(rec.waitFor([](Recorder& r) { return r.states.size() >= 2; }));
  uint8_t payload[4] = {3, 0, 0, 0};
  // A 48-byte head plus the 4-byte payload, which goes out ciphered.
  ASSERT_EQ(APP_send("ENC", nullptr, E_MSG_VIDEO_START, payload, 4, 127), 52);
  auto bytes = transport->sent(h);
  std::vector<uint8_t> wirePayload(bytes.end() - 4, bytes.end());
  EXPECT_NE(wirePayload, (std::vector<uint8_t>{3, 0, 0, 0}));
  const std::vector<uint8_t> key = {'k', 'e', 'y'};
  // Ciphering the wire bytes again with the same key restores the clear payload; SIZE_MAX ciphers
  // the whole payload.
  cipherPayload(wirePayload, key, SIZE_MAX);
  EXPECT_EQ(wirePayload, (std::vector<uint8_t>{3, 0, 0, 0}));

  std::vector<uint8_t> body(5000, 0x42);
  auto f = frame(kAVCodecH264, 5000, 9, 0x42);
  // On AV frames only the first kEncryptedPrefixBytes of the payload are ciphered, while message
  // payloads are ciphered whole. The library must undo each before calling the callbacks.
  cipherPayload(std::span<uint8_t>(f.data() + 48, 5000), key, kEncryptedPrefixBytes);
  auto m = message(E_MSG_VIDEO_START_RESP, {0, 0, 0, 0});
  cipherPayload(std::span<uint8_t>(m.data() + 48, 4), key, SIZE_MAX);
  auto st = message(E_MSG_CONN_STATUS, {3, 0, 0, 0});  // state reports always travel clear
  transport->push(h, f);
  transport->push(h, m);
  transport->push(h, st);
  ASSERT_TRUE(rec.waitFor(
      [](Recorder& r) { return r.avs.size() == 1 && r.msgs.size() == 1 && r.states.size() >= 3; }));
  std::lock_guard l(rec.m);
  EXPECT_EQ(std::vector<uint8_t>(rec.avs[0].packet.begin() + 48, rec.avs[0].packet.end()), body);
  EXPECT_EQ(rec.msgs[0].payload, (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(rec.states.back().status, 3);
}

}  // namespace
}  // namespace norvale::session
