#pragma once
// The reliable channels of a ready session: numbering written bytes into
// blocks, the two flow algorithms (algorithm 1: paced by a measured round
// trip; the origin algorithm: 40 ms cycles), acknowledgements, keep-alives
// and the two channel threads. Library-internal.
//
// Everything here runs under TheLock except the threads' waits for a
// datagram; the threads end at their next cycle once the session's stop flag
// is set and are joined by the close.
#include <cstdint>

#include "p2p/library_state.h"

namespace norvale::p2p {

constexpr uint32_t kRecvBacklogBytes = 0x20000;
constexpr uint16_t kMaxWindow = 110;

// Numbers a copy of the data as the channel's next block into LL_Pending:
// size, or -1 when the block cannot be allocated or queued.
int PPPP_Write_Block(Session& s, int channel, const uint8_t* data, uint16_t size);
// One algorithm-1 send step over the four channels.
void sendingDRW(Session& s);
// Starts the receive and send threads of a ready session (its lists must be
// set up). False when a thread cannot be started.
bool StartChannelThreads(Session& s);

}  // namespace norvale::p2p
