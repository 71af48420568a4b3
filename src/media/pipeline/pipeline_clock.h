#pragma once
// The wall clock and the sleeps of the player pipeline, injectable so that
// pacing can be tested without waiting.
//
// Threads: both members are called from the pipeline's loops at once.
#include <cstdint>
#include <memory>

namespace norvale::media {

class PipelineClock {
 public:
  virtual ~PipelineClock() = default;
  // Wall-clock milliseconds since 1970 (seconds * 1000 + microseconds / 1000).
  virtual std::uint64_t now_ms() = 0;
  virtual void sleep_us(std::uint64_t microseconds) = 0;

  // The process's real clock; never destroyed.
  static std::shared_ptr<PipelineClock> system();
};

}  // namespace norvale::media
