/*
 * Runs queued tasks on one worker thread that sleeps on a condition variable and is woken by new
 * work, by the destructor and by clock jumps. Every access to the task list happens under mutex_,
 * and each task runs with the lock released so it can queue more work. Delayed tasks stay in the
 * list until run promotes them against the clock's current time.
 */
#include "platform/serial_queue.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include <pthread.h>

namespace norvale::platform {

SerialQueue::SerialQueue(std::string name, std::shared_ptr<Clock> clock)
    : name_(std::move(name)), clock_(clock ? std::move(clock) : SystemClock::shared()) {
  // A clock jump changes which tasks are due, so the worker is woken to work out its wait again.
  jump_watch_ = clock_->watchJumps([this] {
    std::lock_guard lock(mutex_);
    wake_.notify_all();
  });
  // Started last, so run sees every other member already constructed.
  worker_ = std::thread([this] { run(); });
}

SerialQueue::~SerialQueue() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so the worker cannot miss it between its check and its wait.
    stopping_ = true;
  }
  wake_.notify_all();
  worker_.join();
  // Dropped after the join, so no jump callback touches the queue once the worker has stopped.
  jump_watch_.reset();
}

void SerialQueue::async(Task task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push(std::move(task));
  }
  wake_.notify_all();
}

void SerialQueue::asyncAfter(std::chrono::nanoseconds delay, Task task) {
  {
    std::lock_guard lock(mutex_);
    // A negative delay becomes zero, so the task is ready on the worker's next pass.
    auto wait =
        std::chrono::duration_cast<Clock::duration>(std::max(delay, std::chrono::nanoseconds::zero()));
    tasks_.pushAt(clock_->now() + wait, std::move(task));
  }
  wake_.notify_all();
}

void SerialQueue::sync(const Task& task) {
  if (isCurrent()) {
    task();
    return;
  }
  std::mutex done_mutex;
  std::condition_variable done_cv;
  bool done = false;
  std::exception_ptr error;
  async([&] {
    try {
      task();
    } catch (...) {
      error = std::current_exception();
    }
    // Notifying while done_mutex is held keeps the waiting caller from returning, and destroying
    // these locals, before notify_all has finished.
    std::lock_guard lock(done_mutex);
    done = true;
    done_cv.notify_all();
  });
  std::unique_lock lock(done_mutex);
  done_cv.wait(lock, [&] { return done; });
  if (error) std::rethrow_exception(error);
}

void SerialQueue::run() {
  // Linux thread names hold 15 bytes plus the terminating NUL.
  std::string label = name_.substr(0, 15);
  pthread_setname_np(pthread_self(), label.c_str());
  std::unique_lock lock(mutex_);
  for (;;) {
    tasks_.promoteDue(clock_->now());
    if (auto ready = tasks_.popReady()) {
      Task task = std::move(*ready);
      ready.reset();
      lock.unlock();
      task();
      // Captures are released outside the lock: their destructors may post.
      task = nullptr;
      lock.lock();
      continue;
    }
    // Checked only when nothing is ready, so the destructor still runs the ready tasks.
    if (stopping_) return;
    auto next = tasks_.nextDue();
    if (!next || clock_->isManual()) {
      // A manual clock's jump notifies us; so does new work.
      wake_.wait(lock);
    } else {
      wake_.wait_until(lock, *next);
    }
  }
}

}  // namespace norvale::platform
