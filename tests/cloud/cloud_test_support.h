#pragma once
// Helpers of the cloud tests: pumping a test main queue until something has
// happened, and a loopback connect-to entry.
#include <chrono>
#include <thread>

#include "platform/main_queue.h"

namespace norvale::cloudtest {

// Every host and port connects to 127.0.0.1 on the same port.
inline constexpr const char* kLoopbackEverything = "::127.0.0.1:";

// Runs `queue` on this thread until `done()` holds; false when it still does
// not after a generous limit (a hang guard, not a timing check).
template <class Done>
bool pumpUntil(platform::MainQueue& queue, Done done, std::chrono::seconds limit = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (queue.runUntilIdle() == 0) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return true;
}

}  // namespace norvale::cloudtest
