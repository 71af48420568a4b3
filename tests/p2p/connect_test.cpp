// The client connect against a listening device of the same process and
// three rendezvous servers on loopback: meetings, refusals and breaks.
#include <algorithm>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "meeting_support.h"
#include "p2p/SE_API.h"
#include "session_support.h"

namespace norvale::p2p::test {
namespace {

// Runs connects against three rendezvous servers on loopback that share one port.
class Connect : public MeetingTest {
 protected:
  void SetUp() override {
    MeetingTest::SetUp();
    ASSERT_TRUE(trio_.Start());
    UseServers(trio_.port(), trio_.ServerString());
  }
  void AllServers(const tools::MeetScript& script) {
    for (int i = 0; i < 3; ++i) trio_.server(i).set_meet_script(script);
  }
  // Polls for up to about 2 s (200 × 10 ms) until servers 0 and 2 both hold the device's address.
  bool DeviceLoggedIn() {
    for (int i = 0; i < 200; ++i) {
      sockaddr_in a{};
      if (trio_.server(0).DeviceAddress(kDid, &a) && trio_.server(2).DeviceAddress(kDid, &a)) return true;
      mSecSleep(10);
    }
    return false;
  }
  // Carries 100 KB each way between two open sessions and checks them.
  static void CarryStream(int a, int b) {
    std::vector<char> out(100000);
    Stream gen(7);
    for (char& c : out) c = static_cast<char>(gen.Next());
    ASSERT_EQ(PPPP_Write(a, 0, out.data(), static_cast<int>(out.size())), 100000);
    ASSERT_EQ(PPPP_Write(b, 1, out.data(), static_cast<int>(out.size())), 100000);
    for (auto [reader, channel] : {std::pair{b, 0}, std::pair{a, 1}}) {
      std::vector<char> in(out.size());
      int got = 0;
      for (int i = 0; i < 500 && got < static_cast<int>(in.size()); ++i) {
        // `n` goes in as the room left and comes back as the bytes read; a timeout may still
        // return part of the data.
        int n = static_cast<int>(in.size()) - got;
        const int rc = PPPP_Read(reader, static_cast<uint8_t>(channel), in.data() + got, &n, 20);
        ASSERT_TRUE(rc == 0 || rc == ERROR_PPPP_TIME_OUT) << rc;
        got += n;
      }
      EXPECT_EQ(got, static_cast<int>(in.size()));
      EXPECT_TRUE(in == out) << "channel " << channel;
    }
  }
  tools::ServerTrio trio_;
};

// Each bad argument must be refused with no slot left holding a socket.
TEST_F(Connect, RefusesBadArgumentsBeforeTakingASlot) {
  // A 64-character id is refused as invalid rather than as a bad parameter.
  const std::string long_id(64, 'A');
  struct Case {
    const char* name;
    const char* did;
    int flags;
    const char* lan;
    int result;
  } const cases[] = {
      {"no id", nullptr, 7, nullptr, ERROR_PPPP_INVALID_PARAMETER},
      {"flags 0", kDid, 0, nullptr, ERROR_PPPP_INVALID_PARAMETER},
      {"LAN only without address", kDid, E_FLAG_LAN, nullptr, ERROR_PPPP_INVALID_PARAMETER},
      {"LAN only with empty address", kDid, E_FLAG_LAN, "", ERROR_PPPP_INVALID_PARAMETER},
      {"64-character id", long_id.c_str(), 7, nullptr, ERROR_PPPP_INVALID_ID},
      {"unregistered id", "XYZ-000001-ABCDE", 7, nullptr, ERROR_PPPP_NO_SERVER_RECORD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PPPP_Connect(c.did, 0, 15, c.flags, c.lan), c.result);
  }
  std::lock_guard lock(TheLock);
  for (int i = 0; i < kMaxSessions; ++i) EXPECT_EQ(gSession[i].skt, -1);
}

// With every slot reserved, the connect gives ERROR_PPPP_MAX_SESSION; the slots are freed
// afterwards so later tests start clean.
TEST_F(Connect, AllSlotsTakenGives17) {
  std::vector<int> held;
  for (int i = 0; i < kMaxSessions; ++i) held.push_back(ReserveSessionSlot());
  EXPECT_EQ(PPPP_Connect(kDid, 0, 15, E_FLAG_FAST | E_FLAG_RELAY, nullptr), ERROR_PPPP_MAX_SESSION);
  for (int h : held) FreeSlot(h);
}

TEST_F(Connect, MeetsDeviceByItsLanAddressAndCarriesAStream) {
  StartDevice(5 | E_FLAG_FAST, 0);
  const int client = PPPP_Connect(kDid, 0, 15, E_FLAG_LAN, "127.0.0.1");
  ASSERT_GE(client, 0);
  const int device = device_.get();
  ASSERT_GE(device, 0);
  EXPECT_EQ(Mode(client), 0);
  EXPECT_EQ(Mode(device), 0);
  CarryStream(client, device);
  EXPECT_EQ(PPPP_Close(client), 0);
  EXPECT_EQ(PPPP_Close(device), 0);
}

// The device's second argument here is 1, and the connect waits until the servers know the device,
// so a P2P-only connect can punch through.
TEST_F(Connect, MeetsLoggedInDeviceByPunching) {
  StartDevice(5 | E_FLAG_FAST, 1);
  ASSERT_TRUE(DeviceLoggedIn());
  const int client = PPPP_Connect(kDid, 0, 15, E_FLAG_P2P, nullptr);
  ASSERT_GE(client, 0);
  const int device = device_.get();
  ASSERT_GE(device, 0);
  EXPECT_EQ(Mode(client), 0);
  st_PPPP_SessionInfo info{};
  ASSERT_EQ(PPPP_Check(device, &info), 0);
  // The device end reports `bCorD` as 1.
  EXPECT_EQ(info.bCorD, 1);
  CarryStream(client, device);
  uint8_t logged_in = 0;
  EXPECT_EQ(PPPP_LoginStatus_Check(&logged_in), 0);
  EXPECT_EQ(logged_in, 1);
  // Both ends tell the servers the meeting is done.
  EXPECT_GE(trio_.server(0).count(MSG_RLY_P2P_RDY_NOTIF), 2);
  PPPP_Close(client);
  PPPP_Close(device);
}

// Server answers map to results: -1 to invalid id, -3 to invalid prefix, any other refusal (here
// -7) to device not online; an answer of 0 without a refusal also means not online.
TEST_F(Connect, MapsServerRefusals) {
  QuickTicks();
  struct Case {
    const char* name;
    bool refuse;
    int8_t answer;
    int result;
  } const cases[] = {
      {"invalid id", true, -1, ERROR_PPPP_INVALID_ID},
      {"invalid prefix", true, -3, ERROR_PPPP_INVALID_PREFIX},
      {"other refusal", true, -7, ERROR_PPPP_DEVICE_NOT_ONLINE},
      {"device not logged in", false, 0, ERROR_PPPP_DEVICE_NOT_ONLINE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tools::MeetScript script;
    script.refuse_p2p = c.refuse;
    script.p2p_result = c.answer;
    AllServers(script);
    EXPECT_EQ(PPPP_Connect(kDid, 0, 15, E_FLAG_P2P, nullptr), c.result);
  }
}

// With the servers silent, a P2P connect ends in ERROR_PPPP_TIME_OUT.
TEST_F(Connect, NobodyAnsweringTimesOut) {
  QuickTicks();
  tools::MeetScript silent;
  silent.silent_p2p = true;
  AllServers(silent);
  EXPECT_EQ(PPPP_Connect(kDid, 0, 1, E_FLAG_P2P, nullptr), ERROR_PPPP_TIME_OUT);
}

TEST_F(Connect, BreaksStopOnlyTheAttemptTheyName) {
  QuickTicks();
  const char* const other = "XYZ-000001-ABCDE";
  ASSERT_EQ(PPPP_SetServInfo(other, trio_.ServerString().c_str()), 0);
  tools::MeetScript refuse;
  refuse.refuse_p2p = true;
  AllServers(refuse);
  // The other id's connect ends at once and leaves its slot named in its record.
  ASSERT_EQ(PPPP_Connect(other, 0, 15, E_FLAG_P2P, nullptr), ERROR_PPPP_INVALID_ID);
  AllServers(tools::MeetScript{});
  {
    std::lock_guard lock(TheLock);
    // Steps `gLastHandle` back one, wrapping: 3 becomes 2, and 0 becomes kMaxSessions - 1. Adding
    // kMaxSessions keeps the sum from going negative.
    gLastHandle = (gLastHandle + kMaxSessions - 1) % kMaxSessions;  // the next connect reuses that slot
  }
  auto attempt =
      std::async(std::launch::async, [] { return PPPP_Connect(kDid, 0, 15, E_FLAG_P2P, nullptr); });
  // Gives the attempt time to be running before the breaks.
  mSecSleep(100);
  // Breaking an id with server info returns 0 even though no attempt for it is running.
  EXPECT_EQ(PPPP_Connect_Break_By(other), 0);
  EXPECT_EQ(attempt.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
      << "a late break for another id stopped this attempt";
  EXPECT_EQ(PPPP_Connect_Break_By(kDid), 0);
  EXPECT_EQ(attempt.get(), ERROR_PPPP_USER_CONNECT_BREAK);
  // An id with no server info gives ERROR_PPPP_NO_SERVER_RECORD.
  EXPECT_EQ(PPPP_Connect_Break_By("NOT-000000-KNOWN"), ERROR_PPPP_NO_SERVER_RECORD);
}

// After a library-wide break, the next connect still runs and gets the servers' refusal, so the
// break does not carry over.
TEST_F(Connect, LibraryWideBreakStopsTheAttemptOnly) {
  QuickTicks();
  tools::MeetScript silent;
  silent.silent_p2p = true;
  AllServers(silent);
  auto attempt =
      std::async(std::launch::async, [] { return PPPP_Connect(kDid, 0, 15, E_FLAG_P2P, nullptr); });
  mSecSleep(100);
  EXPECT_EQ(PPPP_Connect_Break(), 0);
  EXPECT_EQ(attempt.get(), ERROR_PPPP_USER_CONNECT_BREAK);
  tools::MeetScript refuse;
  refuse.refuse_p2p = true;
  AllServers(refuse);
  EXPECT_EQ(PPPP_Connect(kDid, 0, 15, E_FLAG_P2P, nullptr), ERROR_PPPP_INVALID_ID);
}

// Runs f on its own thread: its result, or nothing when it has not returned
// within limit_ms (the thread is then left behind).
std::optional<int> ReturnsWithin(std::function<int()> f, uint32_t limit_ms) {
  // The promise is shared with the thread, so a detached thread that outlives this call can still
  // set its value.
  auto done = std::make_shared<std::promise<int>>();
  std::future<int> result = done->get_future();
  std::thread([f = std::move(f), done] { done->set_value(f()); }).detach();
  if (result.wait_for(std::chrono::milliseconds(limit_ms)) != std::future_status::ready) return std::nullopt;
  return result.get();
}

// The session interface stops a connect or a listen before it de-initialises;
// the attempt then frees its own slot, and neither call waits for the other.
TEST_F(Connect, DeInitialisingDuringAConnectOrListenReturns) {
  struct Case {
    const char* name;
    std::function<int()> attempt;
    // The result is a break if de-initialising stopped the attempt, or not-initialised if the
    // attempt began too late.
    std::vector<int> results;  // a break, or too late to start
  } const cases[] = {
      {"connect with detection",
       [] { return SE_Connect(kDid, 0, 3600, 7, nullptr); },
       {ERROR_PPPP_USER_CONNECT_BREAK, ERROR_PPPP_NOT_INITIALIZED}},
      {"fast relay connect",
       [] { return SE_Connect(kDid, 0, 3600, E_FLAG_FAST | E_FLAG_RELAY, nullptr); },
       {ERROR_PPPP_USER_CONNECT_BREAK, ERROR_PPPP_NOT_INITIALIZED}},
      {"listen",
       [] { return SE_Listen(kDid, 0, 3600); },
       {ERROR_PPPP_USER_LISTEN_BREAK, ERROR_PPPP_NOT_INITIALIZED}},
  };
  // Silent servers give no verdict, so each attempt is still running when de-initialisation
  // starts.
  tools::MeetScript silent;  // no verdict on the device: the attempts run on
  silent.silent_p2p = true;
  AllServers(silent);
  // Three rounds of initialising, attempting and de-initialising in turn.
  for (int round = 0; round < 3; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
      ASSERT_EQ(SE_Initialize(), 0);
      ASSERT_EQ(SE_SetServInfo(kDid, "127.0.0.2,127.0.0.3,127.0.0.4", 0), 0);
      // A last detection time of 0 makes the connect with detection detect again in each round.
      gLastNetDetectTime = 0;  // the connect with detection detects again
      auto attempt = std::async(std::launch::async, c.attempt);
      mSecSleep(150);
      // De-initialising runs on its own thread, so a hang shows up as a failure within 5 s instead
      // of blocking the test.
      const std::optional<int> deinit = ReturnsWithin(SE_DeInitialize, 5000);
      ASSERT_TRUE(deinit.has_value()) << "de-initialisation hangs";
      EXPECT_EQ(*deinit, 0);
      ASSERT_EQ(attempt.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the attempt hangs";
      const int result = attempt.get();
      EXPECT_NE(std::find(c.results.begin(), c.results.end(), result), c.results.end()) << result;
      std::lock_guard lock(TheLock);
      // Whatever its result, each attempt must have freed its slot.
      for (int i = 0; i < kMaxSessions; ++i) EXPECT_EQ(gSession[i].skt, -1) << i;
    }
  }
}

}  // namespace
}  // namespace norvale::p2p::test
