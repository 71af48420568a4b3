// The super-device relay between a raw client and a raw device on loopback.
#include "p2p/super_device.h"

#include <gtest/gtest.h>

#include "meeting_support.h"
#include "session_support.h"

namespace norvale::p2p::test {
namespace {

class SuperDevice : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    ASSERT_TRUE(raw_.Start());
    Configure([this](NetSettings& s) {
      s.server_port = raw_.port();
      s.sdev_pass_ms = 5;
    });
    ASSERT_EQ(PPPP_SetServInfo("LOOPBACK-000000-PAIR", "p=127.0.0.2,127.0.0.3,127.0.0.4;"), 0);
    int b = -1;
    ASSERT_EQ(PairLoopbackSessions(&a_, &b, 1, 1), 0);
    client_ = BoundUdp("127.0.0.1", nullptr);
    device_ = BoundUdp("127.0.0.1", nullptr);
    stranger_ = BoundUdp("127.0.0.1", nullptr);
  }
  void TearDown() override {
    PPPP_Share_Bandwidth(0);
    for (int s : {client_, device_, stranger_}) close(s);
    SessionTest::TearDown();
  }
  // The next datagram on skt within wait_ms whose type is not skipped.
  static std::optional<Bytes> Next(int skt, uint32_t wait_ms, uint8_t skip = 0xFF) {
    const uint32_t start = getTickCount();
    while (getTickCount() - start < wait_ms) {
      Bytes buf(1600);
      sockaddr_in from{};
      const int n = over_time_receive(skt, buf.data(), buf.size(), &from, 10);
      if (n <= 0) continue;
      buf.resize(static_cast<size_t>(n));
      if (buf[1] == skip) continue;
      return buf;
    }
    return std::nullopt;
  }
  RawServers raw_;
  int a_ = -1;
  int client_ = -1, device_ = -1, stranger_ = -1;
};

TEST_F(SuperDevice, RelaysOnlyBetweenTheSessionsTwoSides) {
  EXPECT_FALSE(StartSuperDevice(a_)) << "sharing is off";
  ASSERT_EQ(PPPP_Share_Bandwidth(1), 0);
  ASSERT_TRUE(StartSuperDevice(a_));
  EXPECT_FALSE(StartSuperDevice(a_)) << "one relay at a time";

  // It logs in at the servers; its address is where the login came from.
  sockaddr_in relay = raw_.AwaitSender(MSG_SDEV_LGN_CRC, 200).value_or(sockaddr_in{});
  ASSERT_NE(relay.sin_port, 0);
  relay.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

  ASSERT_GT(PPPP_Proto_Send_RlyPort(client_, &relay), 0);
  const auto port_ack = Next(client_, 1000);
  ASSERT_TRUE(port_ack);
  uint32_t magic = 0;
  uint16_t port = 0;
  ASSERT_EQ(PPPP_Proto_Read_RlyPortAck(port_ack->data() + 4, static_cast<uint16_t>(port_ack->size() - 4),
                                       &magic, &port),
            0);
  EXPECT_EQ(port, ntohs(relay.sin_port));

  // Another word, or another length, is not an announcement.
  PPPP_Proto_Send_RlyPkt(client_, &relay, "zqy", 0, "ABC-123456-DEFGH", 0, magic + 1, 1);
  const Bytes short_pkt = H("F1 83 00 04 00 00 00 00");
  SendMessage(short_pkt.data(), short_pkt.size(), device_, &relay);
  PPPP_Proto_Send_RlyPkt(device_, &relay, "zqy", 0, "ABC-123456-DEFGH", 1, magic, 1);
  EXPECT_FALSE(Next(device_, 100, MSG_RLY_PORT_ACK)) << "paired without a client";
  PPPP_Proto_Send_RlyPkt(client_, &relay, "zqy", 0, "ABC-123456-DEFGH", 0, magic, 1);
  for (int side : {client_, device_}) {
    const auto ready = Next(side, 1000, MSG_RLY_PORT_ACK);
    ASSERT_TRUE(ready);
    EXPECT_EQ((*ready)[1], MSG_RLY_RDY);
  }

  const Bytes from_client = H("F1 E0 00 02 AA BB");
  const Bytes from_device = H("F1 E1 00 02 CC DD");
  const Bytes from_stranger = H("F1 E0 00 02 EE FF");
  SendMessage(from_client.data(), from_client.size(), client_, &relay);
  EXPECT_EQ(Next(device_, 1000, MSG_RLY_RDY), from_client);
  SendMessage(from_device.data(), from_device.size(), device_, &relay);
  EXPECT_EQ(Next(client_, 1000, MSG_RLY_RDY), from_device);
  SendMessage(from_stranger.data(), from_stranger.size(), stranger_, &relay);
  const auto leaked = Next(client_, 100, MSG_RLY_RDY);
  EXPECT_FALSE(leaked) << Hex(*leaked);

  // Silence ends the relay with a close to both sides.
  EXPECT_EQ(Next(client_, 3000, MSG_RLY_RDY), H("F1 F0 00 00"));
  EXPECT_EQ(Next(device_, 3000, MSG_RLY_RDY), H("F1 F0 00 00"));
  StopSuperDevice();
  EXPECT_EQ(gSDevInfo.state.load(), 0);
}

// Switching sharing, on or off, stops a running relay and returns once its
// thread has ended: the relay's goodbye is out and it is idle again.
TEST_F(SuperDevice, SwitchingSharingWaitsForTheRelayToEnd) {
  for (uint8_t flag : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(static_cast<int>(flag));
    ASSERT_EQ(PPPP_Share_Bandwidth(1), 0);
    ASSERT_TRUE(StartSuperDevice(a_));
    ASSERT_TRUE(raw_.AwaitSender(MSG_SDEV_LGN_CRC, 200).has_value());
    ASSERT_EQ(PPPP_Share_Bandwidth(flag), 0);
    EXPECT_EQ(gSDevInfo.state.load(), 0);
    EXPECT_FALSE(gSDevInfo.thread.joinable());
    EXPECT_EQ(gSDevInfo.skt, -1);
  }
}

}  // namespace
}  // namespace norvale::p2p::test
