#pragma once
// The native classes' log: one line per call to the system log (syslog,
// debug priority). Tests may capture the lines instead. Any thread.
#include <functional>
#include <string>
#include <string_view>

namespace norvale {

void systemLog(std::string_view line);

// Replaces the system log with `sink` (null restores it).
void setSystemLogSink(std::function<void(const std::string&)> sink);

}  // namespace norvale
