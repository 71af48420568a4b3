#pragma once
// A background queue with one worker thread of its own, running its tasks one
// at a time in FIFO order (a serial dispatch queue).
//
// Threads: async, asyncAfter and sync may be called from any thread. Delayed
// tasks use the queue's clock; with a ManualClock they fall due when the test
// advances it. The destructor runs the tasks already ready, drops the delayed
// ones not yet due and joins the worker; it must not run on the worker.
// A task passed to async must not throw; sync hands its exception back.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/task_list.h"

namespace norvale::platform {

class SerialQueue {
 public:
  using Task = std::function<void()>;

  // `name` labels the worker thread (its first 15 bytes).
  explicit SerialQueue(std::string name, std::shared_ptr<Clock> clock = SystemClock::shared());
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  const std::string& name() const { return name_; }

  void async(Task task);
  // Makes `task` ready once `delay` has passed on the queue's clock.
  void asyncAfter(std::chrono::nanoseconds delay, Task task);
  // Runs `task` on the queue and waits for it. Called from the queue's own
  // thread, it runs the task at once instead of waiting for itself.
  void sync(const Task& task);

  // True on the queue's worker thread.
  bool isCurrent() const { return std::this_thread::get_id() == worker_.get_id(); }

 private:
  void run();

  const std::string name_;
  const std::shared_ptr<Clock> clock_;
  std::mutex mutex_;
  std::condition_variable wake_;
  TaskList tasks_;
  bool stopping_ = false;
  Clock::JumpWatch jump_watch_;
  std::thread worker_;
};

}  // namespace norvale::platform
