// Closing sessions: graceful, forced, and all of them at de-initialisation.
#include "p2p/session_close.h"

#include <unistd.h>

#include "p2p/PPPP_API.h"
#include "p2p/library_state.h"
#include "p2p/net_utils.h"
#include "p2p/pppp_proto.h"
#include "p2p/session_ops.h"

namespace norvale::p2p {
namespace {

constexpr uint32_t kDrainStepMs = 10;

bool ChannelsDrained(Session& s) {
  for (Channel& ch : s.ch) {
    if (ch.write_fill > 0 || !ch.LL_Pending.empty() || !ch.LL_Sent.empty() || !ch.LL_ToSend.empty())
      return false;
  }
  return true;
}

int CloseSession(int handle, bool force) {
  if (gFlagInitialized.load() == 0) return ERROR_PPPP_NOT_INITIALIZED;
  if (handle < 0 || handle >= kMaxSessions) return ERROR_PPPP_INVALID_SESSION_HANDLE;
  Session& s = gSession[handle];
  {
    // One close owns the teardown; a second one finds it claimed.
    std::lock_guard lock(TheLock);
    // A slot still being set up belongs to its connect or listen.
    if (!SessionOpen(s) || s.closing) return ERROR_PPPP_INVALID_SESSION_HANDLE;
    s.closing = true;
    s.closed_called = 1;
    if (force) s.stop = 1;
  }
  WakeReaders(s);
  // Wait for the peer to acknowledge what was written, within a bound: a
  // live peer that stops reading must not hold the close for ever.
  const uint32_t start = getTickCount();
  for (;;) {
    {
      std::lock_guard lock(TheLock);
      if (s.stop.load() != 0 || ChannelsDrained(s)) break;
    }
    if (getTickCount() - start >= kCloseDrainLimitMs) break;
    mSecSleep(kDrainStepMs);
  }
  int skt;
  sockaddr_in remote;
  {
    std::lock_guard lock(TheLock);
    skt = s.skt;
    remote = s.RemoteAddr;
  }
  if (s.bSessionReady.load() != 0) PPPP_Proto_Send_Close(skt, &remote);
  {
    std::lock_guard lock(TheLock);
    s.stop = 1;
    s.bExit_recv_proto = 1;
  }
  for (std::thread* t : {&s.thread_recv_drw, &s.thread_send_drw, &s.hthread_recv_proto}) {
    if (t->joinable()) t->join();
  }
  std::lock_guard lock(TheLock);
  // The field is cleared before the socket is closed, so no one uses a
  // descriptor number the system may hand out again.
  s.skt = -1;
  s.generation++;
  s.Reset();
  close(skt);
  WakeReaders(s);
  return 0;
}

}  // namespace

void CloseAllSessionsForDeInitialize() {
  for (int handle = 0; handle < kMaxSessions; ++handle) {
    bool open;
    {
      std::lock_guard lock(TheLock);
      open = SessionOpen(gSession[handle]);
    }
    if (open) CloseSession(handle, false);
  }
}

}  // namespace norvale::p2p

using namespace norvale::p2p;

extern "C" int PPPP_Close(int handle) { return CloseSession(handle, false); }

extern "C" int PPPP_ForceClose(int handle) {
  const int rc = CloseSession(handle, true);
  return rc == ERROR_PPPP_NOT_INITIALIZED ? rc : (rc == ERROR_PPPP_INVALID_SESSION_HANDLE ? rc : 0);
}
