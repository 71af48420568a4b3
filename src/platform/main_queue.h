#pragma once
// The process's main queue: the interface, notification handlers, timer ticks
// and cloud completions run here, one task at a time, on the main thread.
//
// Posting (post, postAfter) is allowed from any thread. The tasks run on the
// thread that runs the queue: in the application a backend bound to Qt's event
// loop asks for runUntilIdle() on the GUI thread; in tests the test thread
// pumps the queue itself with runUntilIdle() or runFor(). Delayed tasks use
// the queue's clock, so a test with a ManualClock drives time without sleeping.
//
// A task must not throw.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/clock.h"
#include "platform/task_list.h"

namespace norvale::platform {

// Binds the main queue to an event loop (the Qt application installs one).
// Both calls may come from any thread and must not call back into the queue
// synchronously; the backend arranges for MainQueue::runUntilIdle() to run on
// the main thread later.
class MainQueueBackend {
 public:
  virtual ~MainQueueBackend() = default;
  // Work is ready now.
  virtual void wakeUp() = 0;
  // The earliest delayed task falls due at `due` on the queue's clock; this
  // replaces any earlier request.
  virtual void wakeAt(Clock::time_point due) = 0;
};

class MainQueue {
 public:
  using Task = std::function<void()>;

  // The process-wide queue on the system clock, bound to the thread that first
  // asks for it; never destroyed.
  static MainQueue& shared();

  explicit MainQueue(std::shared_ptr<Clock> clock = SystemClock::shared());
  ~MainQueue();
  MainQueue(const MainQueue&) = delete;
  MainQueue& operator=(const MainQueue&) = delete;

  // Runs `task` on the main thread after the tasks already ready.
  void post(Task task);
  // Makes `task` ready once `delay` has passed on the queue's clock (a
  // negative delay counts as none); it then waits behind the ready tasks.
  void postAfter(std::chrono::nanoseconds delay, Task task);

  // True on the thread that runs this queue.
  bool isCurrent() const;
  // Makes the calling thread the main thread of this queue.
  void bindToCurrentThread();

  // Runs tasks on the calling thread (which becomes the queue's thread) until
  // none is ready or due; returns how many ran. Tasks posted meanwhile run too.
  std::size_t runUntilIdle();
  // Runs the queue for `d` of its clock's time. On a ManualClock the clock is
  // advanced from one due time to the next, running what falls due at each,
  // and ends `d` later; on another clock it waits for posted work and due
  // times until `d` has passed. Returns how many tasks ran.
  std::size_t runFor(Clock::duration d);

  // The clock of the delayed tasks. Changing it keeps each pending delayed
  // task's remaining delay.
  std::shared_ptr<Clock> clock() const;
  void setClock(std::shared_ptr<Clock> clock);

  // Installs (or, with nullptr, removes) the event-loop binding.
  void setBackend(std::shared_ptr<MainQueueBackend> backend);

 private:
  void watchClock();
  std::size_t drain();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  TaskList tasks_;
  std::shared_ptr<Clock> clock_;
  Clock::JumpWatch jump_watch_;
  std::shared_ptr<MainQueueBackend> backend_;
  std::atomic<std::thread::id> thread_;
};

}  // namespace norvale::platform
