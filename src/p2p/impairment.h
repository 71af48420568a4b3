#pragma once
// A seeded impairment shim on the send and timed-receive paths of chosen
// sockets, for tests and benchmarks: drop, duplicate, truncate on send; drop,
// delay and reorder on receipt. Sockets without an impairment pay one atomic
// load per datagram.
//
// Thread safety: any thread; the per-socket state is guarded by one mutex.
// Clear a socket's impairment before closing it.
#include <cstddef>
#include <cstdint>

#include <netinet/in.h>

namespace norvale::p2p {

struct Impairment {
  double drop = 0;        // probability a sent datagram is lost
  double duplicate = 0;   // probability a sent datagram goes out twice
  double truncate = 0;    // probability a sent datagram loses its last byte
  double reorder = 0;     // probability a received datagram is held back 1 to 20 ms
  uint32_t delay_ms = 0;  // every received datagram is held this long
  uint32_t seed = 1;
};

void SetImpairment(int skt, const Impairment& impairment);
void ClearImpairment(int skt);

namespace impairment_internal {
extern bool Any();
// Sends through the shim: the result a plain send would give.
int Send(int skt, const uint8_t* buf, size_t len, const sockaddr* dest, socklen_t dest_len);
// A held datagram of one of the sockets whose time has come: its size, and
// *chosen, buf and from filled; 0 when none. *wait_ms is lowered to the time
// until the next held datagram is due.
int TakeDue(const int* skts, int count, int* chosen, uint8_t* buf, size_t capacity, sockaddr_in* from,
            uint32_t* wait_ms);
// Passes a datagram just received on skt through the shim: its size when it
// is delivered now, 0 when it was dropped or held back.
int Receive(int skt, const uint8_t* buf, int size, const sockaddr_in& from);
}  // namespace impairment_internal

}  // namespace norvale::p2p
