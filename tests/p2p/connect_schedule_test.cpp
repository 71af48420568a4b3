// The attempt loops' schedules, stepped tick by tick through the tick seam
// against raw server sockets.
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "meeting_support.h"

namespace norvale::p2p::test {
namespace {

// Raw server sockets record each message they receive, along with the tick at which it was
// drained.
class ConnectSchedule : public MeetingTest {
 protected:
  void SetUp() override {
    MeetingTest::SetUp();
    ASSERT_TRUE(raw_.Start());
    UseServers(raw_.port(), "p=127.0.0.2,127.0.0.3,127.0.0.4;");
    // LAN searches land on server 1's socket, multicast searches on server 0's.
    Configure([&](NetSettings& s) {
      s.lan_search_port = raw_.port();
      s.mcast_device_port = raw_.port();
      s.multicast_group = "127.0.0.2";
    });
    // A detection time of now means the connect does not detect first.
    gLastNetDetectTime = NowSeconds();  // no detection in the way
  }
  // Runs one connect; at accept_tick server 0 accepts the P2P request.
  int Run(int flags, int accept_tick) {
    int tick = 0;
    Configure([&](NetSettings& s) {
      // Only 10 ms sleeps count as ticks; messages drained during any other sleep are recorded
      // with tick -1.
      s.tick_sleep = [&, accept_tick](uint32_t ms) {
        if (ms != 10) {
          raw_.Drain(-1, &seen_);
          return;
        }
        raw_.Drain(tick, &seen_);
        // `tick` starts at 0, so an `accept_tick` of -1 never accepts.
        if (tick == accept_tick) Accept();
        ++tick;
      };
    });
    return PPPP_Connect(kDid, 0, 15, flags, "127.0.0.3");
  }
  // Acknowledges the first P2P request seen through server 0's socket, then waits up to about 500
  // ms for some open session to record a P2P request result of 0.
  void Accept() {
    for (Seen& s : seen_) {
      if (s.type != MSG_P2P_REQ) continue;
      PPPP_Proto_Send_P2PReqAck(raw_.skt(0), &s.from, 0);
      break;
    }
    for (int i = 0; i < 500; ++i) {
      {
        std::lock_guard lock(TheLock);
        for (int h = 0; h < kMaxSessions; ++h) {
          if (gSession[h].skt >= 0 && gSession[h].P2PReqResult.load() == 0) return;
        }
      }
      mSecSleep(1);
    }
  }
  // Ticks at which server `server` received a type.
  std::set<int> Ticks(uint8_t type, int server) const {
    std::set<int> out;
    for (const Seen& s : seen_) {
      if (s.type == type && s.server == server) out.insert(s.tick);
    }
    return out;
  }
  RawServers raw_;
  std::vector<Seen> seen_;
};

// Each case lists the ticks at which each kind of message arrived. With flags 5 no P2P requests
// arrive, and the relay list request starts at tick 0 rather than 300.
TEST_F(ConnectSchedule, EachLoopSendsAtItsTicks) {
  struct Case {
    const char* name;
    int flags;
    int accept_tick;
    std::set<int> p2p;
    std::set<int> lan;
    std::set<int> relay_list;
    std::set<int> multicast;
    uint8_t variant;
  };
  const Case cases[] = {
      {"regular 7, accepted at 30",
       7,
       30,
       {0, 100, 200, 300, 400},
       {0, 100, 200},
       {300, 590, 880, 1200},
       {},
       0},
      {"regular 5, no P2P", 5, -1, {}, {0, 100, 200}, {0, 290, 580, 900, 1190}, {}, 0},
      {"fast relay only", E_FLAG_FAST | E_FLAG_RELAY, -1, {}, {}, {0, 400, 800, 1200}, {}, 0},
      {"fast P2P and relay with multicast",
       E_FLAG_FAST | E_FLAG_MULTICAST | E_FLAG_P2P | E_FLAG_RELAY | E_FLAG_LAN,
       -1,
       {0, 100, 200, 300, 400},
       {50, 100},
       {80, 400, 800, 1200},
       {-1, 2, 7},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seen_.clear();
    // Every case, including the one whose request is accepted at tick 30, ends in
    // ERROR_PPPP_TIME_OUT.
    EXPECT_EQ(Run(c.flags, c.accept_tick), ERROR_PPPP_TIME_OUT);
    EXPECT_EQ(Ticks(MSG_P2P_REQ, 2), c.p2p);
    EXPECT_EQ(Ticks(MSG_LAN_SEARCH, 1), c.lan);
    EXPECT_EQ(Ticks(MSG_LIST_REQ1, 0), c.relay_list);
    EXPECT_EQ(Ticks(MSG_LAN_SEARCH_MULTICAST, 0), c.multicast);
    // In every case, exactly one HELLO reaches server 1, outside the ticks.
    EXPECT_EQ(Ticks(MSG_HELLO, 1), std::set<int>{-1});
    for (const Seen& s : seen_) {
      if (s.type != MSG_P2P_REQ) continue;
      char prefix[8], did[64];
      // Preset to values that the read is expected to overwrite, so a read that leaves `variant`
      // untouched fails the check below.
      uint32_t number = 1;
      uint8_t variant = 9;
      sockaddr_in local{};
      ASSERT_EQ(PPPP_Proto_Read_P2PReq(s.payload.data(), static_cast<uint16_t>(s.payload.size()), prefix,
                                       &number, did, &variant, &local),
                0);
      EXPECT_STREQ(prefix, "zqy");
      EXPECT_STREQ(did, kDid);
      EXPECT_EQ(variant, c.variant);
    }
  }
}

// With either timeout argument, the fast relay attempt runs all 1201 ticks.
TEST_F(ConnectSchedule, TimeOutArgumentDoesNotBoundTheAttempt) {
  for (uint32_t timeout : {1u, 100u}) {
    int ticks = 0;
    Configure([&](NetSettings& s) { s.tick_sleep = [&](uint32_t ms) { ticks += ms == 10 ? 1 : 0; }; });
    EXPECT_EQ(PPPP_Connect(kDid, 0, timeout, E_FLAG_FAST | E_FLAG_RELAY, nullptr), ERROR_PPPP_TIME_OUT);
    EXPECT_EQ(ticks, 1201);
  }
}

}  // namespace
}  // namespace norvale::p2p::test
