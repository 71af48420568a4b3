#pragma once
// Runs a main queue on the calling thread until a condition holds, sleeping
// between tasks the way the application's event loop does: the queue's
// backend wakes the thread when work is posted, so no wake-up is hidden by
// spinning and none is paid late by polling.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/main_queue.h"

namespace norvale::bench {

class QueuePump {
 public:
  explicit QueuePump(platform::MainQueue& queue) : queue_(queue), backend_(std::make_shared<Backend>()) {
    queue_.setBackend(backend_);
  }
  ~QueuePump() { queue_.setBackend(nullptr); }
  QueuePump(const QueuePump&) = delete;
  QueuePump& operator=(const QueuePump&) = delete;

  // False when `done` is still false after `limit`.
  template <class Done>
  bool until(Done done, std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      queue_.runUntilIdle();
      if (done()) return true;
      std::unique_lock lock(backend_->mutex);
      // A delayed task is looked at again every millisecond until it has run.
      const auto until = backend_->delayed
                             ? std::min(end, std::chrono::steady_clock::now() + std::chrono::milliseconds(1))
                             : end;
      backend_->wake.wait_until(lock, until, [&] { return backend_->woken; });
      if (!backend_->woken && std::chrono::steady_clock::now() >= end) return done();
      backend_->woken = false;
      backend_->delayed = false;
    }
  }

 private:
  struct Backend final : platform::MainQueueBackend {
    void wakeUp() override {
      {
        std::lock_guard lock(mutex);
        woken = true;
      }
      wake.notify_one();
    }
    void wakeAt(platform::Clock::time_point) override {
      std::lock_guard lock(mutex);
      delayed = true;
    }
    std::mutex mutex;
    std::condition_variable wake;
    bool woken = false;
    bool delayed = false;
  };

  platform::MainQueue& queue_;
  std::shared_ptr<Backend> backend_;
};

}  // namespace norvale::bench
