#pragma once
// Socket and address utilities of the P2P transport: the only code of the
// library that touches the network. Library-internal; tests and the test
// peers in tools/ use it too.
//
// Addresses are IPv4 socket addresses (network order) throughout; a socket of
// the IPv6 family gets each destination converted at send time and each
// sender converted back on receipt. The family of a socket is fixed when it
// is opened, so a later change of the address-family mode never sends an
// IPv6 address through an IPv4 socket.
//
// None of these keep state apart from the address-family mode; all may be
// called from any thread.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>

#include "p2p/net_settings.h"

namespace norvale::p2p {

// -1 not yet decided, 0 IPv4, 1 IPv6-only network (NAT64). Written under
// g_lockDetectIpv4_6.
extern std::atomic<int> g_isIPV6;

constexpr size_t kAddrRecordSize = 16;

// Monotonic milliseconds, cut to 32 bits: compare by unsigned difference.
uint32_t getTickCount();
// Monotonic microseconds, cut to 32 bits; only a random seed.
uint32_t getTickCount_ns();
void pppp_srand(uint32_t seed);
int pppp_rand();
void mSecSleep(uint32_t ms);

// Socket address <-> 16-byte wire address record (port and address little-endian).
void htonAddr(const sockaddr_in* in, uint8_t* record);
void ntohAddr(const uint8_t* record, sockaddr_in* out);

// NAT64 form of an IPv4 destination, as the network's resolver synthesises
// it (its own prefix), with the destination's port. Writes the output only
// when the resolver gives an IPv6 form; a loopback, private or link-local
// destination is on the local network and never has one.
void sockaddr_ip4to6(const sockaddr_in* in, sockaddr_in6* out);
// The IPv4-mapped form ::ffff:a.b.c.d with the same port; always written.
void sockaddr_ip4to6_broadcast(const sockaddr_in* in, sockaddr_in6* out);
void sockaddr_ip6to4(const sockaddr_in6* in, sockaddr_in* out);
// Numeric text of 4 (AF_INET) or 16 (AF_INET6) address bytes; nullptr for
// another family.
const char* pppp_inet_ntop(int family, const void* addr, char* text, size_t capacity);
// Resolves text in family (AF_INET or AF_INET6) into *out, the last result
// when there are several: 0, or -1 when it does not resolve.
int pppp_inet_pton(int family, const char* text, sockaddr_storage* out);

// 0; -1 the name does not resolve; -2 no result. family is AF_INET or
// AF_INET6 (NAT64 form of the IPv4 address).
int get_sockaddr_byname(int family, const char* name, sockaddr_storage* out, socklen_t* out_len);
// Resolves in the current mode and hands out the IPv4 address.
int get_ipv4addr_byname(const char* name, in_addr* out);
// Text of the local address through which the host reaches the destination
// (no datagram is sent); nullptr, with "unknown.(fa=%d)" in text, for an
// unknown family.
const char* get_ipstr_from_sockaddr(const sockaddr* dest, char* text, size_t capacity);

// Socket buffers large enough for four channels' windows in flight (the
// system default drops bursts of a full window).
void TuneSocketBuffers(int skt);
// UDP socket of the current mode's family (close-on-exec, tuned buffers), or -1.
int socket_setup();
// Binds to the wildcard address and port; port 0 is refused (-1). Returns the
// port and fills bound (0.0.0.0:port) or -1.
int socket_bind(int skt, uint16_t port, sockaddr_in* bound);
// Socket with address reuse and broadcast, bound to port: the socket, or -1
// (no socket), -2 (an option failed), -3 (bind failed).
int setup_listen_port(uint16_t port);
// Address family of an open socket (AF_INET when it cannot be told).
int socket_family(int skt);

// Waits with poll up to timeout_ms for one datagram: bytes received, 0 when
// nothing arrived, -1 on failure. The sender is handed out as IPv4.
int over_time_receive(int skt, uint8_t* buf, size_t capacity, sockaddr_in* from, uint32_t timeout_ms);
// The same over up to three sockets (negative ones are left out); *chosen
// names the first ready one in argument order, -1 when none.
int over_time_receive_skts(int s1, int s2, int s3, int* chosen, uint8_t* buf, size_t capacity,
                           sockaddr_in* from, uint32_t timeout_ms);

// One datagram to an IPv4 destination through the socket's own family; the
// send's result (bytes or -1). Through an IPv6 socket the destination goes
// in its NAT64 form, or in its IPv4 form when it has none.
int SendMessage(const uint8_t* buf, size_t len, int skt, sockaddr_in* dest);
int SendMessage_Broadcast(const uint8_t* buf, size_t len, int skt, sockaddr_in* dest);
// Fills the interface table and sends to the directed broadcast address of
// each broadcast-capable, non-loopback interface in it, then frees the
// table; returns the number of datagrams sent.
int BroadcastMessage(const uint8_t* buf, size_t len, int skt, uint16_t port);

// The interface table: slot i of the arrays describes one IPv4 address of an
// interface that is up (its name without alias suffix, its dotted text, the
// address in network order). GetIP fills it from slot 0 with the first
// address of each interface, at most 16 (the settings' interfaces when
// injected) and owns the texts; FreeIP releases them. Guarded by one lock
// that each of the three calls and BroadcastMessage take.
constexpr int kMaxIfAddrs = 16;
extern char* gMYIfNames[kMaxIfAddrs];
extern char* gMYIPNames[kMaxIfAddrs];
extern in_addr gMYIPAddrs[kMaxIfAddrs];
// Empties the table without releasing its texts.
void InitAddresses();
// The number of slots filled; 0 on failure.
int GetIP();
// Releases every text of the table and empties it.
void FreeIP();

// Address-family probe: 1 a probe datagram could be sent, 0 none could, -1
// the probe destination does not resolve. 6 probes IPv6, other values IPv4.
int detect_IPV6_4(int family);

// The one endpoint comparison of the transport and its peers: 0 when both
// have the same address and port (the family is not compared), else 1.
int AddrIsTheSame(const sockaddr_in* a, const sockaddr_in* b);
// True when from is one of the three servers; unset (zero) addresses never match.
bool FromAnyServer(const sockaddr_in servers[3], const sockaddr_in& from);

// Dotted text of an IPv4 socket address's address.
std::string AddrText(const sockaddr_in& addr);
sockaddr_in MakeAddr(const char* dotted, uint16_t port);

}  // namespace norvale::p2p
