// The device-side listen: arguments, its schedules, login verdicts, breaks
// and the login status.
#include <gtest/gtest.h>

#include "meeting_support.h"

namespace norvale::p2p::test {
namespace {

// Each test gets a running server trio registered as kDid's servers and a fresh
// gLastNetDetectTime.
class Listen : public MeetingTest {
 protected:
  void SetUp() override {
    MeetingTest::SetUp();
    ASSERT_TRUE(trio_.Start());
    UseServers(trio_.port(), trio_.ServerString());
    gLastNetDetectTime = NowSeconds();
  }
  // Tick pauses of each length seen by the listen.
  int Count(uint32_t length) const { return length == 10 ? ticks10_ : ticks100_; }
  // Replaces the listen's pauses with counters. With real_pause each tick still sleeps 1 ms,
  // giving the trio time to answer; without it, ticks run back to back.
  void CountTicks(bool real_pause) {
    Configure([this, real_pause](NetSettings& s) {
      s.tick_sleep = [this, real_pause](uint32_t ms) {
        (ms == 10 ? ticks10_ : ticks100_)++;
        if (real_pause) mSecSleep(1);
      };
    });
  }
  tools::ServerTrio trio_;
  std::atomic<int> ticks10_{0};
  std::atomic<int> ticks100_{0};
};

TEST_F(Listen, RefusesBadArguments) {
  EXPECT_EQ(PPPP_Listen(nullptr, 5, 0, 1, ""), ERROR_PPPP_INVALID_PARAMETER);
  EXPECT_EQ(PPPP_Listen(kDid, 0, 0, 1, ""), ERROR_PPPP_INVALID_PARAMETER);
  // The time-out must be 1 to 86400 seconds: 0 and 86401 are refused.
  EXPECT_EQ(PPPP_Listen(kDid, 86401, 0, 1, ""), ERROR_PPPP_INVALID_PARAMETER);
  // An id with no registered servers is refused before any socket opens.
  EXPECT_EQ(PPPP_Listen("XYZ-000001-ABCDE", 5, 0, 1, ""), ERROR_PPPP_NO_SERVER_RECORD);
  // The longest time-out is taken; a break ends it.
  StartDevice(86400 | E_FLAG_FAST, 0);
  EXPECT_EQ(PPPP_Listen_Break(), 0);
  EXPECT_EQ(device_.get(), ERROR_PPPP_USER_LISTEN_BREAK);
  std::lock_guard lock(TheLock);
  // After the break, no slot keeps a socket open.
  for (int i = 0; i < kMaxSessions; ++i) EXPECT_EQ(gSession[i].skt, -1);
}

TEST_F(Listen, TimesOutAfterItsTicks) {
  CountTicks(false);
  EXPECT_EQ(PPPP_Listen(kDid, 2 | E_FLAG_FAST, 0, 0, ""), ERROR_PPPP_TIME_OUT);
  // With E_FLAG_FAST a 2 s listen pauses 10 ms each tick: 2000 / 10 = 200 ticks.
  EXPECT_EQ(Count(10), 200);
  EXPECT_EQ(PPPP_Listen(kDid, 2, 0, 0, ""), ERROR_PPPP_TIME_OUT);
  // Without the flag the pause is 100 ms: 2000 / 100 = 20 ticks.
  EXPECT_EQ(Count(100), 20);
}

TEST_F(Listen, LoginRefusalsEndTheListen) {
  CountTicks(true);
  struct Case {
    int8_t refusal;
    int result;
  } const cases[] = {{-1, ERROR_PPPP_INVALID_ID},
                     {-2, ERROR_PPPP_ID_OUT_OF_DATE},
                     {-3, ERROR_PPPP_INVALID_PREFIX},
                     {-9, ERROR_PPPP_INVALID_ID}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.refusal));
    tools::MeetScript script;
    script.login_result = c.refusal;
    // All three servers give the same verdict, so whichever answers first decides.
    for (int i = 0; i < 3; ++i) trio_.server(i).set_meet_script(script);
    EXPECT_EQ(PPPP_Listen(kDid, 60 | E_FLAG_FAST, 0, 1, ""), c.result);
  }
  uint8_t status = 9;
  EXPECT_EQ(PPPP_LoginStatus_Check(&status), 0);
  // Refused logins leave the login status at 0.
  EXPECT_EQ(status, 0);
}

TEST_F(Listen, LoginStatusLastsSixtySeconds) {
  EXPECT_EQ(PPPP_LoginStatus_Check(nullptr), ERROR_PPPP_INVALID_PARAMETER);
  struct Case {
    int32_t age_s;
    uint8_t status;
  } const cases[] = {{0, 1}, {60, 1}, {61, 0}};
  for (const Case& c : cases) {
    gLastSuccessLoginTime = NowSeconds() - c.age_s;
    uint8_t status = 9;
    EXPECT_EQ(PPPP_LoginStatus_Check(&status), 0);
    EXPECT_EQ(status, c.status) << c.age_s;
  }
  // 0 marks no login at all, which reads as status 0.
  gLastSuccessLoginTime = 0;
  uint8_t status = 9;
  PPPP_LoginStatus_Check(&status);
  EXPECT_EQ(status, 0);
  PPPP_DeInitialize();
  // After DeInitialize, both the status check and the listen break report NOT_INITIALIZED.
  EXPECT_EQ(PPPP_LoginStatus_Check(&status), ERROR_PPPP_NOT_INITIALIZED);
  EXPECT_EQ(PPPP_Listen_Break(), ERROR_PPPP_NOT_INITIALIZED);
}

TEST_F(Listen, MulticastAnnouncementsEveryOtherListen) {
  uint16_t port = 0;
  const int group = BoundUdp("127.0.0.1", &port);
  Configure([port](NetSettings& s) {
    s.mcast_client_port = port;
    s.multicast_group = "127.0.0.1";
    // An empty interface table sends the announcements only to the configured group address.
    s.interfaces = [] { return std::vector<NetInterface>{}; };
  });
  CountTicks(false);
  // Starting the counter at -1 makes the first of the three listens an announcing one.
  gLanMReqSerchListening_count = -1;
  std::vector<int> announced;
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(PPPP_Listen(kDid, 1 | E_FLAG_MULTICAST, 0, 0, ""), ERROR_PPPP_TIME_OUT);
    int n = 0;
    uint8_t buf[256];
    while (recv(group, buf, sizeof(buf), MSG_DONTWAIT) > 0) n += buf[1] == MSG_LAN_SEARCH_MULTICAST ? 1 : 0;
    announced.push_back(n);
  }
  close(group);
  // Listens alternate: 3 announcements, none, then 3 again.
  EXPECT_EQ(announced, (std::vector<int>{3, 0, 3}));
}

}  // namespace
}  // namespace norvale::p2p::test
