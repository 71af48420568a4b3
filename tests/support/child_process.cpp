/*
 * Runs a program as a child through posix_spawn with its standard output sent into a pipe, then
 * hands out that output line by line from a buffer filled by poll and read. Start builds the
 * merged environment and argv. Line and LineStartingWith consume the buffer against a deadline,
 * and Stop, Kill and Wait signal the child and reap it. pid_ and out_ hold -1 when there is no
 * child or no open pipe, and CloseOutput resets out_.
 */
#include "support/child_process.h"

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace norvale::test {
namespace {

// Clamped at zero so a passed deadline reads as no time left rather than a negative count.
int MsLeft(std::chrono::steady_clock::time_point end) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

ChildProcess::~ChildProcess() { Kill(); }

bool ChildProcess::Start(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  if (args.empty() || running()) return false;
  int fds[2];
  // O_CLOEXEC keeps stray pipe ends out of the child; the dup2 copy on descriptor 1 is its only
  // write end.
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  std::vector<std::string> all_env = env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    // The name keeps its '=' so "PATH=" never matches an entry such as "PATHS=...".
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool overridden = false;
    for (const std::string& own : env) overridden = overridden || own.rfind(name, 0) == 0;
    if (!overridden) all_env.push_back(entry);
  }
  std::vector<char*> envp;
  // envp and argv point into all_env and argv_text, which must live until posix_spawn returns.
  for (std::string& e : all_env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_text = args;
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  // argv[0] is used as a path as given; PATH is not searched.
  const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops its write end so read reports end of output once the child's copy closes.
  close(fds[1]);
  if (rc != 0) {
    pid_ = -1;
    close(fds[0]);
    return false;
  }
  out_ = fds[0];
  buffer_.clear();
  return true;
}

std::string ChildProcess::Line(int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const size_t nl = buffer_.find('\n');
    if (nl != std::string::npos) {
      std::string line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return line;
    }
    if (out_ < 0) return {};
    const int left = MsLeft(end);
    // A timeout leaves any partial line in buffer_ for the next call.
    if (left <= 0) return {};
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) return {};
    char chunk[512];
    const ssize_t n = read(out_, chunk, sizeof(chunk));
    // Zero means end of output; closing makes later calls return at once.
    if (n <= 0) {
      CloseOutput();
      return {};
    }
    buffer_.append(chunk, static_cast<size_t>(n));
  }
}

std::string ChildProcess::LineStartingWith(const std::string& prefix, int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const int left = MsLeft(end);
    if (left <= 0) return {};
    std::string line = Line(left);
    // An empty line never matches, even with an empty prefix.
    if (line.rfind(prefix, 0) == 0 && !line.empty()) return line;
    // An empty line with the pipe still open is a timeout or a blank line, so the loop runs on
    // until the deadline.
    if (line.empty() && out_ < 0) return {};
  }
}

std::string ChildProcess::Stop(int signal, int timeout_ms) {
  std::string last;
  if (pid_ > 0) {
    kill(pid_, signal);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (out_ >= 0 && MsLeft(end) > 0) {
      std::string line = Line(MsLeft(end));
      if (!line.empty()) last = line;
    }
    // Falls back to SIGKILL when the signal did not end the child in time.
    if (Wait(MsLeft(end)) < 0) Kill();
  }
  CloseOutput();
  return last;
}

void ChildProcess::Kill() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  CloseOutput();
}

int ChildProcess::Wait(int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (pid_ <= 0) return -1;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      // For example, exit(3) gives 3 and death by any signal gives 128.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    }
    if (MsLeft(end) <= 0) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void ChildProcess::CloseOutput() {
  if (out_ >= 0) close(out_);
  out_ = -1;
}

}  // namespace norvale::test
