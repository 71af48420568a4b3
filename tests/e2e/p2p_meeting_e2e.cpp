// Client and device in separate processes meet on loopback by the device's
// LAN address, by punching through three rendezvous servers, and through a
// relay (regular and fast loops), carry a checksummed stream both ways
// through the session interface and close cleanly.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "../p2p/meeting_support.h"
#include "e2e/device_process.h"
#include "p2p/SE_API.h"
#include "relay/relay_server.h"
#include "support/child_process.h"

namespace norvale::p2p::test {
namespace {

uint32_t Fnv(uint32_t sum, const std::string& bytes) {
  for (char c : bytes) sum = (sum ^ static_cast<uint8_t>(c)) * 16777619u;
  return sum;
}

// The device peer in its own process, its output read through a pipe.
class DeviceProcess : public norvale::test::ChildProcess {
 public:
  bool Start(const std::string& server_list, uint16_t server_port, uint16_t lan_port, uint32_t flags) {
    return ChildProcess::Start({std::string(NORVALE_BINARY_DIR) + "/tools/p2pdevice/norvale_p2p_device",
                                kMeetingDid, server_list, std::to_string(flags)},
                               e2e::loopbackP2PEnvironment(server_port, lan_port));
  }
};

class P2PMeeting : public MeetingTest {
 protected:
  void SetUp() override {
    MeetingTest::SetUp();
    ASSERT_TRUE(trio_.Start());
    ASSERT_TRUE(relay_.Start());
    tools::MeetScript script;
    script.relays = {relay_.address()};
    for (int i = 0; i < 3; ++i) trio_.server(i).set_meet_script(script);
    UseServers(trio_.port(), trio_.ServerString());
  }
  bool DeviceLoggedIn() {
    for (int i = 0; i < 500; ++i) {
      sockaddr_in a{};
      if (trio_.server(0).DeviceAddress(kDid, &a) && trio_.server(1).DeviceAddress(kDid, &a) &&
          trio_.server(2).DeviceAddress(kDid, &a)) {
        return true;
      }
      mSecSleep(10);
    }
    return false;
  }
  tools::ServerTrio trio_;
  tools::RelayServer relay_{"127.0.0.5"};
};

TEST_F(P2PMeeting, ClientReachesDeviceProcessByEachPath) {
  struct Case {
    const char* name;
    int flags;
    const char* lan;
    int mode;
    bool lossy_relay;
  } const cases[] = {
      {"LAN address", E_FLAG_LAN, "127.0.0.1", 0, false},
      {"punching", E_FLAG_P2P, nullptr, 0, false},
      {"relay, regular loop", E_FLAG_RELAY, nullptr, 1, false},
      {"relay, fast loop", E_FLAG_FAST | E_FLAG_RELAY, nullptr, 1, false},
      // The first ready messages are lost and 5% of relayed datagrams: the
      // connect's repeated relay requests and the channels' resends get through.
      {"lossy relay", E_FLAG_RELAY, nullptr, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tools::RelayScript script;
    if (c.lossy_relay) {
      script.drop_ready = 2;
      Impairment loss;
      loss.drop = 0.05;
      loss.seed = 11;
      script.impairment = loss;
    }
    relay_.set_script(script);
    const int forwarded_before = relay_.forwarded();
    DeviceProcess device;
    ASSERT_TRUE(device.Start("127.0.0.2,127.0.0.3,127.0.0.4", trio_.port(), lan_port_, 20 | E_FLAG_FAST));
    ASSERT_TRUE(DeviceLoggedIn());
    const int handle = SE_Connect(kDid, 0, 15, c.flags, c.lan);
    ASSERT_GE(handle, 0);
    st_SE_SessionInfo info{};
    ASSERT_EQ(SE_CheckSessionInfo(handle, &info), 0);
    EXPECT_EQ(info.bMode, c.mode);
    const std::string first = device.Line(5000);
    EXPECT_EQ(first.rfind("listen ", 0), 0u) << first;
    EXPECT_NE(first.find(" mode " + std::to_string(c.mode)), std::string::npos) << first;
    // All packets go out before the echoes are read, so the stream flows
    // both ways at once.
    uint32_t sum = 2166136261u;
    std::vector<std::string> sent;
    for (int i = 0; i < 40; ++i) {
      std::string packet(static_cast<size_t>(1 + (i * 7919) % 30000), '\0');
      for (size_t k = 0; k < packet.size(); ++k) packet[k] = static_cast<char>(i * 31 + k * 7);
      const uint8_t kind = static_cast<uint8_t>(i % 2);
      ASSERT_EQ(SE_Send(handle, packet.data(), static_cast<int>(packet.size()), kind),
                static_cast<int>(packet.size()));
      sum = Fnv(sum, packet);
      sent.push_back(std::move(packet));
    }
    for (size_t i = 0; i < sent.size(); ++i) {
      std::string echo(32768, '\0');
      int size = static_cast<int>(echo.size());
      uint8_t echoed_kind = 9;
      ASSERT_EQ(SE_Recv(handle, echo.data(), &size, 5, &echoed_kind), 0) << i;
      echo.resize(static_cast<size_t>(size));
      ASSERT_EQ(echo, sent[i]) << i;
      EXPECT_EQ(echoed_kind, i % 2);
    }
    EXPECT_EQ(PPPP_Close(handle), 0);
    char expected[64];
    std::snprintf(expected, sizeof(expected), " sum %08x end ", sum);
    const std::string last = device.Line(15000);
    const size_t at = last.find(expected);
    ASSERT_NE(at, std::string::npos) << last;
    const int end = std::atoi(last.c_str() + at + std::strlen(expected));
    // Over a lossy relay the one close datagram may be lost: the device then
    // ends when the client falls silent.
    if (c.lossy_relay) {
      EXPECT_TRUE(end == ERROR_PPPP_SESSION_CLOSED_REMOTE || end == ERROR_PPPP_SESSION_CLOSED_TIMEOUT)
          << last;
    } else {
      EXPECT_EQ(end, ERROR_PPPP_SESSION_CLOSED_REMOTE) << last;
    }
    EXPECT_EQ(device.Wait(5000), 0);
    EXPECT_EQ(relay_.forwarded() > forwarded_before, c.mode == 1) << "the stream went through the relay";
  }
}

}  // namespace
}  // namespace norvale::p2p::test
