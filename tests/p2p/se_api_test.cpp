// The session interface over a pair of loopback sessions: framing, the
// packet reader, the channel arguments and the wrappers.
#include "p2p/SE_API.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

#include <gtest/gtest.h>

#include "session_support.h"

namespace {
// The largest single allocation while armed: what a reader holds for a
// packet it has only heard announced. The whole family of plain allocation
// functions is replaced, taking its memory from malloc, so that every new
// meets the matching delete.
std::atomic<bool> g_watch_allocations{false};
std::atomic<size_t> g_largest_allocation{0};

// Records the largest size requested while armed, then hands out malloc memory. This is the single
// entry point for every replaced new below.
void* Allocate(size_t size) noexcept {
  if (g_watch_allocations.load(std::memory_order_relaxed)) {
    size_t seen = g_largest_allocation.load();
    // compare_exchange_weak reloads `seen` when it fails. The loop retries only while this size
    // still beats the stored maximum, so a concurrent larger record is never overwritten with a
    // smaller one.
    while (size > seen && !g_largest_allocation.compare_exchange_weak(seen, size)) {
    }
  }
  // A zero-byte request is turned into one byte. malloc(0) may return null, which AllocateOrThrow
  // would turn into bad_alloc, while new of size 0 must still succeed.
  return std::malloc(size == 0 ? 1 : size);
}

void* AllocateOrThrow(size_t size) {
  // The throwing forms turn a null from malloc into std::bad_alloc, as plain new requires.
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(size_t size) { return AllocateOrThrow(size); }
void* operator new[](size_t size) { return AllocateOrThrow(size); }
// The nothrow forms pass a null from malloc straight back instead of throwing.
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// Every delete form frees with std::free, matching the malloc in Allocate. The size and nothrow
// arguments are ignored.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace norvale::p2p::test {
namespace {

// Each test gets a fresh pair of loopback sessions: a_ is the sending side, and b_ is read by the
// helpers.
class SeApi : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    // Both sessions are paired with algorithm 1. SE_CheckSessionInfo later reports bCorD 1 for b_.
    ASSERT_EQ(PairLoopbackSessions(&a_, &b_, 1, 1), 0);
  }
  void TearDown() override {
    SE_Close(a_);
    // SE_Close(-1) returns 0, so a test that already closed b_ sets it to -1 and this call does no
    // harm.
    SE_Close(b_);
    SessionTest::TearDown();
  }
  // Exactly n raw bytes of channel 0 of b.
  Bytes RawRead(int n) {
    Bytes out(static_cast<size_t>(n));
    int got = 0;
    // Up to 100 reads of 20 ms each, so about two seconds at most. PPPP_Read reports the bytes it
    // took in `size`, and that count is zero on a time-out.
    for (int i = 0; i < 100 && got < n; ++i) {
      int size = n - got;
      // The return code is ignored; only the count written back into `size` matters.
      PPPP_Read(b_, 0, reinterpret_cast<char*>(out.data()) + got, &size, 20);
      got += size;
    }
    // Trimmed to what actually arrived, so a short stream shows up as a wrong size rather than as
    // trailing zeros.
    out.resize(static_cast<size_t>(got));
    return out;
  }
  // Channel 0 goes through SE_Recv, whose time-out is in whole seconds: 1000 ms becomes 1 and 3000
  // ms becomes 3. Any other channel goes through SE_RecvWithChannel in milliseconds.
  std::string Packet(int channel, int capacity, int* rc, uint8_t* kind = nullptr,
                     uint32_t timeout_ms = 1000) {
    std::string buf(static_cast<size_t>(capacity), '\0');
    int size = capacity;
    *rc = channel == 0
              ? SE_Recv(b_, buf.data(), &size, static_cast<int>(timeout_ms / 1000), kind)
              : SE_RecvWithChannel(b_, static_cast<uint8_t>(channel), buf.data(), &size, timeout_ms, kind);
    // The tests expect an error to leave size 0, so a refused or timed-out packet comes back as an
    // empty string.
    buf.resize(static_cast<size_t>(size));
    return buf;
  }
  int a_ = -1;
  int b_ = -1;
};

TEST_F(SeApi, FramesKindsZeroAndOneAndSendsOtherKindsRaw) {
  const std::string payload(300, 'p');
  // 300 bytes of kind 1 are framed. Kind 127 on the next line is written as given, with no prefix.
  EXPECT_EQ(SE_Send(a_, payload.data(), 300, 1), 300);
  EXPECT_EQ(SE_Send(a_, "raw", 3, 127), 3);
  // 307 bytes: a 4-byte prefix, the 300-byte payload, then the 3 unframed bytes.
  const Bytes got = RawRead(4 + 300 + 3);
  ASSERT_EQ(got.size(), 307u);
  // The prefix is a 3-byte little-endian length followed by the kind. 300 is 0x00012C, giving 2C
  // 01 00, then kind 01.
  EXPECT_EQ(Hex(Bytes(got.begin(), got.begin() + 4)), Hex(H("2C 01 00 01")));
  EXPECT_EQ(std::string(got.begin() + 4, got.begin() + 304), payload);
  EXPECT_EQ(std::string(got.begin() + 304, got.end()), "raw");
}

TEST_F(SeApi, RefusesSizesThePrefixCannotCarry) {
  std::vector<char> huge(1 << 24, 'h');
  // 1 << 24 is one more than 0xFFFFFF, the largest length three bytes can hold.
  EXPECT_EQ(SE_Send(a_, huge.data(), 1 << 24, 0), ERROR_PPPP_INVALID_PARAMETER);
  EXPECT_EQ(SE_Send(a_, huge.data(), 0, 0), ERROR_PPPP_INVALID_PARAMETER);
  EXPECT_EQ(SE_Send(a_, nullptr, 5, 0), ERROR_PPPP_INVALID_PARAMETER);
  // Nothing of the refused packets reached the channel.
  EXPECT_EQ(SE_Send(a_, "ok", 2, 0), 2);
  int rc = 0;
  EXPECT_EQ(Packet(0, 64, &rc), "ok");
  EXPECT_EQ(rc, 0);
}

TEST_F(SeApi, PacketTooLargeForTheBufferStaysWhole) {
  std::string big(2000, '\0');
  // Byte i holds i*7, so any byte moved or lost within the 2000 shows up in the comparison.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  ASSERT_EQ(SE_Send(a_, big.data(), 2000, 1), 2000);
  ASSERT_EQ(SE_Send(a_, "next", 4, 0), 4);
  int rc = 0;
  uint8_t kind = 9;
  // A 1024-byte buffer is too small for 2000 bytes. The call fails but still reports the kind, and
  // leaves the packet in place for the next call.
  EXPECT_EQ(Packet(0, 1024, &rc, &kind), "");
  EXPECT_EQ(rc, ERROR_SE_BUFFER_TOO_SMALL);
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(Packet(0, 4096, &rc, &kind), big);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Packet(0, 4096, &rc, &kind), "next");
  EXPECT_EQ(kind, 0);
}

// A peer announcing the largest packet the prefix can carry gets no memory
// for it from a reader whose buffer is small; the packet stays whole for a
// reader that can take it.
TEST_F(SeApi, AnAnnouncedLengthIsNotHeldBeforeItFitsTheBuffer) {
  // PPPP_Write bypasses the framing. FF FF FF 00 announces 0xFFFFFF bytes of kind 0, with no
  // payload behind it.
  ASSERT_EQ(PPPP_Write(a_, 1, "\xff\xff\xff\x00", 4), 4);
  int rc = 0;
  g_largest_allocation = 0;
  g_watch_allocations = true;
  EXPECT_EQ(Packet(1, 64, &rc, nullptr, 1000), "");
  g_watch_allocations = false;
  EXPECT_EQ(rc, ERROR_SE_BUFFER_TOO_SMALL);
  // Under 64 KiB: the reader with a 64-byte buffer refused the packet without reserving room for
  // the 16 MiB it announced.
  EXPECT_LT(g_largest_allocation.load(), size_t{1} << 16);
  // The next reader with room waits for the announced payload, as framing says.
  ASSERT_EQ(PPPP_Write(a_, 1, "abc", 3), 3);
  // A 16 MiB buffer can hold the packet, but only 3 of its announced bytes exist, so the read
  // waits its 100 ms and times out.
  EXPECT_EQ(Packet(1, 1 << 24, &rc, nullptr, 100), "");
  EXPECT_EQ(rc, ERROR_PPPP_TIME_OUT);
}

TEST_F(SeApi, PartialPacketsAreNeverHandedOut) {
  // A prefix announcing 100 bytes arrives in two pieces, its payload in two more.
  const std::string payload(100, 'x');
  // Half of the prefix only. With 100 = 0x64, the full prefix is 64 00 00 00, length 100 and kind
  // 0.
  ASSERT_EQ(PPPP_Write(a_, 1, "\x64\x00", 2), 2);
  int rc = 0;
  EXPECT_EQ(Packet(1, 256, &rc, nullptr, 100), "");
  EXPECT_EQ(rc, ERROR_PPPP_TIME_OUT);
  ASSERT_EQ(PPPP_Write(a_, 1, "\x00\x00", 2), 2);
  // 60 of the 100 payload bytes arrive; the remaining 40 come in the next write.
  ASSERT_EQ(PPPP_Write(a_, 1, payload.data(), 60), 60);
  EXPECT_EQ(Packet(1, 256, &rc, nullptr, 200), "");
  EXPECT_EQ(rc, ERROR_PPPP_TIME_OUT);
  ASSERT_EQ(PPPP_Write(a_, 1, payload.data(), 40), 40);
  // A whole second packet in one write: length 2, kind 1, payload "zz".
  ASSERT_EQ(PPPP_Write(a_, 1, "\x02\x00\x00\x01zz", 6), 6);
  uint8_t kind = 9;
  EXPECT_EQ(Packet(1, 256, &rc, &kind, 1000), payload);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Packet(1, 256, &rc, &kind, 1000), "zz");
  EXPECT_EQ(kind, 1);
}

TEST_F(SeApi, PacketsOfConcurrentSendersStayWhole) {
  // One thread sends framed packets, another its own framed units raw (as the
  // device session does with kind 127): no unit may split another.
  constexpr int kPackets = 300;
  auto framed = [&] {
    std::string p(1500, 'F');
    for (int i = 0; i < kPackets; ++i) EXPECT_EQ(SE_Send(a_, p.data(), 1500, 0), 1500);
  };
  auto raw = [&] {
    // The unit is framed by hand: 0x05DC is 1500, and the kind is 1. Sent with kind 127, it
    // reaches the reader as a kind-1 packet of 'R's.
    std::string unit = std::string("\xdc\x05\x00\x01", 4) + std::string(1500, 'R');
    for (int i = 0; i < kPackets; ++i)
      EXPECT_EQ(SE_Send(a_, unit.data(), static_cast<int>(unit.size()), 127), 1504);
  };
  std::thread t1(framed), t2(raw);
  t1.join();
  t2.join();
  int counts[2] = {0, 0};
  for (int i = 0; i < 2 * kPackets; ++i) {
    int rc = 0;
    uint8_t kind = 9;
    const std::string p = Packet(0, 4096, &rc, &kind, 3000);
    // ASSERT stops at the first broken packet instead of reporting hundreds of follow-on failures.
    ASSERT_EQ(rc, 0) << i;
    ASSERT_EQ(p.size(), 1500u);
    // The kind must match the letter: kind 0 came from the framed thread, kind 1 from the raw one.
    ASSERT_EQ(p, std::string(1500, kind == 0 ? 'F' : 'R'));
    counts[kind]++;
  }
  EXPECT_EQ(counts[0], kPackets);
  EXPECT_EQ(counts[1], kPackets);
}

TEST_F(SeApi, ChannelArgumentsAndWrappers) {
  // The channel forms refuse channel 0.
  EXPECT_EQ(SE_SendWithChannel(a_, 0, "x", 1), ERROR_PPPP_INVALID_PARAMETER);
  int size = 4;
  char buf[4];
  EXPECT_EQ(SE_RecvWithChannel(b_, 0, buf, &size, 10, nullptr), ERROR_PPPP_INVALID_PARAMETER);
  // SE_GetP2PBufSizeUsedWithChannel refuses channels 0, 4 and 5; channels 2 and 3 are the ones
  // used below.
  for (uint8_t ch : {0, 4, 5})
    EXPECT_EQ(SE_GetP2PBufSizeUsedWithChannel(a_, ch, 0), ERROR_PPPP_INVALID_PARAMETER);
  EXPECT_EQ(SE_SendWithChannel(a_, 2, "abc", 3), 3);
  // Polls for up to 100 × 10 ms until the 3 bytes have reached b_ on channel 2.
  for (int i = 0; i < 100 && SE_GetP2PBufSizeUsedWithChannel(b_, 2, 1) < 3; ++i) mSecSleep(10);
  EXPECT_EQ(SE_GetP2PBufSizeUsedWithChannel(b_, 2, 1), 3);
  size = 4;
  // With the data already there, a zero time-out still succeeds.
  EXPECT_EQ(SE_RecvWithChannel(b_, 2, buf, &size, 0, nullptr), 0);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(size)), "abc");
  int rc = 0;
  // Nothing was sent on channel 3, so the read times out after 30 ms.
  EXPECT_EQ(Packet(3, 16, &rc, nullptr, 30), "");
  EXPECT_EQ(rc, ERROR_PPPP_TIME_OUT);

  st_SE_SessionInfo info{};
  EXPECT_EQ(SE_CheckSessionInfo(a_, nullptr), ERROR_PPPP_INVALID_PARAMETER);
  EXPECT_EQ(SE_CheckSessionInfo(b_, &info), 0);
  EXPECT_STREQ(info.DID, "LOOPBACK-000000-PAIR");
  EXPECT_EQ(info.bCorD, 1);
  EXPECT_EQ(SE_Close(-1), 0);
  EXPECT_EQ(SE_Close(b_), 0);
  // The struct is filled with 0x5A first, so the checks below prove the failing call clears the
  // fields.
  std::memset(&info, 0x5A, sizeof(info));
  EXPECT_EQ(SE_CheckSessionInfo(b_, &info), ERROR_PPPP_INVALID_SESSION_HANDLE);
  EXPECT_EQ(info.skt, 0);
  EXPECT_EQ(info.DID[0], '\0');
  // b_ is already closed; -1 keeps TearDown's SE_Close harmless.
  b_ = -1;
  EXPECT_EQ(SE_GetAPIVersion(), 0x03000900);
}

TEST_F(SeApi, ServerListsAreWrappedAndBounded) {
  EXPECT_EQ(SE_SetServInfo("ABC-123456-DEFGH", "127.0.0.2,127.0.0.3,127.0.0.4", 0), 0);
  ServerRecord record;
  ASSERT_TRUE(Record("ABC-123456-DEFGH", &record));
  // The comma list is split in order, so the second entry lands in names[1].
  EXPECT_STREQ(record.names[1], "127.0.0.3");
  EXPECT_EQ(SE_SetServInfo(nullptr, "127.0.0.2", 0), ERROR_PPPP_INVALID_PARAMETER);
  EXPECT_EQ(SE_SetServInfo("ABC-123456-DEFGH", nullptr, 0), ERROR_PPPP_INVALID_PARAMETER);
  // A 253-character list is refused.
  EXPECT_EQ(SE_SetServInfo("ABC-123456-DEFGH", std::string(253, 'a').c_str(), 0),
            ERROR_PPPP_INVALID_PARAMETER);
}

}  // namespace
}  // namespace norvale::p2p::test
