#pragma once
// Session teardown shared by the close operations and de-initialisation.
// Library-internal.

namespace norvale::p2p {

// Closes every session that holds a socket: stops and joins its threads,
// closes the socket once and frees the slot. Runs without TheLock held.
void CloseAllSessionsForDeInitialize();

}  // namespace norvale::p2p
