#pragma once
// SIGTERM and SIGINT as a call on a thread of our own, so that the process
// ends through its shutdown path (recordings finished, cameras disconnected)
// instead of dying with files open.
//
// The handler only writes the signal number to a pipe; a watcher thread
// reads it and calls `onSignal` there, where any code may run. One instance
// per process; destroying it restores the previous handlers.
#include <functional>
#include <thread>

namespace norvale::core {

class TerminationSignals {
 public:
  explicit TerminationSignals(std::function<void(int signal)> onSignal);
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 private:
  std::function<void(int)> onSignal_;
  int pipe_[2] = {-1, -1};
  std::thread watcher_;
};

}  // namespace norvale::core
