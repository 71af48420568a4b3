#pragma once
// Slot reservation and the loopback pairing seam for tests. Library-internal.
#include <cstdint>

namespace norvale::p2p {

// Reserves the next free slot after the last handle given out (skt -2):
// the handle, or -17 when all 64 are in use. Takes TheLock.
int ReserveSessionSlot();

// Frees a reserved slot (skt back to -1). Takes TheLock.
void FreeSlot(int handle);

// Test seam: two ready sessions over loopback sockets (127.0.0.1) paired with
// each other without a connect, their channel threads running. algo_remote is
// the peer algorithm each side runs with (0 origin, 1 algorithm 1). 0, or a
// negative code (-1 not initialised, -17 no slots, -18 no socket).
int PairLoopbackSessions(int* handle_a, int* handle_b, uint8_t algo_remote_a, uint8_t algo_remote_b);

// Upper bound of the graceful close's wait for acknowledgements.
constexpr uint32_t kCloseDrainLimitMs = 3000;

}  // namespace norvale::p2p
