/*
 * Keeps ready and delayed tasks in one TaskList under a mutex and runs them on whichever thread
 * pumps the queue. Posting wakes both the condition variable, which runFor waits on with a real
 * clock, and the optional backend, which serves an event loop. Backend calls are always made after
 * the mutex is released. drain promotes due tasks and pops them one at a time, running each
 * outside the lock so a task can post more. A jump watch on the clock wakes waiters when the clock
 * jumps.
 */
#include "platform/main_queue.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace norvale::platform {

MainQueue& MainQueue::shared() {
  // Never destroyed: timers and observers of process-wide objects may still
  // post while static destructors run.
  static MainQueue* queue = new MainQueue();
  return *queue;
}

MainQueue::MainQueue(std::shared_ptr<Clock> clock)
    : clock_(clock ? std::move(clock) : SystemClock::shared()), thread_(std::this_thread::get_id()) {
  watchClock();
}

MainQueue::~MainQueue() {
  // The watch is moved out under the lock and released only when this scope ends, after the lock
  // is gone.
  Clock::JumpWatch watch;
  {
    std::lock_guard lock(mutex_);
    watch = std::move(jump_watch_);
  }
}

void MainQueue::watchClock() {
  // After a clock jump a delayed task may already be due, so waiters are woken and the backend is
  // asked to run.
  Clock::JumpWatch watch = clock_->watchJumps([this] {
    std::shared_ptr<MainQueueBackend> backend;
    bool due = false;
    {
      std::lock_guard lock(mutex_);
      auto next = tasks_.nextDue();
      due = next && *next <= clock_->now();
      backend = backend_;
    }
    wake_.notify_all();
    if (due && backend) backend->wakeUp();
  });
  std::lock_guard lock(mutex_);
  jump_watch_ = std::move(watch);
}

void MainQueue::post(Task task) {
  std::shared_ptr<MainQueueBackend> backend;
  {
    std::lock_guard lock(mutex_);
    tasks_.push(std::move(task));
    backend = backend_;
  }
  wake_.notify_all();
  if (backend) backend->wakeUp();
}

void MainQueue::postAfter(std::chrono::nanoseconds delay, Task task) {
  std::shared_ptr<MainQueueBackend> backend;
  Clock::time_point due;
  {
    std::lock_guard lock(mutex_);
    // A negative delay is clamped to zero.
    due = clock_->now() +
          std::chrono::duration_cast<Clock::duration>(std::max(delay, std::chrono::nanoseconds::zero()));
    auto before = tasks_.nextDue();
    tasks_.pushAt(due, std::move(task));
    // Only a new earliest task re-arms the backend. With a pending task due at now+5s, a new one
    // due at now+2s calls wakeAt(now+2s); one due at now+9s makes no call.
    if (!before || due < *before) backend = backend_;
  }
  wake_.notify_all();
  if (backend) backend->wakeAt(due);
}

bool MainQueue::isCurrent() const { return thread_.load() == std::this_thread::get_id(); }

void MainQueue::bindToCurrentThread() { thread_.store(std::this_thread::get_id()); }

std::size_t MainQueue::drain() {
  std::size_t ran = 0;
  for (;;) {
    std::optional<Task> task;
    {
      std::lock_guard lock(mutex_);
      tasks_.promoteDue(clock_->now());
      // The lock is held only to take one task, so the task runs unlocked and tasks it posts are
      // picked up in the same drain.
      task = tasks_.popReady();
    }
    if (!task) break;
    (*task)();
    ++ran;
  }
  std::shared_ptr<MainQueueBackend> backend;
  std::optional<Clock::time_point> next;
  {
    std::lock_guard lock(mutex_);
    next = tasks_.nextDue();
    backend = backend_;
  }
  // After draining, the backend is armed for the earliest remaining delayed task.
  if (backend && next) backend->wakeAt(*next);
  return ran;
}

std::size_t MainQueue::runUntilIdle() {
  bindToCurrentThread();
  return drain();
}

std::size_t MainQueue::runFor(Clock::duration d) {
  bindToCurrentThread();
  std::shared_ptr<Clock> clock = this->clock();
  const Clock::time_point end = clock->now() + std::max(d, Clock::duration::zero());
  std::size_t ran = 0;
  // With a ManualClock and d=10s, tasks due at +3s and +12s: the loop advances to +3s and drains,
  // stops because +12s lies past the end, then advances to +10s and drains once more.
  if (auto* manual = dynamic_cast<ManualClock*>(clock.get())) {
    for (;;) {
      ran += drain();
      std::optional<Clock::time_point> next;
      {
        std::lock_guard lock(mutex_);
        next = tasks_.nextDue();
      }
      if (!next || *next > end) break;
      manual->advanceTo(*next);
    }
    manual->advanceTo(end);
    return ran + drain();
  }
  for (;;) {
    ran += drain();
    std::unique_lock lock(mutex_);
    Clock::time_point now = clock->now();
    if (now >= end) break;
    // Work posted after the last drain loops back at once instead of waiting.
    if (tasks_.hasReady()) continue;
    auto next = tasks_.nextDue();
    Clock::time_point until = next ? std::min(*next, end) : end;
    if (until <= now) continue;
    // Waits until the earlier of the next due time and the end. A post or a clock jump notifies
    // wake_ and ends the wait early.
    wake_.wait_until(lock, until);
  }
  return ran;
}

std::shared_ptr<Clock> MainQueue::clock() const {
  std::lock_guard lock(mutex_);
  return clock_;
}

void MainQueue::setClock(std::shared_ptr<Clock> clock) {
  if (!clock) clock = SystemClock::shared();
  // The old watch refers to the old clock: release it while that still lives.
  std::shared_ptr<Clock> old_clock;
  Clock::JumpWatch old_watch;
  {
    std::lock_guard lock(mutex_);
    // Rebasing from the old clock's now to the new one's keeps each delayed task's remaining
    // delay.
    tasks_.rebase(clock_->now(), clock->now());
    old_clock = std::exchange(clock_, std::move(clock));
    old_watch = std::move(jump_watch_);
  }
  old_watch.reset();
  old_clock.reset();
  watchClock();
  wake_.notify_all();
}

void MainQueue::setBackend(std::shared_ptr<MainQueueBackend> backend) {
  std::optional<Clock::time_point> next;
  bool ready = false;
  {
    std::lock_guard lock(mutex_);
    backend_ = backend;
    next = tasks_.nextDue();
    ready = tasks_.hasReady();
  }
  if (!backend) return;
  // A new backend learns at once of work queued before it was installed.
  if (ready) backend->wakeUp();
  if (next) backend->wakeAt(*next);
}

}  // namespace norvale::platform
