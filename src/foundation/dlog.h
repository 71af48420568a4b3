#pragma once
// The debug log line of the cloud layer: one entry per call on standard
// output, headed by the calling file (its extension's letters removed, the
// point kept), the function and the line, then the message on its own line:
//
//   AFNetClient.send[66]:
//   <message>
//
// No levels, no time stamps, always on. Secrets must never be passed in.
// Threads: any; each entry reaches standard output in one write, so entries
// from different threads do not interleave.
//
// Library code below the windows logs through the levelled form
// (DLOG_DEBUG ... DLOG_ERROR): the same entry, its message led by the level's
// name ("warning: ..."), written only at or above the process's threshold
// (info until DLogSetThreshold changes it). The message is the arguments
// streamed one after another; nothing is formatted below the threshold.
#include <concepts>
#include <sstream>
#include <string>
#include <string_view>

namespace norvale {

// The entry DLog writes, final line break included.
std::string DLogEntry(std::string_view message, std::string_view fileName, std::string_view methodName,
                      long lineNumber);

// Writes `entry` to standard output in one unit.
void DLogWrite(std::string_view entry);

// Any message: text as it stands, anything else through operator<<.
template <class T>
void DLog(const T& message, std::string_view fileName, std::string_view methodName, long lineNumber) {
  if constexpr (std::convertible_to<const T&, std::string_view>) {
    DLogWrite(DLogEntry(std::string_view(message), fileName, methodName, lineNumber));
  } else {
    std::ostringstream text;
    text << message;
    DLogWrite(DLogEntry(text.str(), fileName, methodName, lineNumber));
  }
}

enum class DLogLevel { kDebug = 0, kInfo = 1, kWarning = 2, kError = 3 };

// The least level the levelled form writes; any thread.
void DLogSetThreshold(DLogLevel level);
DLogLevel DLogThreshold();
// "debug", "info", "warning" or "error".
std::string_view DLogLevelName(DLogLevel level);

template <class... Parts>
void DLogAt(DLogLevel level, std::string_view fileName, std::string_view methodName, long lineNumber,
            const Parts&... parts) {
  if (level < DLogThreshold()) return;
  std::ostringstream text;
  text << DLogLevelName(level) << ": ";
  (text << ... << parts);
  DLogWrite(DLogEntry(text.str(), fileName, methodName, lineNumber));
}

}  // namespace norvale

// Logs `message` with the calling file, function and line.
#define DLOG(message) ::norvale::DLog((message), __FILE__, __func__, __LINE__)

// Levelled entries; the arguments are streamed in order.
#define DLOG_DEBUG(...) \
  ::norvale::DLogAt(::norvale::DLogLevel::kDebug, __FILE__, __func__, __LINE__, __VA_ARGS__)
#define DLOG_INFO(...) \
  ::norvale::DLogAt(::norvale::DLogLevel::kInfo, __FILE__, __func__, __LINE__, __VA_ARGS__)
#define DLOG_WARNING(...) \
  ::norvale::DLogAt(::norvale::DLogLevel::kWarning, __FILE__, __func__, __LINE__, __VA_ARGS__)
#define DLOG_ERROR(...) \
  ::norvale::DLogAt(::norvale::DLogLevel::kError, __FILE__, __func__, __LINE__, __VA_ARGS__)
