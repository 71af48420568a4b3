// The session interface: thin wrappers over the transport, the packet prefix
// and the packet reader.
#include "p2p/SE_API.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "p2p/debug_trace.h"
#include "p2p/library_state.h"
#include "p2p/net_utils.h"

using namespace norvale::p2p;

namespace {

// A framed packet starts with 3 length bytes, low byte first, and then a kind byte: 300 bytes of
// kind 1 give 0x2C 0x01 0x00 0x01.
constexpr int kPrefixSize = 4;
// The largest length that 3 bytes can hold.
constexpr int kMaxPacket = (1 << 24) - 1;
constexpr size_t kServerListChars = 252;
constexpr uint32_t kPrefixPollMs = 50;
constexpr uint32_t kPrefixReadMs = 400;
constexpr uint32_t kPayloadStepMs = 100;
constexpr uint32_t kPayloadPauseMs = 50;

char DEBUG_LOGFILE[256] = {};

// What a reader has taken of a channel's current packet. A packet leaves the
// channel only whole: a prefix or a partial payload read before a failure is
// kept here for the next call, so the framing is never lost.
struct ReaderState {
  // The session generation the state belongs to; a different one means the handle now names
  // another session, and the state is dropped.
  uint32_t generation = 0;
  bool in_use = false;
  uint8_t prefix[kPrefixSize] = {};
  int prefix_have = 0;
  std::vector<char> payload;
  int payload_have = 0;
};

// One lock per handle and channel, so two readers of one channel cannot split a packet between
// them while different channels read in parallel.
std::mutex g_reader_locks[kMaxSessions][kChannels];
ReaderState g_readers[kMaxSessions][kChannels];

uint32_t Generation(int handle) {
  std::lock_guard lock(TheLock);
  return gSession[handle].generation;
}

int priSERecv(int handle, uint8_t channel, char* buffer, int* size, uint32_t timeout_ms, uint8_t* kind) {
  if (buffer == nullptr || size == nullptr) return ERROR_PPPP_INVALID_PARAMETER;
  if (kind != nullptr) *kind = 0;
  const int capacity = *size;
  *size = 0;
  if (handle < 0 || handle >= kMaxSessions) return ERROR_PPPP_INVALID_SESSION_HANDLE;
  if (channel >= kChannels) return ERROR_PPPP_INVALID_PARAMETER;
  // Held for the whole call, waits included.
  std::lock_guard reader_lock(g_reader_locks[handle][channel]);
  ReaderState& st = g_readers[handle][channel];
  const uint32_t generation = Generation(handle);
  if (!st.in_use || st.generation != generation) {
    st = ReaderState{};
    st.in_use = true;
    st.generation = generation;
  }
  // A timeout keeps the partial prefix or payload for the next call; every other error code resets
  // the state.
  auto fail = [&](int code) {
    // A closed session's packet is gone with it.
    if (code != ERROR_PPPP_TIME_OUT) st = ReaderState{};
    return code;
  };

  if (st.prefix_have < kPrefixSize) {
    // For example, 1000 ms allows 20 polls 50 ms apart; a timeout below 50 ms still gets one poll.
    const uint32_t attempts = timeout_ms / kPrefixPollMs > 0 ? timeout_ms / kPrefixPollMs : 1;
    const auto missing = static_cast<uint32_t>(kPrefixSize - st.prefix_have);
    bool enough = false;
    for (uint32_t i = 0; i < attempts && !enough; ++i) {
      uint32_t readable = 0;
      // Polls until the channel holds the missing prefix bytes; an error from the check ends the
      // call.
      const int rc = PPPP_Check_Buffer(handle, channel, nullptr, &readable);
      if (rc < 0) return fail(rc);
      if (readable >= missing) {
        enough = true;
      } else {
        mSecSleep(kPrefixPollMs);
      }
    }
    if (!enough) return ERROR_PPPP_TIME_OUT;
    int n = static_cast<int>(missing);
    const int rc =
        PPPP_Read(handle, channel, reinterpret_cast<char*>(st.prefix) + st.prefix_have, &n, kPrefixReadMs);
    // A timed-out read may still have delivered bytes; n counts them and they are kept.
    if (rc < 0 && rc != ERROR_PPPP_TIME_OUT) return fail(rc);
    st.prefix_have += n;
    if (st.prefix_have < kPrefixSize) return ERROR_PPPP_TIME_OUT;
  }

  const int length = st.prefix[0] | (st.prefix[1] << 8) | (st.prefix[2] << 16);
  if (kind != nullptr) *kind = st.prefix[3];
  // The packet stays whole in the channel (its prefix kept here) for a
  // caller with a larger buffer; nothing is held for it before that.
  if (length > capacity) return ERROR_SE_BUFFER_TOO_SMALL;
  // The buffer is resized only for a new length, so a retry of the same packet keeps the bytes
  // already read.
  if (st.payload.size() != static_cast<size_t>(length)) {
    st.payload.assign(static_cast<size_t>(length), 0);
    st.payload_have = 0;
  }

  // For example, 1000 ms gives 10 read steps of up to 100 ms each, with a 50 ms pause after each
  // step that times out.
  const uint32_t attempts = timeout_ms / kPayloadStepMs > 0 ? timeout_ms / kPayloadStepMs : 1;
  for (uint32_t i = 0; i < attempts && st.payload_have < length; ++i) {
    int n = length - st.payload_have;
    const int rc = PPPP_Read(handle, channel, st.payload.data() + st.payload_have, &n, kPayloadStepMs);
    if (rc == ERROR_PPPP_TIME_OUT) {
      mSecSleep(kPayloadPauseMs);
      continue;
    }
    if (rc < 0) return fail(rc);
    st.payload_have += n;
  }
  // A partial payload is no packet: it waits here for the rest.
  if (st.payload_have < length) return ERROR_PPPP_TIME_OUT;
  if (length > 0) std::memcpy(buffer, st.payload.data(), static_cast<size_t>(length));
  *size = length;
  // Clears the delivered packet's state, so the next call starts at a new prefix.
  st = ReaderState{};
  return 0;
}

int BufferUsed(int handle, uint8_t channel, int direction) {
  uint32_t written = 0;
  uint32_t readable = 0;
  const int rc = PPPP_Check_Buffer(handle, channel, &written, &readable);
  if (rc < 0) return rc;
  // A nonzero direction reports readable bytes; zero reports written bytes.
  return static_cast<int>(direction != 0 ? readable : written);
}

}  // namespace

extern "C" {

int SE_GetAPIVersion(void) { return PPPP_GetAPIVersion(); }

int SE_Initialize(void) {
  const int rc = PPPP_Initialize("1");
  // PPPP_Share_Bandwidth(0) is called only after a successful initialize.
  if (rc >= 0) PPPP_Share_Bandwidth(0);
  return rc;
}

int SE_DeInitialize(void) {
  // Listen and connect are broken before the library is deinitialized.
  PPPP_Listen_Break();
  PPPP_Connect_Break();
  return PPPP_DeInitialize();
}

int SE_SetServInfo(const char* did, const char* server_list, int /*unused*/) {
  if (did == nullptr || server_list == nullptr) return ERROR_PPPP_INVALID_PARAMETER;
  // A longer list would be cut inside a host name.
  if (std::strlen(server_list) > kServerListChars) return ERROR_PPPP_INVALID_PARAMETER;
  char text[256];
  std::snprintf(text, sizeof(text), "p=%s;", server_list);
  return PPPP_SetServInfo(did, text);
}

void SE_SetLogPath(const char* folder) {
  if (folder == nullptr) return;
  // Longer folder names are cut to 255 characters.
  std::snprintf(DEBUG_LOGFILE, sizeof(DEBUG_LOGFILE), "%s", folder);
}

void SE_DebugTrace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  PPPP_SE_DebugTraceV(kTraceApi, format, args);
  va_end(args);
}

int SE_testStart(const char* server_list, const char* log_path) {
  return pppp_testStart(server_list, log_path);
}

int SE_testStop(void) { return pppp_testStop(); }

int SE_Connect(const char* did, uint16_t port, uint32_t timeout, int flags, const char* lan_address) {
  return PPPP_Connect(did, port, timeout, flags, lan_address);
}

int SE_Connect_Break_By(const char* did) { return PPPP_Connect_Break_By(did); }

int SE_Listen(const char* did, uint16_t port, uint32_t timeout_and_flags) {
  // PPPP_Listen takes the timeout before the port, the reverse of this call's order.
  return PPPP_Listen(did, timeout_and_flags, port, 1, "SE_Listen");
}

int SE_ListenBreak(void) { return PPPP_Listen_Break(); }

int SE_CheckSessionInfo(int handle, st_SE_SessionInfo* info) {
  if (info == nullptr) return ERROR_PPPP_INVALID_PARAMETER;
  st_PPPP_SessionInfo s{};
  const int rc = PPPP_Check(handle, &s);
  // On failure the info is filled from a zeroed record, but the error code is still returned.
  if (rc < 0) s = st_PPPP_SessionInfo{};
  *info = st_SE_SessionInfo{};
  info->skt = s.skt;
  info->bCorD = s.bCorD;
  info->bMode = s.bMode;
  info->ConnectTime = s.ConnectTime;
  info->RemoteAddr = s.RemoteAddr;
  info->MyLocalAddr = s.MyLocalAddr;
  info->MyWanAddr = s.MyWanAddr;
  // info is zeroed first and at most size-1 bytes are copied, so DID stays terminated.
  std::memcpy(info->DID, s.DID, strnlen(s.DID, sizeof(info->DID) - 1));
  return rc;
}

int SE_Close(int handle) {
  // A negative handle returns 0 without any call.
  if (handle < 0) return 0;
  return PPPP_ForceClose(handle);
}

int SE_Send(int handle, const char* data, int size, uint8_t kind) {
  // A kind above 1 skips framing: the bytes go raw to channel 0 and the write's own result is
  // returned.
  if (kind > 1) return PPPP_Write(handle, 0, data, size);
  // Only 24 bits of length travel: a larger packet would be misframed.
  if (data == nullptr || size <= 0 || size > kMaxPacket) return ERROR_PPPP_INVALID_PARAMETER;
  std::vector<char> unit(static_cast<size_t>(size) + kPrefixSize);
  unit[0] = static_cast<char>(size & 0xFF);
  unit[1] = static_cast<char>((size >> 8) & 0xFF);
  unit[2] = static_cast<char>((size >> 16) & 0xFF);
  unit[3] = static_cast<char>(kind);
  std::memcpy(unit.data() + kPrefixSize, data, static_cast<size_t>(size));
  // One write queues prefix and payload together, so no other send of any
  // thread can fall between them.
  std::lock_guard lock(g_lockWrite);
  const int rc = PPPP_Write(handle, 0, unit.data(), static_cast<int>(unit.size()));
  // Success returns the payload size, not counting the 4 prefix bytes.
  return rc < 0 ? rc : size;
}

int SE_Recv(int handle, char* buffer, int* size, int timeout_s, uint8_t* kind) {
  // Zero or negative seconds become 0 ms, which still allows one poll and one read step.
  const uint32_t timeout_ms = timeout_s > 0 ? static_cast<uint32_t>(timeout_s) * 1000u : 0u;
  return priSERecv(handle, 0, buffer, size, timeout_ms, kind);
}

int SE_Recv2(int handle, char* buffer, int* size, uint32_t timeout_ms) {
  // A raw read of channel 0, without framing.
  return PPPP_Read(handle, 0, buffer, size, timeout_ms);
}

int SE_GetP2PBufSizeUsed(int handle, int direction) { return BufferUsed(handle, 0, direction); }

int SE_SendWithChannel(int handle, uint8_t channel, const char* data, int size) {
  // Channel 0 is refused here; SE_Send and SE_Recv use it.
  if (channel == 0) return ERROR_PPPP_INVALID_PARAMETER;
  return PPPP_Write(handle, channel, data, size);
}

int SE_RecvWithChannel(int handle, uint8_t channel, char* buffer, int* size, uint32_t timeout_ms,
                       uint8_t* kind) {
  if (channel == 0) return ERROR_PPPP_INVALID_PARAMETER;
  // With a timeout or a kind pointer the call reads framed packets; otherwise it does a raw read
  // with a 0 ms timeout.
  if (timeout_ms != 0 || kind != nullptr) return priSERecv(handle, channel, buffer, size, timeout_ms, kind);
  return PPPP_Read(handle, channel, buffer, size, 0);
}

int SE_GetP2PBufSizeUsedWithChannel(int handle, uint8_t channel, int direction) {
  if (channel == 0 || channel > 4) return ERROR_PPPP_INVALID_PARAMETER;
  return BufferUsed(handle, channel, direction);
}

}  // extern "C"
