// Session data operations: write, read, buffer levels, session info, reset.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "p2p/PPPP_API.h"
#include "p2p/debug_trace.h"
#include "p2p/library_state.h"
#include "p2p/net_utils.h"
#include "p2p/reliable_channel.h"

using namespace norvale::p2p;

namespace {

constexpr uint32_t kReadStepMs = 10;
constexpr int32_t kGapLimitS = 6;

bool ValidHandle(int handle) { return handle >= 0 && handle < kMaxSessions; }

// The code of a session's close reason in the order the checks run; 0 when
// the session is open. Under TheLock.
int CloseCode(const Session& s) {
  if (s.closed_called.load() != 0) return ERROR_PPPP_SESSION_CLOSED_CALLED;
  if (s.closed_memory.load() != 0) return ERROR_PPPP_SESSION_CLOSED_INSUFFICIENT_MEMORY;
  if (s.closed_timeout.load() != 0) return ERROR_PPPP_SESSION_CLOSED_TIMEOUT;
  if (s.closed_remote.load() != 0) return ERROR_PPPP_SESSION_CLOSED_REMOTE;
  return 0;
}

// 0 when the session may be used; else what a call on it returns: no socket
// is a handle without a session, then the close reason. Under TheLock.
int UseCode(const Session& s) {
  if (!SessionOpen(s)) return ERROR_PPPP_INVALID_SESSION_HANDLE;
  return CloseCode(s);
}

}  // namespace

extern "C" {

int PPPP_Write(int handle, uint8_t channel, const char* data, int size) {
  if (gFlagInitialized.load() == 0) return ERROR_PPPP_NOT_INITIALIZED;
  if (channel >= kChannels || data == nullptr || size <= 0) return ERROR_PPPP_INVALID_PARAMETER;
  if (!ValidHandle(handle)) return ERROR_PPPP_INVALID_SESSION_HANDLE;
  std::lock_guard lock(TheLock);
  Session& s = gSession[handle];
  if (const int code = UseCode(s); code != 0) return code;
  Channel& ch = s.ch[channel];
  const auto* bytes = reinterpret_cast<const uint8_t*>(data);
  const uint32_t room = kBlockSize - ch.write_fill;
  if (static_cast<uint32_t>(size) <= room) {
    std::memcpy(ch.write_block + ch.write_fill, bytes, static_cast<size_t>(size));
    ch.write_fill = static_cast<uint16_t>(ch.write_fill + size);
    return size;
  }
  std::memcpy(ch.write_block + ch.write_fill, bytes, room);
  uint32_t done = room;
  // A block that cannot be numbered (no memory, or the queue spans a third
  // of the index space because the peer stopped acknowledging) ends the
  // session rather than losing bytes silently.
  auto fail = [&] {
    s.closed_memory = 1;
    s.stop = 1;
    return ERROR_PPPP_SESSION_CLOSED_INSUFFICIENT_MEMORY;
  };
  if (PPPP_Write_Block(s, channel, ch.write_block, kBlockSize) < 0) {
    ch.write_fill = kBlockSize;
    return fail();
  }
  ch.write_fill = 0;
  while (static_cast<uint32_t>(size) - done >= kBlockSize) {
    if (PPPP_Write_Block(s, channel, bytes + done, kBlockSize) < 0) return fail();
    done += kBlockSize;
  }
  const uint32_t rest = static_cast<uint32_t>(size) - done;
  std::memcpy(ch.write_block, bytes + done, rest);
  ch.write_fill = static_cast<uint16_t>(rest);
  return size;
}

int PPPP_Read(int handle, uint8_t channel, char* buffer, int* size, uint32_t timeout_ms) {
  if (gFlagInitialized.load() == 0) return ERROR_PPPP_NOT_INITIALIZED;
  if (channel >= kChannels || buffer == nullptr || size == nullptr || *size <= 0) {
    return ERROR_PPPP_INVALID_PARAMETER;
  }
  const uint32_t wanted = static_cast<uint32_t>(*size);
  if (!ValidHandle(handle)) {
    *size = 0;
    return ERROR_PPPP_INVALID_SESSION_HANDLE;
  }
  Session& s = gSession[handle];
  Channel& ch = s.ch[channel];
  uint32_t generation;
  {
    std::lock_guard lock(TheLock);
    int code = SessionOpen(s) ? 0 : ERROR_PPPP_INVALID_SESSION_HANDLE;
    if (code == 0 && s.closed_called.load() != 0) code = ERROR_PPPP_SESSION_CLOSED_CALLED;
    if (code == 0 && s.closed_memory.load() != 0) code = ERROR_PPPP_SESSION_CLOSED_INSUFFICIENT_MEMORY;
    if (code != 0) {
      *size = 0;
      return code;
    }
    generation = s.generation;
  }
  auto* out = reinterpret_cast<uint8_t*>(buffer);
  uint32_t got = 0;
  const uint32_t held = static_cast<uint32_t>(ch.read_size - ch.read_pos);
  if (held >= wanted) {
    std::memcpy(out, ch.read_block + ch.read_pos, wanted);
    ch.read_pos = static_cast<uint16_t>(ch.read_pos + wanted);
    std::lock_guard lock(TheLock);
    ch.gap_clock_s = 0;
    *size = static_cast<int>(wanted);
    return 0;
  }
  if (held > 0) {
    std::memcpy(out, ch.read_block + ch.read_pos, held);
    ch.read_pos = ch.read_size;
    got = held;
    std::lock_guard lock(TheLock);
    ch.gap_clock_s = 0;
  }

  uint32_t remaining = timeout_ms < kReadStepMs ? kReadStepMs : timeout_ms;
  const int32_t start_s = NowSeconds();
  bool blocked = false;
  int stop_code = 0;         // set when the session ended the wait
  bool drained_out = false;  // nothing left and nothing more can come
  while (remaining >= kReadStepMs && got < wanted) {
    bool took = false;
    bool empty = false;
    {
      std::lock_guard lock(TheLock);
      // The slot may have been closed, and even reused, while we slept.
      if (s.generation != generation || !SessionOpen(s)) {
        stop_code = ERROR_PPPP_INVALID_SESSION_HANDLE;
        break;
      }
      blocked = false;
      if (!ch.LL_Recv.empty() && ch.LL_Recv.head().index == ch.next_read) {
        std::unique_ptr<Block> b = ch.LL_Recv.RemoveByNumber(0);
        std::memcpy(ch.read_block, b->data.get(), b->size);
        ch.read_size = static_cast<uint16_t>(b->size);
        ch.next_read++;
        ch.gap_clock_s = 0;
        const uint32_t k = std::min<uint32_t>(b->size, wanted - got);
        std::memcpy(out + got, ch.read_block, k);
        ch.read_pos = static_cast<uint16_t>(k);
        got += k;
        took = true;
      } else if (!ch.LL_Recv.empty()) {
        blocked = true;
      } else {
        empty = true;
        ch.gap_clock_s = 0;
      }
      if (s.closed_called.load() != 0 || s.closed_memory.load() != 0) {
        stop_code = CloseCode(s);
        break;
      }
      const bool closed_by_peer = s.closed_timeout.load() != 0 || s.closed_remote.load() != 0;
      if (blocked && closed_by_peer) {
        stop_code = CloseCode(s);
        break;
      }
      // Nothing can arrive any more: answer the close instead of waiting.
      if (empty && closed_by_peer && s.stop.load() != 0) {
        stop_code = CloseCode(s);
        drained_out = true;
        break;
      }
      if (blocked) {
        const int32_t now_s = NowSeconds();
        if (ch.gap_clock_s == 0) {
          ch.gap_clock_s = static_cast<uint32_t>(now_s);
        } else if (now_s - static_cast<int32_t>(ch.gap_clock_s) >= kGapLimitS) {
          s.closed_timeout = 1;
          stop_code = ERROR_PPPP_SESSION_CLOSED_TIMEOUT;
          break;
        }
      }
    }
    if (took) continue;
    if (timeout_ms == 0) {
      remaining = 0;
      break;
    }
    // One poll step, cut short when the next block arrives or the session ends.
    const uint32_t waited_from = getTickCount();
    {
      std::unique_lock lock(TheLock);
      ch.readable.wait_for(lock, std::chrono::milliseconds(kReadStepMs), [&] {
        return s.generation != generation || s.stop.load() != 0 || s.closed_called.load() != 0 ||
               (!ch.LL_Recv.empty() && ch.LL_Recv.head().index == ch.next_read);
      });
    }
    const uint32_t waited = getTickCount() - waited_from;
    remaining = waited >= remaining ? 0 : remaining - waited;
    if (NowSeconds() - start_s > static_cast<int32_t>(timeout_ms / 1000 + 1)) {
      PPPP_SE_DebugTrace(kTraceData, "Trouble!! sleep time is too long\n");
      remaining = 0;
    }
  }
  *size = static_cast<int>(got);
  if (drained_out) return got > 0 ? 0 : stop_code;
  if (stop_code != 0) return stop_code;
  if (got >= wanted) return 0;
  return got >= 1 ? 0 : ERROR_PPPP_TIME_OUT;
}

int PPPP_Check_Buffer(int handle, uint8_t channel, uint32_t* written, uint32_t* readable) {
  if (gFlagInitialized.load() == 0) return ERROR_PPPP_NOT_INITIALIZED;
  if (channel >= kChannels) return ERROR_PPPP_INVALID_PARAMETER;
  if (!ValidHandle(handle)) return ERROR_PPPP_INVALID_SESSION_HANDLE;
  std::lock_guard lock(TheLock);
  Session& s = gSession[handle];
  if (const int code = UseCode(s); code != 0) return code;
  Channel& ch = s.ch[channel];
  if (written != nullptr) {
    *written = ch.LL_Pending.total_size() + ch.LL_ToSend.total_size() + ch.LL_Sent.total_size();
  }
  if (readable != nullptr) *readable = ch.LL_Recv.total_size() + (ch.read_size - ch.read_pos);
  return 0;
}

int PPPP_Check(int handle, st_PPPP_SessionInfo* info) {
  if (gFlagInitialized.load() == 0) return ERROR_PPPP_NOT_INITIALIZED;
  if (info == nullptr) return ERROR_PPPP_INVALID_PARAMETER;
  std::memset(info, 0, sizeof(*info));
  if (!ValidHandle(handle)) return ERROR_PPPP_INVALID_SESSION_HANDLE;
  std::lock_guard lock(TheLock);
  Session& s = gSession[handle];
  if (const int code = UseCode(s); code != 0) return code;
  info->skt = s.skt;
  info->RemoteAddr = s.RemoteAddr;
  info->MyLocalAddr = s.MyLocalAddr;
  info->MyWanAddr = s.MyWanAddr;
  info->ConnectTime = NowSeconds() - s.ConnectTime;
  std::memcpy(info->DID, s.DID, sizeof(info->DID) - 1);
  info->bCorD = s.bCorD;
  info->bMode = s.Mode;
  return 0;
}

int PPPP_ResetBuffer(int handle, uint8_t channel) {
  if (gFlagInitialized.load() == 0) return ERROR_PPPP_NOT_INITIALIZED;
  if (channel == 0 || channel >= kChannels) return ERROR_PPPP_INVALID_PARAMETER;
  if (!ValidHandle(handle)) return ERROR_PPPP_INVALID_SESSION_HANDLE;
  PPPP_SE_DebugTrace(kTraceData, "PPPP_ResetBuffer SessionHandle=%d nChannel=%d\n", handle, channel);
  std::lock_guard lock(TheLock);
  Session& s = gSession[handle];
  if (!SessionOpen(s)) return ERROR_PPPP_INVALID_SESSION_HANDLE;
  Channel& ch = s.ch[channel];
  // Outgoing: blocks the peer has never seen are dropped and their numbers
  // given back; blocks already on the way must still arrive, or the peer
  // would wait for them for ever.
  if (!ch.LL_Pending.empty()) ch.next_write = static_cast<uint16_t>(ch.LL_Pending.head().index);
  ch.LL_Pending.Init(kIndexSpace);
  ch.write_fill = 0;
  std::memset(ch.write_block, 0, sizeof(ch.write_block));
  // Incoming: drop what waits and read on from after it, so blocks the peer
  // numbers next are taken in order.
  if (!ch.LL_Recv.empty()) {
    const auto after_tail = static_cast<uint16_t>(ch.LL_Recv.tail().index + 1);
    if (IndexCompare(after_tail, ch.next_read) > 0) ch.next_read = after_tail;
  }
  ch.LL_Recv.Init(kIndexSpace);
  ch.read_size = ch.read_pos = 0;
  ch.gap_clock_s = 0;
  return 0;
}

}  // extern "C"
