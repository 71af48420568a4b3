#pragma once
// The work list behind MainQueue and SerialQueue: tasks ready to run in FIFO
// order, and delayed tasks that become ready at their due time on a clock.
//
// Threads: none of its own and no lock; its owner guards it.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "platform/clock.h"

namespace norvale::platform {

class TaskList {
 public:
  using Task = std::function<void()>;

  void push(Task task) { ready_.push_back(std::move(task)); }

  // Tasks due at the same time keep the order in which they were added.
  void pushAt(Clock::time_point due, Task task) { delayed_.emplace(Key{due, next_seq_++}, std::move(task)); }

  // Moves every delayed task due at `now` to the ready tasks, in due order.
  void promoteDue(Clock::time_point now) {
    while (!delayed_.empty() && delayed_.begin()->first.due <= now) {
      ready_.push_back(std::move(delayed_.begin()->second));
      delayed_.erase(delayed_.begin());
    }
  }

  // The oldest ready task, taken off the list; none when nothing is ready.
  std::optional<Task> popReady() {
    if (ready_.empty()) return std::nullopt;
    Task task = std::move(ready_.front());
    ready_.pop_front();
    return task;
  }

  bool hasReady() const { return !ready_.empty(); }
  bool empty() const { return ready_.empty() && delayed_.empty(); }

  // The earliest due time of the delayed tasks; none when there are none.
  std::optional<Clock::time_point> nextDue() const {
    if (delayed_.empty()) return std::nullopt;
    return delayed_.begin()->first.due;
  }

  // Moves the delayed tasks onto another clock, keeping what is left of each
  // delay as measured at `old_now`.
  void rebase(Clock::time_point old_now, Clock::time_point new_now) {
    std::map<Key, Task> moved;
    for (auto& [key, task] : delayed_) {
      auto left = key.due > old_now ? key.due - old_now : Clock::duration::zero();
      moved.emplace(Key{new_now + left, key.seq}, std::move(task));
    }
    delayed_ = std::move(moved);
  }

  void clear() {
    ready_.clear();
    delayed_.clear();
  }

 private:
  struct Key {
    Clock::time_point due;
    std::uint64_t seq;
    bool operator<(const Key& o) const { return due != o.due ? due < o.due : seq < o.seq; }
  };
  std::deque<Task> ready_;
  std::map<Key, Task> delayed_;
  std::uint64_t next_seq_ = 0;
};

}  // namespace norvale::platform
