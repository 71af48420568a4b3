#include "foundation/x_timer.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

namespace norvale {
namespace {

// Seconds to whole nanoseconds, truncated; what cannot be a delay becomes 0
// and what does not fit becomes a delay that never comes in practice.
std::chrono::nanoseconds toDelay(double interval_s) {
  if (!(interval_s > 0)) return std::chrono::nanoseconds::zero();
  const double ns = interval_s * 1e9;
  constexpr auto kLongest = std::numeric_limits<std::int64_t>::max() / 4;
  if (!(ns < static_cast<double>(kLongest))) return std::chrono::nanoseconds(kLongest);
  return std::chrono::nanoseconds(static_cast<std::int64_t>(ns));
}

}  // namespace

XTimer::XTimer(platform::MainQueue& queue) : queue_(queue) {}

std::shared_ptr<XTimer> XTimer::scheduledTimerWithTimeInterval(double interval_s, std::weak_ptr<void> target,
                                                               Selector action, std::any userInfo,
                                                               bool repeats, platform::MainQueue& queue) {
  auto timer = std::make_shared<XTimer>(queue);
  timer->setTi(interval_s);
  timer->setAtarget(target);
  timer->setASelector(action);
  timer->setUserInfo(userInfo);
  if (repeats) {
    timer->arm();
  } else {
    // Independent of the timer object: holds the target until it has fired.
    auto* q = &queue;
    queue.postAfter(toDelay(interval_s), [q, strong = target.lock(), action = std::move(action),
                                          info = std::move(userInfo)]() mutable {
      if (!strong || !action) return;
      q->post([strong = std::move(strong), action = std::move(action), info = std::move(info)] {
        action(strong, info);
      });
    });
  }
  return timer;
}

void XTimer::arm() {
  // The chain holds the timer weakly: once its owners let go, the next tick
  // finds nothing and the chain ends.
  queue_.postAfter(toDelay(ti()), [weak = weak_from_this()] {
    if (auto self = weak.lock()) self->tick();
  });
}

void XTimer::tick() {
  std::shared_ptr<void> target = atarget().lock();
  if (yesOrNo_ && target) {
    // The action runs after this tick returns; a target destroyed in between
    // gets nothing.
    queue_.post([weak = std::weak_ptr<void>(target), action = aSelector(), info = userInfo()] {
      if (auto live = weak.lock(); live && action) action(live, info);
    });
  }
  // A chain without a target would tick for nothing for ever.
  if (!target) isValid_ = false;
  if (isValid_) arm();
}

double XTimer::ti() const {
  std::lock_guard lock(mutex_);
  return ti_;
}

void XTimer::setTi(double interval_s) {
  std::lock_guard lock(mutex_);
  ti_ = interval_s;
}

std::weak_ptr<void> XTimer::atarget() const {
  std::lock_guard lock(mutex_);
  return atarget_;
}

void XTimer::setAtarget(std::weak_ptr<void> target) {
  std::lock_guard lock(mutex_);
  atarget_ = std::move(target);
}

XTimer::Selector XTimer::aSelector() const {
  std::lock_guard lock(mutex_);
  return aSelector_;
}

void XTimer::setASelector(Selector action) {
  std::lock_guard lock(mutex_);
  aSelector_ = std::move(action);
}

std::any XTimer::userInfo() const {
  std::lock_guard lock(mutex_);
  return userInfo_;
}

void XTimer::setUserInfo(std::any userInfo) {
  std::lock_guard lock(mutex_);
  userInfo_ = std::move(userInfo);
}

}  // namespace norvale
