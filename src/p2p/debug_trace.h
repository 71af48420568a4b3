#pragma once
// The transport's trace hook. Every step that has something to say calls
// it; it writes nothing unless the library is built with NORVALE_P2P_TRACE
// defined (then each line goes to standard error). No caller passes a
// secret: keys of the login records never reach it. Library-internal; any
// thread.
#include <cstdarg>
#include <cstdint>

namespace norvale::p2p {

// Kinds of trace line, one bit each.
enum TraceLevel : uint32_t {
  kTraceError = 0x1,    // a system call failed
  kTraceSession = 0x2,  // a session's state (the dump of an opened session)
  kTraceProbe = 0x4,    // self-test, probes and ICMP echo
  kTraceData = 0x8,     // reliable-channel reads and resets
  kTraceApi = 0x10,     // lines of the session interface's hook (SE_DebugTrace)
};

// True when the library was built with the trace.
constexpr bool kTraceCompiledIn =
#ifdef NORVALE_P2P_TRACE
    true;
#else
    false;
#endif

void PPPP_SE_DebugTrace(uint32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void PPPP_SE_DebugTraceV(uint32_t level, const char* format, va_list args);

}  // namespace norvale::p2p
