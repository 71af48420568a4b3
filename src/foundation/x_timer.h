#pragma once
// Main-thread timers and the one-second countdowns built on them.
//
// XTimer calls an action on a target on the main queue, once after an interval
// or every interval. A repeating timer is a chain of single delayed ticks on
// the main queue, each scheduling the next one interval after it ran; stop()
// and reStart() pause and resume firing without disturbing that cadence.
//
// Lifetime: the timer holds its target weakly. A repeating chain ends at its
// next tick once nobody holds the timer any more, once its target is gone, or
// after invalidate(); so a timer owned by its target dies with it. A one-shot
// timer keeps its target alive until it has fired once.
//
// The main queue given at creation must outlive the timer.
//
// Threads: create, stop, reStart and invalidate on the main thread (the
// flags are atomic, so other threads may read them). The accessors of ti,
// atarget, aSelector and userInfo are safe from any thread. Ticks, actions and
// countdown callbacks run on the main queue given at creation.
#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>

#include "platform/main_queue.h"

namespace norvale {

class XTimer : public std::enable_shared_from_this<XTimer> {
 public:
  // The action receives the live target and the timer's user info.
  using Selector = std::function<void(const std::shared_ptr<void>& target, const std::any& userInfo)>;

  // A timer with both flags set and no chain: it never fires (init).
  explicit XTimer(platform::MainQueue& queue = platform::MainQueue::shared());
  static std::shared_ptr<XTimer> init(platform::MainQueue& queue = platform::MainQueue::shared()) {
    return std::make_shared<XTimer>(queue);
  }

  // A repeating timer fires first one interval after creation, then every
  // interval; a one-shot timer fires once after the interval whatever is done
  // to the timer meanwhile. A negative or non-finite interval counts as 0.
  static std::shared_ptr<XTimer> scheduledTimerWithTimeInterval(
      double interval_s, std::weak_ptr<void> target, Selector action, std::any userInfo, bool repeats,
      platform::MainQueue& queue = platform::MainQueue::shared());

  // The same with a member function of the target as the action.
  template <class T>
  static std::shared_ptr<XTimer> scheduledTimerWithTimeInterval(
      double interval_s, const std::shared_ptr<T>& target, void (T::*method)(const std::any&),
      std::any userInfo, bool repeats, platform::MainQueue& queue = platform::MainQueue::shared()) {
    Selector action = [method](const std::shared_ptr<void>& t, const std::any& info) {
      (static_cast<T*>(t.get())->*method)(info);
    };
    return scheduledTimerWithTimeInterval(interval_s, std::weak_ptr<void>(target), std::move(action),
                                          std::move(userInfo), repeats, queue);
  }

  // Pauses firing; the chain keeps its cadence.
  void stop() { yesOrNo_ = false; }
  // Resumes firing from the next tick of the existing cadence.
  void reStart() { yesOrNo_ = true; }
  // The tick already scheduled still runs (and fires if enabled); none follows.
  void invalidate() { isValid_ = false; }

  bool isValid() const { return isValid_; }
  bool yesOrNo() const { return yesOrNo_; }

  // The interval in seconds; a new value takes effect when the next tick is armed.
  double ti() const;
  void setTi(double interval_s);
  std::weak_ptr<void> atarget() const;
  void setAtarget(std::weak_ptr<void> target);
  Selector aSelector() const;
  void setASelector(Selector action);
  std::any userInfo() const;
  void setUserInfo(std::any userInfo);

 private:
  void arm();
  void tick();

  platform::MainQueue& queue_;
  std::atomic<bool> isValid_{true};
  std::atomic<bool> yesOrNo_{true};
  mutable std::mutex mutex_;
  double ti_ = 0;
  std::weak_ptr<void> atarget_;
  Selector aSelector_;
  std::any userInfo_;
};

// Counts one-second ticks down: at each tick the process callback gets the
// remaining count (N, N-1, ..., 1); at the tick after that the completion
// callback is called once (with no error) and the countdown is idle again.
// Begun again before the end, it goes on from the ticks already counted.
// cancel() calls no callback. The countdown owns its 1 s timer, created paused
// with the countdown, so its cadence runs from creation; the timer's chain
// ends when the countdown is destroyed. Main thread only.
class CountDownBase {
 public:
  using ProcessBlock = std::function<void(std::int64_t remaining)>;
  using CompletionBlock = std::function<void(std::error_code error)>;

  CountDownBase(const CountDownBase&) = delete;
  CountDownBase& operator=(const CountDownBase&) = delete;

  // Stores both callbacks (either may be empty), sets the count and resumes
  // the timer; the ticks counted so far stay.
  void beginCountDown(std::int64_t count, ProcessBlock countDownProcess, CompletionBlock completionBlock);
  // Set-up: counts to 0 and a new paused 1 s timer (done at construction).
  void initO();
  // One tick of the countdown's timer.
  void TimerSelector();

  ProcessBlock processBlock() const;
  void setProcessBlock(ProcessBlock block);
  CompletionBlock completionBlock() const;
  void setCompletionBlock(CompletionBlock block);
  std::int64_t allCount() const;
  void setAllCount(std::int64_t count);
  std::int64_t currentCount() const;
  void setCurrentCount(std::int64_t count);
  std::shared_ptr<XTimer> timer() const;
  void setTimer(std::shared_ptr<XTimer> timer);

 protected:
  explicit CountDownBase(platform::MainQueue& queue);
  ~CountDownBase();
  void cancelCount();

 private:
  struct State;
  // The timer's target; the timer refers to it weakly, so destroying the
  // countdown ends the timer's chain.
  std::shared_ptr<State> state_;
};

// The process-wide countdown (the main window's viewing limit).
class CountDownManager final : public CountDownBase {
 public:
  // Created on first use, on the shared main queue; never destroyed.
  static CountDownManager& sharedManager();
  // Cancels the shared countdown (creating it if needed).
  static void cancel();

 private:
  CountDownManager() : CountDownBase(platform::MainQueue::shared()) {}
};

// A countdown of its own (one per quad tile).
class CountDownInstance final : public CountDownBase {
 public:
  explicit CountDownInstance(platform::MainQueue& queue = platform::MainQueue::shared())
      : CountDownBase(queue) {}
  void cancel() { cancelCount(); }
};

}  // namespace norvale
