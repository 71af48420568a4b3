#pragma once
// A value (a view's alpha) moved from where it stands to a target over a
// duration, eased in and out, in steps on the main queue timed by the
// queue's clock: a test on a manual clock drives it without sleeping. A new
// move replaces the one under way; destroying the fade ends it.
// Main thread only.
#include <chrono>
#include <functional>
#include <memory>

#include "platform/main_queue.h"

namespace norvale::ui {

class Fade {
 public:
  using Apply = std::function<void(double value)>;
  // The framework's default animation length.
  static constexpr std::chrono::milliseconds kDefaultDuration{250};

  explicit Fade(Apply apply, double value = 0, platform::MainQueue& queue = platform::MainQueue::shared());
  ~Fade();
  Fade(const Fade&) = delete;
  Fade& operator=(const Fade&) = delete;

  // Moves to `target`; `done` runs once the target is reached (not when a
  // later move or setValue replaces this one).
  void animateTo(double target, std::chrono::nanoseconds duration = kDefaultDuration,
                 std::function<void()> done = {});
  // Sets the value at once, ending any move.
  void setValue(double value);
  double value() const { return value_; }
  bool running() const { return static_cast<bool>(move_); }

 private:
  struct Move;
  void step();
  void schedule(std::chrono::nanoseconds left);

  Apply apply_;
  double value_;
  platform::MainQueue& queue_;
  std::shared_ptr<Move> move_;
};

}  // namespace norvale::ui
