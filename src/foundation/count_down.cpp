/*
 * Counts down whole seconds on a repeating one-second XTimer that runs on the given main queue.
 * CountDownBase keeps everything in a shared State, which the timer callback reaches through a
 * weak pointer and which TimerSelector keeps alive while a tick runs. beginCountDown installs the
 * callbacks and the total, then restarts the timer. Each tick reports the remaining count, and the
 * tick after the last report stops the timer and calls the completion.
 */
#include <limits>
#include <utility>

#include "foundation/x_timer.h"

namespace norvale {

struct CountDownBase::State {
  explicit State(platform::MainQueue& q) : queue(q) {}

  platform::MainQueue& queue;
  ProcessBlock processBlock;
  CompletionBlock completionBlock;
  std::int64_t allCount = 0;
  std::int64_t currentCount = 0;
  std::shared_ptr<XTimer> timer;

  // With allCount 3 and currentCount 0, the ticks report 3, 2 and 1. The fourth tick stops the
  // timer, reports success with an empty error code and sets currentCount back to 0.
  void tick() {
    if (currentCount < allCount) {
      // Copied: the callback may begin the countdown again with new callbacks.
      if (ProcessBlock process = processBlock) {
        std::int64_t remaining;
        // A negative currentCount could overflow the difference, so the reported count then
        // saturates at the int64 maximum.
        if (__builtin_sub_overflow(allCount, currentCount, &remaining))
          remaining = std::numeric_limits<std::int64_t>::max();
        process(remaining);
      }
      ++currentCount;
    } else if (completionBlock) {
      if (timer) timer->stop();
      CompletionBlock completion = completionBlock;
      completion(std::error_code());
      currentCount = 0;
    }
  }
};

CountDownBase::CountDownBase(platform::MainQueue& queue) : state_(std::make_shared<State>(queue)) { initO(); }

CountDownBase::~CountDownBase() = default;

void CountDownBase::initO() {
  state_->currentCount = 0;
  // The timer is created and then stopped at once, so ticks start only when beginCountDown
  // restarts it.
  state_->timer = XTimer::scheduledTimerWithTimeInterval(
      1.0, std::weak_ptr<void>(state_),
      [](const std::shared_ptr<void>& target, const std::any&) { static_cast<State*>(target.get())->tick(); },
      std::any(), true, state_->queue);
  state_->timer->stop();
}

void CountDownBase::beginCountDown(std::int64_t count, ProcessBlock countDownProcess,
                                   CompletionBlock completionBlock) {
  state_->processBlock = std::move(countDownProcess);
  state_->completionBlock = std::move(completionBlock);
  // currentCount is not reset here, so a restart after a partial run resumes where it stopped;
  // only cancelCount or a completion resets it.
  state_->allCount = count;
  if (state_->timer) state_->timer->reStart();
}

void CountDownBase::TimerSelector() {
  // Kept alive for the whole tick even if a callback destroys the countdown.
  std::shared_ptr<State> state = state_;
  state->tick();
}

void CountDownBase::cancelCount() {
  if (state_->timer) state_->timer->stop();
  state_->currentCount = 0;
  state_->allCount = 0;
}

CountDownBase::ProcessBlock CountDownBase::processBlock() const { return state_->processBlock; }
void CountDownBase::setProcessBlock(ProcessBlock block) { state_->processBlock = std::move(block); }
CountDownBase::CompletionBlock CountDownBase::completionBlock() const { return state_->completionBlock; }
void CountDownBase::setCompletionBlock(CompletionBlock block) { state_->completionBlock = std::move(block); }
std::int64_t CountDownBase::allCount() const { return state_->allCount; }
void CountDownBase::setAllCount(std::int64_t count) { state_->allCount = count; }
std::int64_t CountDownBase::currentCount() const { return state_->currentCount; }
void CountDownBase::setCurrentCount(std::int64_t count) { state_->currentCount = count; }
std::shared_ptr<XTimer> CountDownBase::timer() const { return state_->timer; }
void CountDownBase::setTimer(std::shared_ptr<XTimer> timer) { state_->timer = std::move(timer); }

CountDownManager& CountDownManager::sharedManager() {
  // Allocated once and never destroyed, so it stays usable during static destruction.
  static CountDownManager* manager = new CountDownManager();
  return *manager;
}

void CountDownManager::cancel() { sharedManager().cancelCount(); }

}  // namespace norvale
