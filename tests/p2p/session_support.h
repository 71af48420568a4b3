#pragma once
// Helpers for session tests: a library with sessions paired over loopback,
// a raw peer that speaks the wire by hand, and a checkable byte stream.
#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "p2p/impairment.h"
#include "p2p/pppp_proto.h"
#include "p2p/session_ops.h"
#include "p2p_fixture.h"

namespace norvale::p2p::test {

// A deterministic byte stream per seed: both ends generate the same bytes.
class Stream {
 public:
  explicit Stream(uint32_t seed) : state_(seed * 2654435761u + 1) {}
  uint8_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<uint8_t>(state_);
  }

 private:
  uint32_t state_;
};

class SessionTest : public LoopbackLibrary {
 protected:
  void SetUp() override {
    LoopbackLibrary::SetUp();
    ASSERT_EQ(PPPP_Initialize("1"), 0);
  }
  void TearDown() override {
    for (int s : impaired_) ClearImpairment(s);
    LoopbackLibrary::TearDown();
  }
  static int Socket(int handle) {
    std::lock_guard lock(TheLock);
    return gSession[handle].skt;
  }
  static sockaddr_in Address(int handle) {
    std::lock_guard lock(TheLock);
    return gSession[handle].MyLocalAddr;
  }
  void Impair(int handle, const Impairment& imp) {
    const int s = Socket(handle);
    SetImpairment(s, imp);
    impaired_.push_back(s);
  }
  std::vector<int> impaired_;
};

// Session `a` of a pair whose peer is replaced by a raw socket of the test.
class RawPeerTest : public SessionTest {
 protected:
  void StartRaw(uint8_t algo) {
    int b = -1;
    ASSERT_EQ(PairLoopbackSessions(&a_, &b, algo, algo), 0);
    uint16_t port = 0;
    raw_ = BoundUdp("127.0.0.1", &port);
    {
      std::lock_guard lock(TheLock);
      gSession[a_].RemoteAddr = MakeAddr("127.0.0.1", port);
    }
    a_addr_ = Address(a_);
    PPPP_ForceClose(b);  // its MSG_CLOSE comes from a stranger now
  }
  void TearDown() override {
    if (a_ >= 0) PPPP_ForceClose(a_);
    if (raw_ >= 0) close(raw_);
    SessionTest::TearDown();
  }
  int SendBlock(uint8_t channel, uint16_t index, const std::vector<uint8_t>& data) {
    return PPPP_DRW_Send(raw_, &a_addr_, channel, index, data.data(), static_cast<uint16_t>(data.size()));
  }
  // Block indexes acknowledged on a channel within wait_ms.
  std::vector<uint16_t> Acks(uint8_t channel, uint32_t wait_ms) {
    std::vector<uint16_t> out;
    const uint32_t start = getTickCount();
    std::array<uint8_t, 1600> p{};
    while (getTickCount() - start < wait_ms) {
      uint8_t type = 0;
      uint16_t len = 0;
      if (PPPP_Proto_Recv_ALL(raw_, nullptr, 20, &type, &len, p.data(), p.size()) != 0) continue;
      if (type != MSG_DRW_ACK || p[1] != channel) continue;
      const int count = (p[2] << 8) | p[3];
      for (int i = 0; i < count; ++i)
        out.push_back(static_cast<uint16_t>((p[4 + 2 * i] << 8) | p[5 + 2 * i]));
    }
    return out;
  }
  int a_ = -1;
  int raw_ = -1;
  sockaddr_in a_addr_{};
};

}  // namespace norvale::p2p::test
