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

}  // namespace norvale

// Logs `message` with the calling file, function and line.
#define DLOG(message) ::norvale::DLog((message), __FILE__, __func__, __LINE__)
