// Network detection against three scripted rendezvous servers on loopback.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "p2p_fixture.h"
#include "rendezvous/rendezvous_server.h"

namespace norvale::p2p::test {
namespace {

using tools::HelloScript;

// Device id that SetUp registers with the trio's server string. Refusals shows that an id never
// passed to PPPP_SetServInfo makes detection time out.
const char* const kDid = "ABC-123456-DEFGH";

// Every test starts with three scripted servers running, the library initialised, kDid registered
// and the detect timestamp cleared. LoopbackLibrary::TearDown de-initialises afterwards.
class NetworkDetect : public LoopbackLibrary {
 protected:
  void SetUp() override {
    LoopbackLibrary::SetUp();
    // The trio must be running before its port can be copied into the settings. A fatal assertion
    // here keeps the test body from running at all.
    ASSERT_TRUE(trio_.Start());
    // Configure edits the current settings, so the loopback probe host and the 1200 ms budget set
    // by the base fixture stay in place.
    Configure([this](NetSettings& s) { s.server_port = trio_.port(); });
    ASSERT_EQ(PPPP_Initialize("1"), 0);
    ASSERT_EQ(PPPP_SetServInfo(kDid, trio_.ServerString().c_str()), 0);
    // Cleared so a test can tell whether a call recorded a detection time. Refusals relies on it
    // staying zero.
    gLastNetDetectTime = 0;
  }
  tools::ServerTrio trio_;
};

TEST_F(NetworkDetect, TellsEachNatType) {
  struct Case {
    const char* name;
    HelloScript scripts[3];
    int nat_type;
    uint8_t server_hello;
  };
  HelloScript normal;
  HelloScript silent;
  silent.silent = true;
  HelloScript other_port_seen;
  other_port_seen.reported_port_delta = 1;
  HelloScript other_address_seen;
  other_address_seen.reported_address = "127.0.0.9";
  HelloScript answers_from_other_port;
  answers_from_other_port.answer_from_other_port = true;
  // Each row gives one script per server index, the expected NAT type and whether any server was
  // heard. bInternetReached is expected to follow the hello flag exactly.
  const Case cases[] = {
      {"all silent", {silent, silent, silent}, 0, 0},
      {"one answers", {normal, silent, silent}, 0, 1},
      {"an answer from another server port", {normal, answers_from_other_port, normal}, 1, 1},
      {"all see the same port", {normal, normal, normal}, 2, 1},
      {"two answer alike, third silent", {normal, silent, normal}, 2, 1},
      {"two see different ports", {normal, other_port_seen, normal}, 3, 1},
      {"two see different addresses", {normal, other_address_seen, normal}, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Servers keep a script until it is replaced, so every case sets all three.
    for (int i = 0; i < 3; ++i) trio_.server(i).set_hello_script(c.scripts[i]);
    // Reset for each case so the nonzero check below proves this call wrote the time, not an
    // earlier case.
    gLastNetDetectTime = 0;
    st_PPPP_NetStatus net{};
    ASSERT_EQ(PPPP_NetworkDetect(&net, 0, kDid), 0);
    EXPECT_EQ(net.NATType, c.nat_type);
    EXPECT_EQ(net.bFlagServerHello, c.server_hello);
    EXPECT_EQ(net.bInternetReached, c.server_hello);
    EXPECT_EQ(net.bDetectStarted, 1);
    // GetNetInfo is the library's stored copy, so the result is kept globally as well as written
    // into net.
    EXPECT_EQ(GetNetInfo().NATType, c.nat_type);
    EXPECT_NE(gLastNetDetectTime.load(), 0);
    if (c.server_hello != 0) {
      EXPECT_STREQ(net.MyLanIP, "127.0.0.1");
      EXPECT_STREQ(GetNetInfo().MyLanIP, "127.0.0.1");
    }
    if (c.nat_type == 4) {
      // The first answer names the public address, whichever server it came from.
      EXPECT_TRUE(std::string(net.MyWanIP) == "127.0.0.1" || std::string(net.MyWanIP) == "127.0.0.9");
    } else if (c.server_hello != 0) {
      EXPECT_STREQ(net.MyWanIP, "127.0.0.1");
    } else {
      EXPECT_STREQ(net.MyWanIP, "0.0.0.0");
      EXPECT_STREQ(net.MyLanIP, "0.0.0.0");
    }
  }
}

TEST_F(NetworkDetect, AnswersFromOtherHostsAreIgnored) {
  // Whoever is not a server cannot set our public address or NAT type.
  HelloScript impostor;
  impostor.answer_from_address = "127.0.0.5";
  impostor.reported_address = "127.0.0.9";
  trio_.server(0).set_hello_script(impostor);
  st_PPPP_NetStatus net{};
  ASSERT_EQ(PPPP_NetworkDetect(&net, 0, kDid), 0);
  EXPECT_EQ(net.NATType, 2);
  EXPECT_STREQ(net.MyWanIP, "127.0.0.1");
}

TEST_F(NetworkDetect, StrayTrafficDoesNotStretchTheWait) {
  HelloScript silent;
  silent.silent = true;
  for (int i = 0; i < 3; ++i) trio_.server(i).set_hello_script(silent);
  uint16_t port = 0;
  // Binds an ephemeral port only to learn a free number, then closes it so PPPP_NetworkDetect can
  // bind that port itself.
  close(BoundUdp("0.0.0.0", &port));
  std::atomic<bool> stop{false};
  std::thread flood([&] {
    LoopbackPair pair;
    sockaddr_in to = MakeAddr("127.0.0.1", port);
    const Bytes junk = H("F1 01 00 10") + Z(16);  // a HELLO_ACK, but not from a server
    const Bytes noise = H("17 00");
    while (!stop) {
      SendMessage(junk.data(), junk.size(), pair.tx(), &to);
      SendMessage(noise.data(), noise.size(), pair.tx(), &to);
      mSecSleep(5);
    }
  });
  st_PPPP_NetStatus net{};
  const int result = PPPP_NetworkDetect(&net, port, kDid);
  stop = true;
  flood.join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(net.bFlagServerHello, 0);
  EXPECT_EQ(net.NATType, 0);
}

TEST_F(NetworkDetect, ListenBreakEndsTheWaitWithoutALanAddress) {
  gFlagUserBreakListen = 1;
  SetNetInfoLanIP("10.9.9.9");
  st_PPPP_NetStatus net{};
  net.NATType = 3;
  ASSERT_EQ(PPPP_NetworkDetect(&net, 0, kDid), 0);
  EXPECT_NE(gLastNetDetectTime.load(), 0);
  EXPECT_STREQ(GetNetInfo().MyLanIP, "10.9.9.9");
  EXPECT_EQ(net.NATType, 3);
  EXPECT_EQ(GetNetInfo().NATType, 3);
}

TEST_F(NetworkDetect, Refusals) {
  st_PPPP_NetStatus net{};
  EXPECT_EQ(PPPP_NetworkDetect(&net, 0, "NOT-REGISTERED-ID"), ERROR_PPPP_TIME_OUT);
  EXPECT_EQ(PPPP_NetworkDetect(nullptr, 0, kDid), ERROR_PPPP_INVALID_PARAMETER);
  EXPECT_EQ(PPPP_NetworkDetectByServer(&net, 0, "p=127.0.0.2;"), ERROR_PPPP_INVALID_PARAMETER);
  // None of the refused calls counts as a detection, so the timestamp stays zero.
  EXPECT_EQ(gLastNetDetectTime.load(), 0);
  // A given port that is taken.
  uint16_t port = 0;
  // The socket stays bound through the call, so the given port is busy and the bind failure is
  // reported.
  const int taken = BoundUdp("0.0.0.0", &port);
  EXPECT_EQ(PPPP_NetworkDetect(&net, port, kDid), ERROR_PPPP_UDP_PORT_BIND_FAILED);
  EXPECT_EQ(gLastNetDetectTime.load(), 0);
  close(taken);
}

}  // namespace
}  // namespace norvale::p2p::test
