/*
 * Writes trace lines, prefixed by the level in hex, to standard error only in builds that define
 * NORVALE_P2P_TRACE; otherwise every call is discarded.
 */
#include "p2p/debug_trace.h"

#ifdef NORVALE_P2P_TRACE
#include <cstdio>
#endif

namespace norvale::p2p {

void PPPP_SE_DebugTraceV(uint32_t level, const char* format, va_list args) {
#ifdef NORVALE_P2P_TRACE
  std::fprintf(stderr, "p2p[%x] ", level);
  std::vfprintf(stderr, format, args);
#else
  (void)level;
  (void)format;
  (void)args;
#endif
}

void PPPP_SE_DebugTrace(uint32_t level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  PPPP_SE_DebugTraceV(level, format, args);
  va_end(args);
}

}  // namespace norvale::p2p
