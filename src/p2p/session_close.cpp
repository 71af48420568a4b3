#include "p2p/session_close.h"

#include <unistd.h>

#include "p2p/library_state.h"

namespace norvale::p2p {

void CloseAllSessionsForDeInitialize() {
  for (int handle = 0; handle < kMaxSessions; ++handle) {
    Session& s = gSession[handle];
    int skt;
    {
      // Claim the slot's socket once: a concurrent close finds -1.
      std::lock_guard lock(TheLock);
      if (s.skt < 0) continue;
      skt = s.skt;
      s.skt = -2;
      s.closed_called = 1;
      s.stop = 1;
      s.bExit_recv_proto = 1;
    }
    for (std::thread* t : {&s.thread_recv_drw, &s.thread_send_drw, &s.hthread_recv_proto}) {
      if (t->joinable()) t->join();
    }
    close(skt);
    std::lock_guard lock(TheLock);
    s.Reset();
    s.generation++;
    s.skt = -1;
  }
}

}  // namespace norvale::p2p
