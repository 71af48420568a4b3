#pragma once
// Polling for something another thread makes true.
#include <chrono>
#include <thread>

namespace norvale::test {

// Checks `pred` every `step` for `limit`, then once more; whether it came
// true (a hang guard, not a timing check).
template <class Pred>
bool eventually(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(5),
                std::chrono::milliseconds step = std::chrono::milliseconds(5)) {
  for (auto waited = std::chrono::milliseconds(0); waited < limit; waited += step) {
    if (pred()) return true;
    std::this_thread::sleep_for(step);
  }
  return pred();
}

}  // namespace norvale::test
