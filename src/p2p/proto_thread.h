#pragma once
// The connect-time protocol thread of a connect or listen and its helpers.
// Library-internal.
#include <cstddef>
#include <cstdint>

#include <netinet/in.h>

namespace norvale::p2p {

// Receives on the session socket and the role's LAN sockets and reacts until
// the session is ready (it then ends itself) or bExit_recv_proto is set.
void PPPP_thread_recv_Proto(int handle);

// Joins the multicast group on any interface: 0, or -1.
int setMReqOpt(int skt);
// One ICMP echo request through an unprivileged ICMP socket.
void icmp_send(const sockaddr_in* dest, uint16_t identifier);
uint16_t icmp_chksum(const uint8_t* data, size_t length);

// The ports a MSG_PUNCH_TO sweep covers around port p: low and high end.
void PunchSweepRange(uint16_t p, uint16_t* low, uint16_t* high);

}  // namespace norvale::p2p
