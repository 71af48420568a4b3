#pragma once
// The super-device relay and the LAN-search answering thread.
// Library-internal.
#include <cstdint>

namespace norvale::p2p {

// Starts the relay for the session that received MSG_SDEV_RUN when sharing
// is on and the relay is idle. False when it was not started.
bool StartSuperDevice(int handle);
// Asks a running relay to stop (state 3) and waits for its thread.
void StopSuperDevice();

void PPPP_thread_SuperDevice(int handle);
void PPPP_thread_recv_LanSearch(int handle);

}  // namespace norvale::p2p

// The keyed check-and-unscramble with the library's key: the output length,
// or -1 when the check fails or the output is too small.
extern "C" int CRCDec(const uint8_t* input, int input_length, uint8_t* output, int output_size);
