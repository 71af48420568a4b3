/*
 * Formats debug log entries, writes them to standard output, and keeps the process-wide threshold
 * that DLogAt compares against. DLogEntry builds the whole text first so that DLogWrite can pass
 * it to the raw write call rather than through stdio. The threshold is a relaxed atomic, so any
 * thread may set or read it without a lock.
 */
#include "foundation/dlog.h"

#include <atomic>
#include <cerrno>
#include <cstdio>

#include <unistd.h>

namespace norvale {
namespace {

// Starts at info, so debug entries are dropped until DLogSetThreshold lowers it.
std::atomic<int> g_threshold{static_cast<int>(DLogLevel::kInfo)};

}  // namespace

void DLogSetThreshold(DLogLevel level) {
  g_threshold.store(static_cast<int>(level), std::memory_order_relaxed);
}

DLogLevel DLogThreshold() { return static_cast<DLogLevel>(g_threshold.load(std::memory_order_relaxed)); }

std::string_view DLogLevelName(DLogLevel level) {
  switch (level) {
    case DLogLevel::kDebug:
      return "debug";
    case DLogLevel::kInfo:
      return "info";
    case DLogLevel::kWarning:
      return "warning";
    case DLogLevel::kError:
      return "error";
  }
  return "info";
}

std::string DLogEntry(std::string_view message, std::string_view fileName, std::string_view methodName,
                      long lineNumber) {
  // Keeps only the text after the last slash, or all of it when there is none:
  // "src/net/AFNetClient.cpp" becomes "AFNetClient.cpp".
  std::string file(
      fileName.substr(fileName.rfind('/') == std::string_view::npos ? 0 : fileName.rfind('/') + 1));
  // Every occurrence of the extension's letters goes, case-sensitively; the
  // point stays and separates file and function.
  if (auto dot = file.rfind('.'); dot != std::string::npos && dot + 1 < file.size()) {
    const std::string ext = file.substr(dot + 1);
    std::string stripped;
    for (std::size_t i = 0; i < file.size();) {
      if (file.compare(i, ext.size(), ext) == 0) {
        i += ext.size();
      } else {
        stripped += file[i++];
      }
    }
    file = std::move(stripped);
  }
  std::string entry;
  entry.reserve(file.size() + methodName.size() + message.size() + 32);
  entry += file;
  entry += methodName;
  entry += '[';
  entry += std::to_string(lineNumber);
  entry += "]:\n";
  entry += message;
  entry += '\n';
  return entry;
}

void DLogWrite(std::string_view entry) {
  // Whatever stdio still buffers was written before this entry.
  std::fflush(stdout);
  const char* data = entry.data();
  std::size_t left = entry.size();
  // A short write leaves the rest for another round. An interrupted call is retried, and any other
  // error drops the rest of the entry.
  while (left > 0) {
    ssize_t n = ::write(STDOUT_FILENO, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace norvale
