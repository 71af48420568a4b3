#include "platform/clock.h"

#include <vector>

namespace norvale::platform {

std::shared_ptr<SystemClock> SystemClock::shared() {
  static const auto* clock = new std::shared_ptr<SystemClock>(std::make_shared<SystemClock>());
  return *clock;
}

ManualClock::ManualClock() : now_(time_point{} + std::chrono::hours(1)) {}

Clock::time_point ManualClock::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

Clock::JumpWatch ManualClock::watchJumps(std::function<void()> fn) {
  std::uint64_t id;
  {
    std::lock_guard lock(mutex_);
    id = next_id_++;
    watchers_.emplace(id, std::move(fn));
  }
  // The handle may outlive nothing but the clock's users; it refers to the
  // clock by address, so a clock must outlive its watches (queues hold a
  // shared_ptr to their clock).
  return std::shared_ptr<void>(nullptr, [this, id](void*) {
    std::lock_guard notifying(notify_mutex_);
    std::lock_guard lock(mutex_);
    watchers_.erase(id);
  });
}

void ManualClock::advance(duration d) {
  if (d <= duration::zero()) return;
  {
    std::lock_guard lock(mutex_);
    now_ += d;
  }
  notifyWatchers();
}

void ManualClock::advanceTo(time_point t) {
  {
    std::lock_guard lock(mutex_);
    if (t <= now_) return;
    now_ = t;
  }
  notifyWatchers();
}

void ManualClock::notifyWatchers() {
  std::lock_guard notifying(notify_mutex_);
  std::vector<std::function<void()>> watchers;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [id, fn] : watchers_) watchers.push_back(fn);
  }
  for (const auto& fn : watchers) fn();
}

}  // namespace norvale::platform
