/*
 * Sends log lines to a replaceable in-process sink when one is set, and otherwise to syslog.
 */
#include "foundation/system_log.h"

#include <mutex>

#include <syslog.h>

namespace norvale {
namespace {

struct Sink {
  std::mutex mutex;
  std::function<void(const std::string&)> sink;
};

Sink& sink() {
  // Allocated once and never freed, so logging still works during static destruction.
  static auto* s = new Sink();
  return *s;
}

}  // namespace

void systemLog(std::string_view line) {
  std::function<void(const std::string&)> current;
  {
    std::lock_guard lock(sink().mutex);
    current = sink().sink;
  }
  const std::string text(line);
  if (current)
    current(text);
  else
    syslog(LOG_DEBUG, "%s", text.c_str());
}

void setSystemLogSink(std::function<void(const std::string&)> s) {
  std::lock_guard lock(sink().mutex);
  sink().sink = std::move(s);
}

}  // namespace norvale
