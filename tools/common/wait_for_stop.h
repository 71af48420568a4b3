#pragma once
// The test peers' programs serve until SIGINT or SIGTERM; each calls this
// once its server is up and its address printed.
#include <csignal>
#include <ctime>

namespace norvale::tools {

namespace detail {
inline volatile std::sig_atomic_t stopRequested = 0;
inline void onStopSignal(int) { stopRequested = 1; }
}  // namespace detail

// Blocks the calling thread until SIGINT or SIGTERM arrives; the servers'
// own threads keep running meanwhile. Polls, since the signal may land on
// any of their threads.
inline void waitForStopSignal() {
  std::signal(SIGINT, detail::onStopSignal);
  std::signal(SIGTERM, detail::onStopSignal);
  while (detail::stopRequested == 0) {
    struct timespec ts {
      0, 100000000
    };
    nanosleep(&ts, nullptr);
  }
}

}  // namespace norvale::tools
