/*
 * The real clock: now_ms reads gettimeofday, sleeps block the calling thread, and system() hands
 * out one shared instance.
 */
#include "media/pipeline/pipeline_clock.h"

#include <chrono>
#include <thread>

#include <sys/time.h>

namespace norvale::media {
namespace {

class SystemPipelineClock final : public PipelineClock {
 public:
  std::uint64_t now_ms() override {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return static_cast<std::uint64_t>(tv.tv_sec) * 1000 + static_cast<std::uint64_t>(tv.tv_usec) / 1000;
  }
  void sleep_us(std::uint64_t microseconds) override {
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
  }
};

}  // namespace

std::shared_ptr<PipelineClock> PipelineClock::system() {
  // Built on the first call, thread-safely as a function-local static; later calls share it.
  static const auto clock = std::make_shared<SystemPipelineClock>();
  return clock;
}

}  // namespace norvale::media
