#pragma once
// A program of the build run as a child of the test: extra environment on
// top of the test's own, its standard output read line by line through a
// pipe, and killed on destruction so no path of a test leaves it behind.
#include <string>
#include <vector>

#include <sys/types.h>

namespace norvale::test {

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts `args[0]` with `args` and `env` added to the environment (an
  // entry of `env` wins over the inherited one). False when it cannot.
  bool Start(const std::vector<std::string>& args, const std::vector<std::string>& env);
  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // The next line of output within timeout_ms, or empty (also at its end).
  std::string Line(int timeout_ms);
  // The next line starting with `prefix` within timeout_ms, or empty.
  std::string LineStartingWith(const std::string& prefix, int timeout_ms);
  // Sends `signal` and returns the last line it printed before its output
  // ended (within timeout_ms), or empty; reaps it.
  std::string Stop(int signal, int timeout_ms = 10000);
  // Kills it at once and reaps it.
  void Kill();
  // The exit code within timeout_ms (128 for a signal), or -1 while it runs.
  int Wait(int timeout_ms);

 private:
  void CloseOutput();

  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_;
};

}  // namespace norvale::test
