// Two paired sessions carrying checked byte streams on all four channels
// through a seeded impairment of both directions; silent peers; the bounded
// close.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "session_support.h"

namespace norvale::p2p::test {
namespace {

struct StreamCase {
  const char* name;
  uint8_t algo;
  double loss;
  size_t bytes_per_channel;
};

class ReliableStream : public SessionTest, public ::testing::WithParamInterface<StreamCase> {};

// Writes a seeded stream on every channel of `from` and checks every byte
// read on `to`: the first failure code, or 0.
int CarryStreams(int from, int to, size_t bytes, uint32_t deadline_ms) {
  std::atomic<int> failure{0};
  std::vector<std::thread> threads;
  for (uint8_t c = 0; c < kChannels; ++c) {
    threads.emplace_back([&, c] {
      Stream gen(c + 1);
      std::vector<char> chunk;
      size_t sent = 0;
      uint32_t size_state = c * 7919u + 3;
      while (sent < bytes && failure.load() == 0) {
        size_state = size_state * 1103515245u + 12345u;
        const size_t n = std::min<size_t>(bytes - sent, 1 + (size_state >> 8) % 3000);
        chunk.resize(n);
        for (char& b : chunk) b = static_cast<char>(gen.Next());
        const int rc = PPPP_Write(from, c, chunk.data(), static_cast<int>(n));
        if (rc != static_cast<int>(n)) failure = rc < 0 ? rc : -100;
        sent += n;
      }
    });
    threads.emplace_back([&, c] {
      Stream expect(c + 1);
      std::vector<char> buf(4096);
      size_t got = 0;
      const uint32_t start = getTickCount();
      while (got < bytes && failure.load() == 0) {
        if (getTickCount() - start > deadline_ms) {
          failure = -3;
          break;
        }
        int size = static_cast<int>(std::min<size_t>(buf.size(), bytes - got));
        const int rc = PPPP_Read(to, c, buf.data(), &size, 200);
        if (rc != 0 && rc != ERROR_PPPP_TIME_OUT) {
          failure = rc;
          break;
        }
        for (int i = 0; i < size; ++i) {
          if (static_cast<uint8_t>(buf[static_cast<size_t>(i)]) != expect.Next()) {
            failure = -200;  // a byte out of order or damaged
            break;
          }
        }
        got += static_cast<size_t>(size);
      }
    });
  }
  for (auto& t : threads) t.join();
  return failure.load();
}

TEST_P(ReliableStream, EveryChannelArrivesIntact) {
  const StreamCase& c = GetParam();
  int a = -1, b = -1;
  ASSERT_EQ(PairLoopbackSessions(&a, &b, c.algo, c.algo), 0);
  Impairment imp;
  imp.drop = c.loss;
  imp.duplicate = c.loss > 0 ? 0.01 : 0;
  imp.reorder = c.loss > 0 ? 0.05 : 0;
  imp.truncate = c.loss > 0 ? 0.002 : 0;
  imp.seed = 17;
  Impair(a, imp);
  imp.seed = 29;
  Impair(b, imp);
  EXPECT_EQ(CarryStreams(a, b, c.bytes_per_channel, 60000), 0);
  // And the other way on the same sessions.
  EXPECT_EQ(CarryStreams(b, a, c.bytes_per_channel / 4, 60000), 0);
  uint32_t written = 1, readable = 1;
  EXPECT_EQ(PPPP_Check_Buffer(b, 0, &written, &readable), 0);
  EXPECT_EQ(readable, 0u);
  PPPP_ForceClose(a);
  PPPP_ForceClose(b);
}

INSTANTIATE_TEST_SUITE_P(Loss, ReliableStream,
                         ::testing::Values(StreamCase{"Algorithm1Clean", 1, 0.0, 1 << 20},
                                           StreamCase{"Algorithm1Loss2", 1, 0.02, 1 << 19},
                                           StreamCase{"Algorithm1Loss10", 1, 0.10, 1 << 18},
                                           StreamCase{"Algorithm1Loss19", 1, 0.19, 1 << 16},
                                           StreamCase{"OriginClean", 0, 0.0, 1 << 17},
                                           StreamCase{"OriginLoss2", 0, 0.02, 1 << 16},
                                           StreamCase{"OriginLoss10", 0, 0.10, 1 << 15}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

class SilentPeer : public SessionTest, public ::testing::WithParamInterface<uint8_t> {};

// The peer goes quiet (everything it would send is lost): the session ends
// by timeout after the unanswered keep-alives, once a second for seven
// seconds (algorithm 1) or every two seconds from the first idle cycle, the
// fourth unanswered (origin: six seconds). The polls' own delays may add a
// little on a busy machine; a second of silence must end nothing.
TEST_P(SilentPeer, IsDetected) {
  const uint32_t expected_ms = GetParam() == 1 ? 7000 : 6000;
  int a = -1, b = -1;
  ASSERT_EQ(PairLoopbackSessions(&a, &b, GetParam(), GetParam()), 0);
  Impairment mute;
  mute.drop = 1.0;
  const uint32_t start = getTickCount();
  Impair(b, mute);
  int code = 0;
  while (code == 0 && getTickCount() - start < expected_ms + 1500) {
    mSecSleep(10);
    code = PPPP_Check_Buffer(a, 0, nullptr, nullptr);
  }
  const uint32_t elapsed = getTickCount() - start;
  EXPECT_EQ(code, ERROR_PPPP_SESSION_CLOSED_TIMEOUT);
  EXPECT_GE(elapsed, expected_ms - 1000);
}

INSTANTIATE_TEST_SUITE_P(BothAlgorithms, SilentPeer, ::testing::Values(uint8_t{1}, uint8_t{0}),
                         [](const auto& param_info) {
                           return param_info.param == 1 ? "Algorithm1" : "Origin";
                         });

TEST_F(SessionTest, AnIdleSessionUnderHeavyLossStaysOpen) {
  int a = -1, b = -1;
  ASSERT_EQ(PairLoopbackSessions(&a, &b, 1, 1), 0);
  Impairment lossy;
  lossy.drop = 0.19;
  lossy.seed = 5;
  Impair(a, lossy);
  lossy.seed = 6;
  Impair(b, lossy);
  mSecSleep(8000);  // longer than the silence that would end it (about 7 s)
  EXPECT_EQ(PPPP_Check_Buffer(a, 0, nullptr, nullptr), 0);
  EXPECT_EQ(PPPP_Check_Buffer(b, 0, nullptr, nullptr), 0);
}

TEST_F(SessionTest, DeInitialiseBoundsTheWaitForAPeerThatStopsReading) {
  int a = -1, b = -1;
  ASSERT_EQ(PairLoopbackSessions(&a, &b, 1, 1), 0);
  // The peer stops acknowledging once 128 KiB wait unread.
  std::vector<char> data(1 << 20, 'z');
  ASSERT_EQ(PPPP_Write(a, 0, data.data(), static_cast<int>(data.size())), static_cast<int>(data.size()));
  EXPECT_EQ(PPPP_DeInitialize(), 0);
  std::lock_guard lock(TheLock);
  EXPECT_EQ(gSession[a].skt, -1);
  EXPECT_EQ(gSession[b].skt, -1);
}

}  // namespace
}  // namespace norvale::p2p::test
