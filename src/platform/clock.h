#pragma once
// Monotonic clocks behind every queue and timer, so that time-dependent code
// can be driven by a test without sleeping.
//
// Threads: every member may be called from any thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace norvale::platform {

class Clock {
 public:
  using duration = std::chrono::steady_clock::duration;
  using time_point = std::chrono::steady_clock::time_point;

  virtual ~Clock() = default;

  // The current monotonic time.
  virtual time_point now() const = 0;

  // True when the time moves only when someone advances it (ManualClock).
  // Waiters on such a clock do not wait for a deadline; they wait for a jump.
  virtual bool isManual() const { return false; }

  // Calls `fn` after every jump of the time, on the thread that made the jump,
  // until the returned handle is released. Releasing the handle waits for a
  // call in progress on another thread. Clocks that never jump return an
  // empty handle and never call `fn`.
  using JumpWatch = std::shared_ptr<void>;
  [[nodiscard]] virtual JumpWatch watchJumps(std::function<void()> fn) {
    (void)fn;
    return nullptr;
  }
};

// std::chrono::steady_clock.
class SystemClock final : public Clock {
 public:
  time_point now() const override { return std::chrono::steady_clock::now(); }
  // The process's one system clock; never destroyed.
  static std::shared_ptr<SystemClock> shared();
};

// A clock that stands still until advanced; for tests. Starts at the epoch of
// steady_clock plus one hour, so that "now minus a little" stays valid.
class ManualClock final : public Clock {
 public:
  ManualClock();

  time_point now() const override;
  bool isManual() const override { return true; }
  JumpWatch watchJumps(std::function<void()> fn) override;

  // Moves the time forward by `d` (negative values are ignored), then tells
  // the watchers.
  void advance(duration d);
  // Moves the time forward to `t`; a time in the past is ignored.
  void advanceTo(time_point t);

 private:
  void notifyWatchers();

  mutable std::mutex mutex_;
  time_point now_;
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, std::function<void()>> watchers_;
  // Held while watchers run, so that releasing a watch waits for them.
  std::recursive_mutex notify_mutex_;
};

}  // namespace norvale::platform
