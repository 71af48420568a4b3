// Session data operations and the receive side of a channel, against a raw
// peer that speaks the wire by hand.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "session_support.h"

namespace norvale::p2p::test {
namespace {

std::vector<uint8_t> Bytes(size_t n, uint8_t v) { return std::vector<uint8_t>(n, v); }

int Count(const std::vector<uint16_t>& v, uint16_t x) {
  return static_cast<int>(std::count(v.begin(), v.end(), x));
}

TEST_F(SessionTest, HandleAndArgumentChecks) {
  char buf[16];
  int size = 16;
  st_PPPP_SessionInfo info;
  uint32_t w = 0, r = 0;
  // -1 and 64 are outside the table, and rotation wraps at 64. 5 is in range but has no open
  // session.
  for (int h : {-1, 64, 5}) {
    SCOPED_TRACE(h);
    EXPECT_EQ(PPPP_Write(h, 0, buf, 4), ERROR_PPPP_INVALID_SESSION_HANDLE);
    size = 16;
    EXPECT_EQ(PPPP_Read(h, 0, buf, &size, 0), ERROR_PPPP_INVALID_SESSION_HANDLE);
    // A failed read reports 0 bytes.
    EXPECT_EQ(size, 0);
    EXPECT_EQ(PPPP_Check_Buffer(h, 0, &w, &r), ERROR_PPPP_INVALID_SESSION_HANDLE);
    EXPECT_EQ(PPPP_Check(h, &info), ERROR_PPPP_INVALID_SESSION_HANDLE);
    EXPECT_EQ(PPPP_Close(h), ERROR_PPPP_INVALID_SESSION_HANDLE);
    EXPECT_EQ(PPPP_ForceClose(h), ERROR_PPPP_INVALID_SESSION_HANDLE);
    EXPECT_EQ(PPPP_ResetBuffer(h, 1), ERROR_PPPP_INVALID_SESSION_HANDLE);
  }
  // A null info pointer is reported as a bad parameter, ahead of the bad handle.
  EXPECT_EQ(PPPP_Check(-1, nullptr), ERROR_PPPP_INVALID_PARAMETER);
  int last = 0;
  {
    std::lock_guard lock(TheLock);
    // Read under TheLock, as the library writes it.
    last = gLastHandle;
  }
  int a = -1, b = -1;
  ASSERT_EQ(PairLoopbackSessions(&a, &b, 1, 1), 0);
  // Handles rotate from the last one given out (0 at start, kept across
  // de-initialisation), so a closed handle is not reused at once.
  EXPECT_EQ(a, (last + 1) % 64);
  EXPECT_EQ(b, (last + 2) % 64);
  // Channel 4 is refused; the valid channels are 0 to 3.
  EXPECT_EQ(PPPP_Write(a, 4, buf, 4), ERROR_PPPP_INVALID_PARAMETER);
  EXPECT_EQ(PPPP_Write(a, 0, buf, 0), ERROR_PPPP_INVALID_PARAMETER);
  EXPECT_EQ(PPPP_Write(a, 0, buf, -3), ERROR_PPPP_INVALID_PARAMETER);
  EXPECT_EQ(PPPP_Write(a, 0, nullptr, 4), ERROR_PPPP_INVALID_PARAMETER);
  size = 0;
  // A read that asks for 0 bytes is refused.
  EXPECT_EQ(PPPP_Read(a, 0, buf, &size, 0), ERROR_PPPP_INVALID_PARAMETER);
  // ResetBuffer refuses channels 0 and 4; channel 1 is accepted later.
  EXPECT_EQ(PPPP_ResetBuffer(a, 0), ERROR_PPPP_INVALID_PARAMETER);
  EXPECT_EQ(PPPP_ResetBuffer(a, 4), ERROR_PPPP_INVALID_PARAMETER);
  size = 16;
  // With no data and a zero time-out, the read reports a time-out with 0 bytes.
  EXPECT_EQ(PPPP_Read(a, 0, buf, &size, 0), ERROR_PPPP_TIME_OUT);
  EXPECT_EQ(size, 0);
  ASSERT_EQ(PPPP_Check(a, &info), 0);
  EXPECT_EQ(info.skt, Socket(a));
  const sockaddr_in peer = Address(b);
  // a's remote address is b's local address.
  EXPECT_EQ(AddrIsTheSame(&info.RemoteAddr, &peer), 0);
  EXPECT_STREQ(info.DID, "LOOPBACK-000000-PAIR");
  // a reports bCorD 0; the SE test sees 1 for b.
  EXPECT_EQ(info.bCorD, 0);
  EXPECT_EQ(PPPP_Close(a), 0);
  // A closed handle is invalid at once for every call.
  EXPECT_EQ(PPPP_Close(a), ERROR_PPPP_INVALID_SESSION_HANDLE);
  EXPECT_EQ(PPPP_Write(a, 0, buf, 4), ERROR_PPPP_INVALID_SESSION_HANDLE);
  EXPECT_EQ(PPPP_ForceClose(b), 0);
}

TEST_F(SessionTest, ConcurrentClosesTearDownOnce) {
  int a = -1, b = -1;
  ASSERT_EQ(PairLoopbackSessions(&a, &b, 1, 1), 0);
  std::atomic<int> ok{0};
  std::vector<std::thread> closers;
  for (int i = 0; i < 4; ++i) {
    closers.emplace_back([&, i] {
      // Even-numbered threads force-close and odd ones close. Together with PPPP_DeInitialize, at
      // most one of them may claim the teardown.
      if ((i % 2 == 0 ? PPPP_ForceClose(a) : PPPP_Close(a)) == 0) ok++;
    });
  }
  std::thread deinit([&] { PPPP_DeInitialize(); });
  for (auto& t : closers) t.join();
  deinit.join();
  // Zero is allowed as well, since DeInitialize may have torn the session down first.
  EXPECT_LE(ok.load(), 1);
  std::lock_guard lock(TheLock);
  EXPECT_EQ(gSession[a].skt, -1);
  EXPECT_EQ(gSession[b].skt, -1);
}

TEST_F(SessionTest, AReaderWaitingOnAClosedSessionReturnsAtOnce) {
  int a = -1, b = -1;
  ASSERT_EQ(PairLoopbackSessions(&a, &b, 1, 1), 0);
  std::atomic<int> result{1};
  std::atomic<uint32_t> closed_at{0};
  std::atomic<uint32_t> returned_at{0};
  std::thread reader([&] {
    char buf[64];
    int size = 64;
    // The 30 s time-out is far longer than the test waits for the close to take effect.
    result = PPPP_Read(a, 0, buf, &size, 30000);
    returned_at = getTickCount();
  });
  // The pause lets the reader block in its wait before the close happens.
  mSecSleep(50);
  closed_at = getTickCount();
  PPPP_ForceClose(a);
  reader.join();
  // Which code comes back depends on whether the handle was already released when the reader
  // looked again.
  EXPECT_TRUE(result.load() == ERROR_PPPP_SESSION_CLOSED_CALLED ||
              result.load() == ERROR_PPPP_INVALID_SESSION_HANDLE)
      << result.load();
  // At once: within a few of its 10 ms wait steps, not at its time-out.
  EXPECT_LT(returned_at.load() - closed_at.load(), 500u);
}

class RawPeer : public RawPeerTest, public ::testing::WithParamInterface<uint8_t> {};

TEST_P(RawPeer, DuplicatesAreAcknowledgedEachTimeAndKeptOnce) {
  StartRaw(GetParam());
  SendBlock(1, 0, Bytes(100, 0xA1));
  SendBlock(1, 0, Bytes(100, 0xA1));
  const auto acks = Acks(1, 300);
  // Both copies of block 0 are acknowledged. The read on the next lines shows only 100 bytes were
  // stored.
  EXPECT_EQ(Count(acks, 0), 2);
  char buf[300];
  int size = 300;
  EXPECT_EQ(PPPP_Read(a_, 1, buf, &size, 100), 0);
  EXPECT_EQ(size, 100);
  // A block already read is acknowledged, not kept.
  SendBlock(1, 0, Bytes(100, 0xA1));
  EXPECT_EQ(Count(Acks(1, 300), 0), 1);
  uint32_t readable = 99;
  ASSERT_EQ(PPPP_Check_Buffer(a_, 1, nullptr, &readable), 0);
  EXPECT_EQ(readable, 0u);
}

TEST_P(RawPeer, OnlyStoredBlocksAreAcknowledged) {
  StartRaw(GetParam());
  SendBlock(2, 1, Bytes(10, 1));      // kept behind the missing block 0
  SendBlock(2, 21850, Bytes(10, 2));  // beyond what the list spans: refused
  SendBlock(2, 3, Bytes(2000, 3));    // larger than any block: refused
  const auto acks = Acks(2, 300);
  // Only block 1 was stored, and so only block 1 is acknowledged.
  EXPECT_EQ(Count(acks, 1), 1);
  EXPECT_EQ(Count(acks, 21850), 0);
  EXPECT_EQ(Count(acks, 3), 0);
}

TEST_P(RawPeer, ReceiveBacklogRefusesBlocksAheadOfTheReader) {
  StartRaw(GetParam());
  uint32_t readable = 0;
  // Paced, and again for what a full socket buffer dropped.
  for (int round = 0; round < 10 && readable <= 0x20000u; ++round) {
    for (uint16_t i = 1; i <= 130; ++i) {
      SendBlock(0, i, Bytes(1024, static_cast<uint8_t>(i)));
      // A 2 ms pause after every 16 blocks keeps the socket buffer from overflowing.
      if (i % 16 == 0) mSecSleep(2);
    }
    // Drains the acknowledgements so they don't pile up on the raw socket.
    Acks(0, 100);
    ASSERT_EQ(PPPP_Check_Buffer(a_, 0, nullptr, &readable), 0);
  }
  // 130 blocks of 1024 bytes make 133120 bytes, just over 0x20000 (131072).
  ASSERT_GT(readable, 0x20000u);
  SendBlock(0, 131, Bytes(1024, 131));
  SendBlock(0, 0, Bytes(1024, 0));
  const auto acks = Acks(0, 300);
  EXPECT_EQ(Count(acks, 131), 0);
  EXPECT_EQ(Count(acks, 0), 1);
  std::vector<char> buf(2048);
  int size = 2048;
  ASSERT_EQ(PPPP_Read(a_, 0, buf.data(), &size, 100), 0);
  // 2048 bytes are block 0 followed by block 1, in index order.
  EXPECT_EQ(size, 2048);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[1024], 1);
}

TEST_P(RawPeer, CloseFromThePeerLeavesDataReadableThenAnswersTheCode) {
  StartRaw(GetParam());
  SendBlock(0, 0, Bytes(10, 7));
  SendBlock(0, 1, Bytes(10, 8));
  Acks(0, 150);
  PPPP_Proto_Send_Close(raw_, &a_addr_);
  char buf[64];
  int size = 64;
  EXPECT_EQ(PPPP_Read(a_, 0, buf, &size, 200), 0);
  // Both 10-byte blocks are still readable after the close; the last byte comes from block 1.
  EXPECT_EQ(size, 20);
  EXPECT_EQ(buf[19], 8);
  // Nothing more can come: the close code, not a time-out.
  size = 64;
  // Once the data is gone, the read returns the close code right away instead of waiting out 5 s.
  EXPECT_EQ(PPPP_Read(a_, 0, buf, &size, 5000), ERROR_PPPP_SESSION_CLOSED_REMOTE);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(PPPP_Write(a_, 0, buf, 4), ERROR_PPPP_SESSION_CLOSED_REMOTE);
}

TEST_P(RawPeer, StrangersCanNeitherFeedNorCloseNorMoveTheSession) {
  StartRaw(GetParam());
  uint16_t port = 0;
  const int stranger = BoundUdp("127.0.0.1", &port);
  const std::vector<uint8_t> data(10, 9);
  // Both the data and the close come from a port the session does not know.
  PPPP_DRW_Send(stranger, &a_addr_, 0, 0, data.data(), 10);
  PPPP_Proto_Send_Close(stranger, &a_addr_);
  mSecSleep(100);
  uint32_t readable = 99;
  ASSERT_EQ(PPPP_Check_Buffer(a_, 0, nullptr, &readable), 0);
  EXPECT_EQ(readable, 0u);
  st_PPPP_SessionInfo info;
  ASSERT_EQ(PPPP_Check(a_, &info), 0);
  // The remote address was not moved to the stranger's port.
  EXPECT_NE(ntohs(info.RemoteAddr.sin_port), port);
  close(stranger);
}

TEST_P(RawPeer, AnAcknowledgementSendsEarlierBlocksAgain) {
  StartRaw(GetParam());
  std::vector<char> data(3 * 1024, 'x');
  // 3072 bytes become three 1024-byte blocks, with indexes 0 to 2, on channel 3.
  ASSERT_EQ(PPPP_Write(a_, 3, data.data(), static_cast<int>(data.size())), 3072);
  std::array<uint8_t, 1600> p{};
  std::vector<int> seen;
  const uint32_t start = getTickCount();
  while (seen.size() < 3 && getTickCount() - start < 3000) {
    uint8_t type = 0;
    uint16_t len = 0;
    if (PPPP_Proto_Recv_ALL(raw_, nullptr, 20, &type, &len, p.data(), p.size()) == 0 && type == MSG_DRW) {
      // Bytes 2 and 3 of the payload hold the block index, high byte first, as Acks reads them.
      seen.push_back((p[2] << 8) | p[3]);
    }
  }
  ASSERT_EQ(seen, (std::vector<int>{0, 1, 2}));
  // Until now only the oldest block goes again (the idle sweep); acknowledging
  // 2 sends 1 again too, and 2 never more.
  const uint16_t ack = 2;
  PPPP_DRWAck_Send(raw_, &a_addr_, 3, &ack, 1);
  std::vector<int> again;
  const uint32_t start2 = getTickCount();
  // Collects resends for 300 ms after the acknowledgement.
  while (getTickCount() - start2 < 300) {
    uint8_t type = 0;
    uint16_t len = 0;
    if (PPPP_Proto_Recv_ALL(raw_, nullptr, 20, &type, &len, p.data(), p.size()) == 0 && type == MSG_DRW) {
      again.push_back((p[2] << 8) | p[3]);
    }
  }
  EXPECT_NE(std::find(again.begin(), again.end(), 1), again.end());
  EXPECT_EQ(std::find(again.begin(), again.end(), 2), again.end());
}

TEST_P(RawPeer, MalformedChannelFromThePeerEndsTheSession) {
  StartRaw(GetParam());
  const std::vector<uint8_t> data(4, 1);
  // Channel 4 from the peer is out of range, and the session closes.
  PPPP_DRW_Send(raw_, &a_addr_, 4, 0, data.data(), 4);
  int code = 0;
  // Polls for up to a second until Check_Buffer reports a non-zero code.
  for (int i = 0; i < 100 && code == 0; ++i) {
    mSecSleep(10);
    code = PPPP_Check_Buffer(a_, 0, nullptr, nullptr);
  }
  EXPECT_EQ(code, ERROR_PPPP_SESSION_CLOSED_REMOTE);
}

// The gap rule lives in the reader, the same for both algorithms.
TEST_F(RawPeerTest, AMissingBlockEndsAWaitingReadByTheGapRule) {
  StartRaw(1);
  SendBlock(0, 0, Bytes(10, 1));
  // Block 1 is skipped, so block 2 sits behind the gap.
  SendBlock(0, 2, Bytes(10, 3));
  char buf[64];
  int size = 10;
  ASSERT_EQ(PPPP_Read(a_, 0, buf, &size, 200), 0);
  size = 10;
  // The read ends with the session's time-out close code rather than data.
  EXPECT_EQ(PPPP_Read(a_, 0, buf, &size, 20000), ERROR_PPPP_SESSION_CLOSED_TIMEOUT);
  EXPECT_EQ(PPPP_Write(a_, 0, buf, 4), ERROR_PPPP_SESSION_CLOSED_TIMEOUT);
}

TEST_P(RawPeer, ResetKeepsTheChannelInStepWithThePeer) {
  StartRaw(GetParam());
  for (uint16_t i = 0; i < 3; ++i) SendBlock(1, i, Bytes(10, static_cast<uint8_t>(i)));
  Acks(1, 150);
  // Drops the 30 stored bytes but keeps the expected index, so block 3 is taken next.
  ASSERT_EQ(PPPP_ResetBuffer(a_, 1), 0);
  uint32_t readable = 99;
  ASSERT_EQ(PPPP_Check_Buffer(a_, 1, nullptr, &readable), 0);
  EXPECT_EQ(readable, 0u);
  // The peer numbers on from where it was; the reader takes that next.
  SendBlock(1, 3, Bytes(10, 33));
  char buf[16];
  int size = 10;
  EXPECT_EQ(PPPP_Read(a_, 1, buf, &size, 1000), 0);
  EXPECT_EQ(size, 10);
  EXPECT_EQ(buf[0], 33);
}

TEST_P(RawPeer, AnAcknowledgementShorterThanItsCountIsIgnored) {
  StartRaw(GetParam());
  // The 4-byte body claims 10 indexes (00 0A) on channel 0 but carries none of them.
  const std::vector<uint8_t> lying = {0xF1, 0xD1, 0x00, 0x04,
                                      0xD1, 0x00, 0x00, 0x0A};  // 10 indexes, none sent
  ASSERT_EQ(SendMessage(lying.data(), lying.size(), raw_, &a_addr_), 8);
  mSecSleep(50);
  // The session is still open, and no indexes were read past the body.
  EXPECT_EQ(PPPP_Check_Buffer(a_, 0, nullptr, nullptr), 0);
}

// Each RawPeer test runs once with algorithm 1 and once with algorithm 0.
INSTANTIATE_TEST_SUITE_P(BothAlgorithms, RawPeer, ::testing::Values(uint8_t{1}, uint8_t{0}),
                         [](const auto& param_info) {
                           return param_info.param == 1 ? "Algorithm1" : "Origin";
                         });

}  // namespace
}  // namespace norvale::p2p::test
