#pragma once
// The wall clock and the sleeps of the player pipeline, injectable so that
// pacing can be tested without waiting.
//
// Threads: every member is called from the pipeline's loops at once.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace norvale::media {

class PipelineClock {
 public:
  virtual ~PipelineClock() = default;
  // Wall-clock milliseconds since 1970 (seconds * 1000 + microseconds / 1000).
  virtual std::uint64_t now_ms() = 0;
  virtual void sleep_us(std::uint64_t microseconds) = 0;
  // An idle loop's wait for work: at most `microseconds`, ended early when
  // `work` is notified (under the mutex `lock` holds, held again on return).
  // So a loop takes a frame as soon as it arrives, not at its next poll.
  virtual void wait_us(std::uint64_t microseconds, std::condition_variable& work,
                       std::unique_lock<std::mutex>& lock) {
    work.wait_for(lock, std::chrono::microseconds(microseconds));
  }

  // The process's real clock; never destroyed.
  static std::shared_ptr<PipelineClock> system();
};

}  // namespace norvale::media
