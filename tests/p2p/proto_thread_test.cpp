// Reactions of the protocol thread during a connect, driven from raw server
// sockets and strangers on loopback.
#include "p2p/proto_thread.h"

#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include "meeting_support.h"

namespace norvale::p2p::test {
namespace {

class ProtoThread : public MeetingTest {
 protected:
  void SetUp() override {
    MeetingTest::SetUp();
    ASSERT_TRUE(raw_.Start());
    UseServers(raw_.port(), "p=127.0.0.2,127.0.0.3,127.0.0.4;");
    stranger_ = BoundUdp("127.0.0.2", nullptr);  // the servers' address, another port
  }
  void TearDown() override {
    // Breaks any connect still running and waits for it before closing sockets, so the async
    // attempt never outlives the fixture.
    PPPP_Connect_Break();
    if (attempt_.valid()) attempt_.wait();
    close(stranger_);
    MeetingTest::TearDown();
  }
  // Runs f under TheLock on the first session with an open socket and bCorD 0. With none, f sees a
  // default Session, so polls read a default value instead of failing.
  template <typename F>
  static auto Field(F f) {
    std::lock_guard lock(TheLock);
    for (int h = 0; h < kMaxSessions; ++h) {
      if (gSession[h].skt >= 0 && gSession[h].bCorD == 0) return f(gSession[h]);
    }
    Session none;
    return f(none);
  }
  // Polls up to 2000 times with 5 ms sleeps, so about 10 s plus f's own time.
  template <typename F>
  static bool Eventually(F f) {
    for (int i = 0; i < 2000; ++i) {
      if (f()) return true;
      mSecSleep(5);
    }
    return false;
  }
  // Starts a quiet fast connect and learns the client's address from its greeting.
  void StartClient(const char* wan_seen = "127.0.0.1") {
    // Greetings an earlier attempt sent before it was answered would name
    // a socket that is gone.
    std::vector<Seen> stale;
    raw_.Drain(0, &stale);
    // The connect runs on another thread so the test can act as its servers.
    attempt_ = std::async(std::launch::async,
                          [] { return PPPP_Connect(kDid, 0, 15, E_FLAG_FAST | E_FLAG_RELAY, nullptr); });
    // client_ comes from the source of the first MSG_HELLO. If none arrives within 2 s it stays
    // zero and the assertion stops the test.
    if (const auto hello = raw_.AwaitSender(MSG_HELLO, 2000)) client_ = *hello;
    ASSERT_NE(client_.sin_port, 0);
    sockaddr_in wan = MakeAddr(wan_seen, 5000);
    // The acknowledgement tells the client it is seen as wan_seen:5000. The wait ensures the
    // session has stored it before later messages arrive.
    PPPP_Proto_Send_HelloAck(raw_.skt(0), &client_, &wan);
    ASSERT_TRUE(Eventually([&] {
      return Field([](Session& s) { return s.MyWanAddr.sin_addr.s_addr; }) == wan.sin_addr.s_addr;
    }));
  }
  // Tests treat 1 as "no answer to the P2P request yet".
  static int8_t P2PResult() {
    return Field([](Session& s) { return s.P2PReqResult.load(); });
  }
  RawServers raw_;
  int stranger_ = -1;
  sockaddr_in client_{};
  std::future<int> attempt_;
};

// Seven sockets on 127.0.0.9, ports p-3 to p+3.
struct PunchTargets {
  // Tries up to 100 bases in 40000 to 59999, stepping by 977 per attempt, until all seven ports
  // bind at once. If every attempt fails, skts stays empty and the test's size check fails.
  PunchTargets() {
    for (int attempt = 0; attempt < 100 && skts.empty(); ++attempt) {
      const uint16_t p = static_cast<uint16_t>(40000 + (getTickCount_ns() + attempt * 977) % 20000);
      for (int d = -3; d <= 3; ++d) {
        const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = MakeAddr("127.0.0.9", static_cast<uint16_t>(p + d));
        if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
          close(s);
          for (int t : skts) close(t);
          skts.clear();
          break;
        }
        skts.push_back(s);
      }
      port = p;
    }
  }
  ~PunchTargets() {
    for (int s : skts) close(s);
  }
  // Punches each port received, from p-3 to p+3.
  std::vector<int> Counts() {
    std::vector<int> out;
    for (int s : skts) {
      int n = 0;
      uint8_t buf[256];
      while (recv(s, buf, sizeof(buf), MSG_DONTWAIT) > 0) n += buf[1] == MSG_PUNCH_PKT ? 1 : 0;
      out.push_back(n);
    }
    return out;
  }
  std::vector<int> skts;
  uint16_t port = 0;
};

// The sweep is port-3 to port+3, clipped to 0 to 65535 without widening the other end. For
// example, 2 gives 0 to 5, and 65534 gives 65531 to 65535.
TEST(PunchSweep, StaysInsideThePortSpace) {
  struct Case {
    uint16_t port, low, high;
  } const cases[] = {
      {40000, 39997, 40003}, {2, 0, 5}, {3, 0, 6}, {65534, 65531, 65535}, {65532, 65529, 65535}};
  for (const Case& c : cases) {
    // Both are preset to 1 so the check proves each is written.
    uint16_t low = 1, high = 1;
    PunchSweepRange(c.port, &low, &high);
    EXPECT_EQ(low, c.low) << c.port;
    EXPECT_EQ(high, c.high) << c.port;
  }
}

// When the client's own public address differs from the peer's, the order makes it send three
// punches to each of the seven ports plus one more to the centre. When the addresses match, only
// the exact port is hit, four times. The same order from a stranger sends nothing.
TEST_F(ProtoThread, PunchesSweepAnotherNatAndHitOnePortBehindTheSame) {
  struct Case {
    const char* name;
    const char* own_wan;
    bool from_server;
    std::vector<int> counts;
  } const cases[] = {
      {"peer behind another NAT", "127.0.0.1", true, {3, 3, 3, 4, 3, 3, 3}},
      {"peer behind the same NAT", "127.0.0.9", true, {0, 0, 0, 4, 0, 0, 0}},
      {"punch order from a stranger", "127.0.0.1", false, {0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PunchTargets targets;
    ASSERT_EQ(targets.skts.size(), 7u);
    // Cleared so StartClient's check sees this round's greeting, not the previous one.
    client_ = {};
    StartClient(c.own_wan);
    sockaddr_in peer = MakeAddr("127.0.0.9", targets.port);
    PPPP_Proto_Send_PunchTo(c.from_server ? raw_.skt(1) : stranger_, &client_, &peer);
    sockaddr_in nobody = MakeAddr("0.0.0.0", targets.port);
    PPPP_Proto_Send_PunchTo(raw_.skt(1), &client_, &nobody);
    mSecSleep(100);
    EXPECT_EQ(targets.Counts(), c.counts);
    PPPP_Connect_Break();
    // Ends each attempt before the next case starts a new one.
    EXPECT_EQ(attempt_.get(), ERROR_PPPP_USER_CONNECT_BREAK);
  }
}

// Once 0 is stored, a later answer cannot change it. A -2 is replaced by a later 0, but -4 is not.
TEST_F(ProtoThread, FirstAcceptanceOfTheP2PRequestIsFinal) {
  struct Case {
    const char* name;
    std::vector<int8_t> answers;
    int8_t result;
  } const cases[] = {
      {"accepted, then not online", {0, -2}, 0},
      {"not online, then accepted", {-2, 0}, 0},
      {"offline elsewhere, then accepted", {-4, 0}, -4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    client_ = {};
    StartClient();
    for (int8_t a : c.answers) {
      PPPP_Proto_Send_P2PReqAck(raw_.skt(0), &client_, a);
      // For the second answer this returns at once, so the 20 ms sleep is what gives the thread
      // time to handle it.
      ASSERT_TRUE(Eventually([&] { return P2PResult() != 1; }));
      mSecSleep(20);
    }
    EXPECT_EQ(P2PResult(), c.result);
    PPPP_Connect_Break();
    attempt_.get();
  }
}

TEST_F(ProtoThread, StrangersCannotEndTheAttempt) {
  StartClient();
  // A refusal from the servers' address but not a server's port, and a relay
  // ready message from nobody the session asked: both ignored.
  PPPP_Proto_Send_P2PReqAck(stranger_, &client_, -1);
  PPPP_Proto_Send_RlyRdy1(stranger_, &client_, "zqy", 0, kDid, 1);
  // After 200 ms the attempt is still running and the result still reads 1.
  EXPECT_EQ(attempt_.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  EXPECT_EQ(P2PResult(), 1);
  // The same refusal from a server ends it at the next tick.
  PPPP_Proto_Send_P2PReqAck(raw_.skt(2), &client_, -1);
  // The same refusal from a server's own port ends the connect with ERROR_PPPP_INVALID_ID.
  EXPECT_EQ(attempt_.get(), ERROR_PPPP_INVALID_ID);
}

// Three ready messages each differ from the session in one field: another device id, "zqx", or 1
// in place of 0. All three are ignored. The matching one completes the connect, and the session
// records the algorithm sent (0 for the short form) with Mode 0.
TEST_F(ProtoThread, ReadyMessageMustNameThisSessionAndSetsTheAlgorithm) {
  struct Case {
    const char* name;
    bool long_form;
    uint8_t algo;
  } const cases[] = {{"76-byte form", false, 0}, {"88-byte form", true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    client_ = {};
    StartClient();
    PPPP_Proto_Send_P2PRdy1(stranger_, &client_, "zqy", 0, "ABC-123456-OTHER", 1);
    PPPP_Proto_Send_P2PRdy1(stranger_, &client_, "zqx", 0, kDid, 1);
    PPPP_Proto_Send_P2PRdy1(stranger_, &client_, "zqy", 1, kDid, 1);
    EXPECT_EQ(attempt_.wait_for(std::chrono::milliseconds(150)), std::future_status::timeout);
    if (c.long_form) {
      PPPP_Proto_Send_P2PRdy1(stranger_, &client_, "zqy", 0, kDid, c.algo);
    } else {
      PPPP_Proto_Send_P2PRdy(stranger_, &client_, "zqy", 0, kDid);
    }
    const int handle = attempt_.get();
    ASSERT_GE(handle, 0);
    {
      std::lock_guard lock(TheLock);
      EXPECT_EQ(gSession[handle].nDRWAlgoRemoted, c.algo);
      EXPECT_EQ(gSession[handle].Mode, 0);
    }
    // Frees the session before the next case connects again.
    PPPP_ForceClose(handle);
  }
}

// A list fills one datagram: every relay it names is greeted, and the first
// one to answer, wherever it stands in the list, becomes the session's relay.
TEST_F(ProtoThread, GreetsEveryListedRelayAndTakesTheFirstToAnswer) {
  constexpr int kRelays = 79;  // as many as one MSG_LIST_REQ_ACK carries
  std::vector<int> relay_skts;
  std::vector<sockaddr_in> relays;
  for (int i = 0; i < kRelays; ++i) {
    uint16_t port = 0;
    relay_skts.push_back(BoundUdp("127.0.0.1", &port));
    relays.push_back(MakeAddr("127.0.0.1", port));
  }
  StartClient();
  // The list is sent only after the session's RLYReqResult reads -5.
  ASSERT_TRUE(Eventually([] { return Field([](Session& s) { return s.RLYReqResult.load(); }) == -5; }));
  ASSERT_GT(PPPP_Proto_Send_ListReqAck(raw_.skt(1), &client_, kRelays, relays.data()), 0);
  std::vector<bool> greeted(kRelays, false);
  // Up to 100 passes, 10 ms apart, each reading every relay socket without waiting, until each
  // relay has received a 4-byte MSG_RLY_HELLO.
  for (int pass = 0; pass < 100 && std::count(greeted.begin(), greeted.end(), true) < kRelays; ++pass) {
    for (int i = 0; i < kRelays; ++i) {
      uint8_t buf[64];
      sockaddr_in from{};
      if (over_time_receive(relay_skts[i], buf, sizeof(buf), &from, 0) == 4 && buf[1] == MSG_RLY_HELLO) {
        greeted[i] = true;
      }
    }
    mSecSleep(10);
  }
  EXPECT_EQ(std::count(greeted.begin(), greeted.end(), true), kRelays);
  // The last one answers first.
  PPPP_Proto_Send_RlyHelloAck(relay_skts.back(), &client_);
  uint8_t buf[64];
  sockaddr_in from{};
  // Only the relay that answered receives a 4-byte MSG_RLY_PORT, and RLYReqResult becomes -3.
  EXPECT_EQ(over_time_receive(relay_skts.back(), buf, sizeof(buf), &from, 1000), 4);
  EXPECT_EQ(buf[1], MSG_RLY_PORT);
  EXPECT_EQ(Field([](Session& s) { return s.RLYReqResult.load(); }), -3);
  for (int skt : relay_skts) close(skt);
}

// A reaction does not wait for TheLock, which every session's channel
// threads take for each datagram: a LAN search is answered while another
// thread holds it.
TEST_F(ProtoThread, ReactsWhileAnotherThreadHoldsTheLock) {
  StartClient();
  const int searcher = BoundUdp("127.0.0.1", nullptr);
  std::atomic<bool> answered{false};
  {
    // TheLock is held across both the send and the receive. If the reply needed the lock, the
    // receive would time out after 1 s and answered would stay false.
    std::lock_guard lock(TheLock);
    const Bytes search = H("F1 30 00 00");
    SendMessage(search.data(), search.size(), searcher, &client_);
    uint8_t buf[256];
    sockaddr_in from{};
    answered = over_time_receive(searcher, buf, sizeof(buf), &from, 1000) > 4 && buf[1] == MSG_PUNCH_PKT;
  }
  EXPECT_TRUE(answered.load());
  close(searcher);
}

// With bandwidth sharing on, a run order from the stranger leaves the state at 0. An order from
// server 0 makes the client send MSG_SDEV_LGN_CRC to a server within 200 ms, and the state becomes
// 1.
TEST_F(ProtoThread, OnlyAServerStartsTheSuperDevice) {
  ASSERT_EQ(PPPP_Share_Bandwidth(1), 0);
  Configure([](NetSettings& s) { s.sdev_pass_ms = 5; });
  StartClient();
  PPPP_Proto_Send_SDevRun(stranger_, &client_);
  mSecSleep(100);
  EXPECT_EQ(gSDevInfo.state.load(), 0);
  PPPP_Proto_Send_SDevRun(raw_.skt(0), &client_);
  const bool logged_in = raw_.AwaitSender(MSG_SDEV_LGN_CRC, 200).has_value();
  EXPECT_TRUE(logged_in);
  EXPECT_EQ(gSDevInfo.state.load(), 1);
  PPPP_Share_Bandwidth(0);
}

TEST(IcmpChecksum, MatchesTheInternetChecksum) {
  // RFC 1071's example words 0001 f203 f4f5 f6f7 sum to ddf2; the checksum is its complement.
  const uint8_t data[] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
  const uint16_t sum = icmp_chksum(data, sizeof(data));
  uint8_t wire[2];
  // Compares the bytes as they sit in memory: 22 0d is the complement of dd f2.
  std::memcpy(wire, &sum, 2);
  EXPECT_EQ(wire[0], 0x22);
  EXPECT_EQ(wire[1], 0x0d);
  const uint8_t odd[] = {0xff};
  // A single byte is checked against 0xff00, the complement of 0xff as a 16-bit value.
  EXPECT_EQ(icmp_chksum(odd, 1), static_cast<uint16_t>(~0xffu));
}

}  // namespace
}  // namespace norvale::p2p::test
