/*
 * Turns SIGTERM and SIGINT into calls of a callback on a watcher thread. The handler writes the
 * signal number as one byte into a pipe, and the thread reads each byte and passes it on. The
 * write end and the saved handlers live in process-wide state shared with the handler. The
 * destructor restores those handlers, then sends a zero byte so the thread can end.
 */
#include "core/termination_signals.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include "foundation/dlog.h"

namespace norvale::core {
namespace {

// Both numbers fit in the single byte the handler writes, and neither is zero, which the watcher
// reads as its stop byte.
constexpr std::array<int, 2> kSignals{SIGTERM, SIGINT};
std::atomic<int> writeEnd{-1};
struct sigaction previous[kSignals.size()];

void onSignalCaught(int signal) {
  // write may change errno, so the interrupted code gets its own value back.
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  if (const int fd = writeEnd.load(); fd >= 0) (void)!::write(fd, &byte, 1);
  errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal) : onSignal_(std::move(onSignal)) {
  if (::pipe2(pipe_, O_CLOEXEC) != 0) {
    DLOG_ERROR("no pipe for termination signals: errno ", errno);
    return;
  }
  writeEnd = pipe_[1];
  watcher_ = std::thread([this] {
    unsigned char byte = 0;
    for (;;) {
      const ssize_t n = ::read(pipe_[0], &byte, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || byte == 0) return;  // closed, or the destructor's stop byte
      DLOG_INFO("termination signal ", static_cast<int>(byte));
      if (onSignal_) onSignal_(byte);
    }
  });
  struct sigaction action {};
  action.sa_handler = onSignalCaught;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &action, &previous[i]);
}

TerminationSignals::~TerminationSignals() {
  if (!watcher_.joinable()) return;
  // Handlers go back before writeEnd is cleared, so a signal arriving later is not sent to a pipe
  // that is about to close.
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &previous[i], nullptr);
  writeEnd = -1;
  const unsigned char stop = 0;
  (void)!::write(pipe_[1], &stop, 1);
  watcher_.join();
  ::close(pipe_[0]);
  ::close(pipe_[1]);
}

}  // namespace norvale::core
