/*
 * Gathers the transport's socket-level helpers: monotonic time, conversion between IPv4 socket
 * addresses and the 16-byte wire record or IPv6 forms, name resolution through the NetSettings
 * seams, UDP socket setup, a poll-based receive over up to three sockets and the matching sends.
 * g_isIPV6 is the shared mode: it picks the family of each new socket and the form a name resolves
 * to. Each send then converts the IPv4 destination to that socket's family, and each receive
 * converts the sender back to IPv4. A second piece of shared state is the interface table, global
 * arrays rebuilt and freed under g_if_table_lock. When an impairment is active, sends and receives
 * pass through the impairment layer.
 */
#include "p2p/net_utils.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include "p2p/debug_trace.h"
#include "p2p/impairment.h"

namespace norvale::p2p {

// Starts at -1 (undecided), which every reader treats like IPv4.
std::atomic<int> g_isIPV6{-1};

namespace {

uint64_t MonotonicNs() {
  timespec ts{};
  // Returns 0 when the clock cannot be read, so tick values then read as 0.
  if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return 0;
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

// Turns a received sender of either family into the IPv4 form.
void SenderToIpv4(const sockaddr_storage& from, sockaddr_in* out) {
  if (out == nullptr) return;
  std::memset(out, 0, sizeof(*out));
  out->sin_family = AF_INET;
  if (from.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&from);
    out->sin_port = in->sin_port;
    out->sin_addr = in->sin_addr;
  } else if (from.ss_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&from);
    out->sin_port = in6->sin6_port;
    std::memcpy(&out->sin_addr, &in6->sin6_addr.s6_addr[12], 4);
  }
}

// inet_pton accepts only a dotted quad, so host names fall through to resolution.
bool IsDottedIpv4(const char* name, in_addr* out) { return inet_pton(AF_INET, name, out) == 1; }

// Tries a dotted literal first, then the resolve_host seam, then the system resolver. The system
// path keeps only the first IPv4 result.
bool ResolveIpv4(const char* name, in_addr* out) {
  if (IsDottedIpv4(name, out)) return true;
  const NetSettings settings = GetNetSettings();
  if (settings.resolve_host) return settings.resolve_host(name, out);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* res = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &res) != 0 || res == nullptr) return false;
  *out = reinterpret_cast<const sockaddr_in*>(res->ai_addr)->sin_addr;
  freeaddrinfo(res);
  return true;
}

// Destinations on the local network (loopback, private, link-local and the
// limited broadcast): no NAT64 form.
bool IsPrivateOrLoopback(in_addr addr) {
  const uint32_t a = ntohl(addr.s_addr);
  return (a >> 24) == 127 || (a >> 24) == 10 || (a >> 20) == 0xAC1 || (a >> 16) == 0xC0A8 ||
         (a >> 16) == 0xA9FE || a == 0xFFFFFFFFu;
}

}  // namespace

// Wraps about every 49.7 days, since 2^32 ms is that long.
uint32_t getTickCount() { return static_cast<uint32_t>(MonotonicNs() / 1000000ull); }
// Divides nanoseconds by 1000, so the value is in microseconds and wraps about every 71.6 minutes.
uint32_t getTickCount_ns() { return static_cast<uint32_t>(MonotonicNs() / 1000ull); }
void pppp_srand(uint32_t seed) { std::srand(seed); }
int pppp_rand() { return std::rand(); }

void mSecSleep(uint32_t ms) {
  // 1500 ms becomes 1 s plus 500000000 ns. When interrupted, nanosleep writes the remaining time
  // back into ts, so the loop sleeps only what is left.
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

void htonAddr(const sockaddr_in* in, uint8_t* record) {
  std::memset(record, 0, kAddrRecordSize);
  record[1] = static_cast<uint8_t>(in->sin_family);
  const uint16_t port = ntohs(in->sin_port);
  record[2] = static_cast<uint8_t>(port & 0xFF);
  record[3] = static_cast<uint8_t>(port >> 8);
  const uint32_t addr = ntohl(in->sin_addr.s_addr);
  for (int i = 0; i < 4; ++i) record[4 + i] = static_cast<uint8_t>(addr >> (8 * i));
}

void ntohAddr(const uint8_t* record, sockaddr_in* out) {
  std::memset(out, 0, sizeof(*out));
  // Reads the family big-endian from bytes 0-1, so a record written by htonAddr returns the same
  // family for any value below 256.
  out->sin_family = static_cast<sa_family_t>((record[0] << 8) | record[1]);
  out->sin_port = htons(static_cast<uint16_t>(record[2] | (record[3] << 8)));
  uint32_t addr = 0;
  for (int i = 0; i < 4; ++i) addr |= static_cast<uint32_t>(record[4 + i]) << (8 * i);
  out->sin_addr.s_addr = htonl(addr);
}

void sockaddr_ip4to6(const sockaddr_in* in, sockaddr_in6* out) {
  // On every early return, out is left untouched. Callers detect a missing NAT64 form by a
  // zero-initialised out that still lacks AF_INET6.
  if (IsPrivateOrLoopback(in->sin_addr)) return;
  char dotted[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &in->sin_addr, dotted, sizeof(dotted));
  in6_addr synthesised{};
  const NetSettings settings = GetNetSettings();
  if (settings.synthesize_ipv6) {
    if (!settings.synthesize_ipv6(dotted, &synthesised)) return;
  } else {
    // A resolver on a NAT64 network answers an IPv4 literal with the
    // network's own prefix.
    addrinfo hints{};
    hints.ai_family = AF_INET6;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* res = nullptr;
    // The service string only satisfies getaddrinfo; the port written to out is always the
    // destination's own port.
    if (getaddrinfo(dotted, "32200", &hints, &res) != 0) return;
    const addrinfo* it = res;
    while (it != nullptr && (it->ai_family != AF_INET6 || it->ai_addr == nullptr)) it = it->ai_next;
    if (it != nullptr) synthesised = reinterpret_cast<const sockaddr_in6*>(it->ai_addr)->sin6_addr;
    freeaddrinfo(res);
    if (it == nullptr) return;
  }
  std::memset(out, 0, sizeof(*out));
  out->sin6_family = AF_INET6;
  out->sin6_port = in->sin_port;
  out->sin6_addr = synthesised;
}

void sockaddr_ip4to6_broadcast(const sockaddr_in* in, sockaddr_in6* out) {
  std::memset(out, 0, sizeof(*out));
  out->sin6_family = AF_INET6;
  out->sin6_port = in->sin_port;
  // Bytes 10-11 set to 0xFF plus the IPv4 address in bytes 12-15 give ::ffff:a.b.c.d. A socket
  // from socket_setup, which clears IPV6_V6ONLY, delivers that to the IPv4 host.
  out->sin6_addr.s6_addr[10] = 0xFF;
  out->sin6_addr.s6_addr[11] = 0xFF;
  std::memcpy(&out->sin6_addr.s6_addr[12], &in->sin_addr, 4);
}

// Takes only the last four address bytes and ignores the IPv6 prefix.
void sockaddr_ip6to4(const sockaddr_in6* in, sockaddr_in* out) {
  std::memset(out, 0, sizeof(*out));
  out->sin_family = AF_INET;
  out->sin_port = in->sin6_port;
  std::memcpy(&out->sin_addr, &in->sin6_addr.s6_addr[12], 4);
}

const char* pppp_inet_ntop(int family, const void* addr, char* text, size_t capacity) {
  if (family != AF_INET && family != AF_INET6) return nullptr;
  // Also nullptr when the text does not fit into capacity.
  if (inet_ntop(family, addr, text, static_cast<socklen_t>(capacity)) == nullptr) return nullptr;
  return text;
}

int pppp_inet_pton(int family, const char* text, sockaddr_storage* out) {
  if (text == nullptr || out == nullptr || (family != AF_INET && family != AF_INET6)) return -1;
  // The IPv4 path accepts host names as well as literals and leaves the port at 0.
  if (family == AF_INET) {
    // Names go through the same lookup (and seam) as the servers' names.
    in_addr v4{};
    if (!ResolveIpv4(text, &v4)) return -1;
    std::memset(out, 0, sizeof(*out));
    auto* in = reinterpret_cast<sockaddr_in*>(out);
    in->sin_family = AF_INET;
    in->sin_addr = v4;
    return 0;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET6;
  addrinfo* res = nullptr;
  if (getaddrinfo(text, nullptr, &hints, &res) != 0 || res == nullptr) return -1;
  const addrinfo* last = res;
  while (last->ai_next != nullptr) last = last->ai_next;
  std::memset(out, 0, sizeof(*out));
  std::memcpy(out, last->ai_addr, std::min<size_t>(last->ai_addrlen, sizeof(*out)));
  freeaddrinfo(res);
  return 0;
}

int get_sockaddr_byname(int family, const char* name, sockaddr_storage* out, socklen_t* out_len) {
  if (name == nullptr || out == nullptr) return -1;
  in_addr v4{};
  // Resolves to IPv4 first in both families; the port is left at 0.
  if (!ResolveIpv4(name, &v4)) return -1;
  std::memset(out, 0, sizeof(*out));
  if (family == AF_INET6) {
    char dotted[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &v4, dotted, sizeof(dotted));
    char text[64];
    std::snprintf(text, sizeof(text), "64:ff9b::%s", dotted);
    auto* in6 = reinterpret_cast<sockaddr_in6*>(out);
    in6->sin6_family = AF_INET6;
    if (inet_pton(AF_INET6, text, &in6->sin6_addr) != 1) return -2;
    if (out_len != nullptr) *out_len = sizeof(sockaddr_in6);
  } else {
    auto* in = reinterpret_cast<sockaddr_in*>(out);
    in->sin_family = AF_INET;
    in->sin_addr = v4;
    if (out_len != nullptr) *out_len = sizeof(sockaddr_in);
  }
  return 0;
}

int get_ipv4addr_byname(const char* name, in_addr* out) {
  sockaddr_storage storage{};
  socklen_t len = 0;
  // In IPv6 mode the address round-trips through the 64:ff9b:: form, and its last four bytes give
  // back the same IPv4 address. Either way the caller gets IPv4, or -1/-2 from the lookup.
  const int family = g_isIPV6.load() == 1 ? AF_INET6 : AF_INET;
  const int rc = get_sockaddr_byname(family, name, &storage, &len);
  if (rc != 0) return rc;
  if (family == AF_INET6) {
    std::memcpy(out, &reinterpret_cast<sockaddr_in6*>(&storage)->sin6_addr.s6_addr[12], 4);
  } else {
    *out = reinterpret_cast<sockaddr_in*>(&storage)->sin_addr;
  }
  return 0;
}

const char* get_ipstr_from_sockaddr(const sockaddr* dest, char* text, size_t capacity) {
  if (dest->sa_family != AF_INET && dest->sa_family != AF_INET6) {
    std::snprintf(text, capacity, "unknown.(fa=%d)", dest->sa_family);
    return nullptr;
  }
  // Connecting a UDP socket sends nothing; it only picks a route, and getsockname then reports the
  // local source address of that route.
  const int s = socket(dest->sa_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return nullptr;
  const socklen_t len = dest->sa_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
  sockaddr_storage own{};
  socklen_t own_len = sizeof(own);
  const char* result = nullptr;
  if (connect(s, dest, len) == 0 && getsockname(s, reinterpret_cast<sockaddr*>(&own), &own_len) == 0) {
    const void* bytes = own.ss_family == AF_INET
                            ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(&own)->sin_addr)
                            : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(&own)->sin6_addr);
    result = pppp_inet_ntop(own.ss_family, bytes, text, capacity);
  }
  close(s);
  return result;
}

void TuneSocketBuffers(int skt) {
  // Asks for 2 MiB to receive and 1 MiB to send; failures are ignored, and the kernel may cap
  // either size.
  const int receive_bytes = 2 << 20;
  const int send_bytes = 1 << 20;
  setsockopt(skt, SOL_SOCKET, SO_RCVBUF, &receive_bytes, sizeof(receive_bytes));
  setsockopt(skt, SOL_SOCKET, SO_SNDBUF, &send_bytes, sizeof(send_bytes));
}

int socket_setup() {
  // The family is fixed here from the current mode, with undecided counting as IPv4; a later mode
  // change does not alter this socket.
  const int family = g_isIPV6.load() == 1 ? AF_INET6 : AF_INET;
  const int s = socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s >= 0) TuneSocketBuffers(s);
  if (s >= 0 && family == AF_INET6) {
    // IPv4-mapped destinations (loopback, LAN) go through the same socket.
    const int off = 0;
    setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof(off));
  }
  return s;
}

int socket_family(int skt) {
  int domain = AF_INET;
  socklen_t len = sizeof(domain);
  // SO_DOMAIN reports the family the socket was created with.
  if (getsockopt(skt, SOL_SOCKET, SO_DOMAIN, &domain, &len) != 0) return AF_INET;
  return domain;
}

int socket_bind(int skt, uint16_t port, sockaddr_in* bound) {
  if (port == 0) return -1;
  int rc;
  if (socket_family(skt) == AF_INET6) {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_any;
    a.sin6_port = htons(port);
    rc = bind(skt, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  } else {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(port);
    rc = bind(skt, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  }
  if (rc != 0) return -1;
  if (bound != nullptr) {
    std::memset(bound, 0, sizeof(*bound));
    bound->sin_family = AF_INET;
    bound->sin_port = htons(port);
  }
  return port;
}

// Port 0 is refused by socket_bind, which here shows up as -3. Every failure closes the socket it
// opened.
int setup_listen_port(uint16_t port) {
  const int s = socket_setup();
  if (s < 0) return -1;
  const int on = 1;
  if (setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0 ||
      setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) != 0) {
    close(s);
    return -2;
  }
  if (socket_bind(s, port, nullptr) < 0) {
    close(s);
    return -3;
  }
  return s;
}

int over_time_receive_skts(int s1, int s2, int s3, int* chosen, uint8_t* buf, size_t capacity,
                           sockaddr_in* from, uint32_t timeout_ms) {
  // *chosen starts at -1 and gets the fd only once a socket is read.
  if (chosen != nullptr) *chosen = -1;
  pollfd fds[3];
  int count = 0;
  for (int s : {s1, s2, s3}) {
    // Negative sockets are skipped and the rest are packed in order: with s1 = -1 and s2 = 5,
    // fds[0] is socket 5.
    if (s >= 0) fds[count++] = pollfd{s, POLLIN, 0};
  }
  if (count == 0) return -1;
  const bool impaired = impairment_internal::Any();
  if (impaired) {
    const int skts[3] = {s1, s2, s3};
    // Datagrams the impairment layer holds are handed out before polling; the layer may also
    // shorten timeout_ms.
    const int held = impairment_internal::TakeDue(skts, 3, chosen, buf, capacity, from, &timeout_ms);
    if (held > 0) return held;
  }
  const int ready = poll(fds, static_cast<nfds_t>(count),
                         static_cast<int>(timeout_ms > 0x7FFFFFFF ? 0x7FFFFFFF : timeout_ms));
  if (ready < 0) return -1;
  if (ready == 0) return 0;
  // Only the first ready socket, in argument order, is read, at most one datagram per call.
  for (int i = 0; i < count; ++i) {
    if ((fds[i].revents & (POLLIN | POLLERR | POLLHUP | POLLNVAL)) == 0) continue;
    // An invalid descriptor is a failure; error and hang-up events go on to recvfrom, which
    // reports them.
    if (fds[i].revents & POLLNVAL) return -1;
    if (chosen != nullptr) *chosen = fds[i].fd;
    // The buffer is cleared over its whole capacity before each receive.
    std::memset(buf, 0, capacity);
    sockaddr_storage sender{};
    socklen_t sender_len = sizeof(sender);
    const ssize_t n =
        recvfrom(fds[i].fd, buf, capacity, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sender), &sender_len);
    if (n < 0) {
      // A pending ICMP error (port unreachable) is not a broken socket.
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNREFUSED || errno == EHOSTUNREACH ||
          errno == ENETUNREACH) {
        return 0;
      }
      return -1;
    }
    SenderToIpv4(sender, from);
    if (impaired && n > 0) {
      return impairment_internal::Receive(fds[i].fd, buf, static_cast<int>(n),
                                          from != nullptr ? *from : sockaddr_in{});
    }
    // A zero-length datagram also returns 0, like a timeout.
    return static_cast<int>(n);
  }
  return 0;
}

int over_time_receive(int skt, uint8_t* buf, size_t capacity, sockaddr_in* from, uint32_t timeout_ms) {
  return over_time_receive_skts(skt, -1, -1, nullptr, buf, capacity, from, timeout_ms);
}

namespace {
int SendTo(int skt, const uint8_t* buf, size_t len, const sockaddr* dest, socklen_t dest_len) {
  // While any impairment is active, every send goes through the impairment layer instead of the
  // socket.
  if (impairment_internal::Any()) return impairment_internal::Send(skt, buf, len, dest, dest_len);
  return static_cast<int>(sendto(skt, buf, len, MSG_NOSIGNAL, dest, dest_len));
}
}  // namespace

int SendMessage(const uint8_t* buf, size_t len, int skt, sockaddr_in* dest) {
  if (socket_family(skt) == AF_INET6) {
    sockaddr_in6 d6{};
    // d6 stays zeroed unless a NAT64 form is found, so its family tells the two cases apart.
    sockaddr_ip4to6(dest, &d6);
    // Without a NAT64 form the datagram goes as IPv4, never to an unset address.
    if (d6.sin6_family != AF_INET6) sockaddr_ip4to6_broadcast(dest, &d6);
    return SendTo(skt, buf, len, reinterpret_cast<sockaddr*>(&d6), sizeof(d6));
  }
  // Writes the family into the caller's address before sending.
  dest->sin_family = AF_INET;
  return SendTo(skt, buf, len, reinterpret_cast<sockaddr*>(dest), sizeof(*dest));
}

int SendMessage_Broadcast(const uint8_t* buf, size_t len, int skt, sockaddr_in* dest) {
  if (socket_family(skt) == AF_INET6) {
    sockaddr_in6 d6{};
    // Always uses the mapped form, skipping the resolver lookup and the impairment layer.
    sockaddr_ip4to6_broadcast(dest, &d6);
    return static_cast<int>(
        sendto(skt, buf, len, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&d6), sizeof(d6)));
  }
  dest->sin_family = AF_INET;
  return static_cast<int>(
      sendto(skt, buf, len, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(dest), sizeof(*dest)));
}

// Parallel arrays indexed by slot; only the first g_if_count slots are filled.
char* gMYIfNames[kMaxIfAddrs] = {};
char* gMYIPNames[kMaxIfAddrs] = {};
in_addr gMYIPAddrs[kMaxIfAddrs] = {};

namespace {

std::mutex g_if_table_lock;
// Beside the table: each slot's directed broadcast address, 0 when the
// interface cannot broadcast (no broadcast flag, or loopback).
in_addr g_if_broadcast[kMaxIfAddrs] = {};
int g_if_count = 0;

// Sets pointers to null without freeing them, so calling this on a filled table drops its texts.
void InitAddressesLocked() {
  for (int i = 0; i < kMaxIfAddrs; ++i) {
    gMYIfNames[i] = nullptr;
    gMYIPNames[i] = nullptr;
    gMYIPAddrs[i] = in_addr{};
    g_if_broadcast[i] = in_addr{};
  }
  g_if_count = 0;
}

void FreeIPLocked() {
  for (int i = 0; i < kMaxIfAddrs; ++i) {
    // Slots left null free nothing, so slots that were never filled need no check.
    std::free(gMYIfNames[i]);
    std::free(gMYIPNames[i]);
  }
  InitAddressesLocked();
}

// One interface into the next slot; false when a text cannot be copied.
bool AddSlot(const std::string& name, in_addr addr, in_addr broadcast) {
  for (int i = 0; i < g_if_count; ++i) {
    // An interface contributes its first address only.
    if (std::strncmp(gMYIfNames[i], name.c_str(), IFNAMSIZ) == 0) return true;
  }
  if (g_if_count >= kMaxIfAddrs) return true;
  char dotted[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &addr, dotted, sizeof(dotted));
  char* name_copy = strdup(name.c_str());
  char* dotted_copy = strdup(dotted);
  if (name_copy == nullptr || dotted_copy == nullptr) {
    std::free(name_copy);
    std::free(dotted_copy);
    return false;
  }
  gMYIfNames[g_if_count] = name_copy;
  gMYIPNames[g_if_count] = dotted_copy;
  gMYIPAddrs[g_if_count] = addr;
  g_if_broadcast[g_if_count] = broadcast;
  ++g_if_count;
  return true;
}

in_addr BroadcastOf(unsigned flags, const sockaddr* broadcast) {
  // Loopback interfaces and interfaces without the broadcast flag get 0, which BroadcastMessage
  // skips.
  if ((flags & IFF_BROADCAST) == 0 || (flags & IFF_LOOPBACK) != 0) return in_addr{};
  if (broadcast == nullptr || broadcast->sa_family != AF_INET) return in_addr{};
  return reinterpret_cast<const sockaddr_in*>(broadcast)->sin_addr;
}

int GetIPLocked() {
  // The table is rebuilt from scratch on every call.
  FreeIPLocked();
  const NetSettings settings = GetNetSettings();
  bool ok = true;
  if (settings.interfaces) {
    for (const NetInterface& itf : settings.interfaces()) {
      if ((itf.flags & IFF_UP) == 0) continue;
      // The seam's broadcast address is wrapped in a sockaddr so BroadcastOf treats both sources
      // alike.
      sockaddr_in bc{};
      bc.sin_family = AF_INET;
      bc.sin_addr = itf.broadcast;
      // Drops an alias suffix, so "eth0:1" counts as "eth0". Once a slot fails, the && stops any
      // further additions.
      ok = ok && AddSlot(itf.name.substr(0, itf.name.find(':')), itf.addr,
                         BroadcastOf(itf.flags, reinterpret_cast<const sockaddr*>(&bc)));
    }
  } else {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
      PPPP_SE_DebugTrace(kTraceError, "getifaddrs failed: %s\n", std::strerror(errno));
      // The table is already empty here, so the count 0 matches it.
      return 0;
    }
    for (ifaddrs* it = list; it != nullptr && ok; it = it->ifa_next) {
      // Only IPv4 entries with an address on interfaces that are up are kept.
      if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_INET) continue;
      if ((it->ifa_flags & IFF_UP) == 0) continue;
      const std::string name = it->ifa_name;
      ok = AddSlot(name.substr(0, name.find(':')),
                   reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr,
                   BroadcastOf(it->ifa_flags, it->ifa_broadaddr));
    }
    freeifaddrs(list);
  }
  if (!ok) {
    // One failed copy empties the whole table, so the caller sees 0 instead of a partial list.
    FreeIPLocked();
    return 0;
  }
  return g_if_count;
}

}  // namespace

void InitAddresses() {
  std::lock_guard lock(g_if_table_lock);
  InitAddressesLocked();
}

int GetIP() {
  std::lock_guard lock(g_if_table_lock);
  return GetIPLocked();
}

void FreeIP() {
  std::lock_guard lock(g_if_table_lock);
  FreeIPLocked();
}

int BroadcastMessage(const uint8_t* buf, size_t len, int skt, uint16_t port) {
  // The lock is held across filling, sending and freeing, so no other caller sees this pass's
  // table; afterwards the table is empty again.
  std::lock_guard lock(g_if_table_lock);
  const int count = GetIPLocked();
  int sent = 0;
  for (int i = 0; i < count; ++i) {
    // Each interface's own broadcast address: a /24 guess could hit a unicast host.
    if (g_if_broadcast[i].s_addr == 0) continue;
    sockaddr_in dest{};
    dest.sin_family = AF_INET;
    dest.sin_port = htons(port);
    dest.sin_addr = g_if_broadcast[i];
    // Counts only the sends that did not return -1.
    if (SendMessage_Broadcast(buf, len, skt, &dest) >= 0) ++sent;
  }
  FreeIPLocked();
  return sent;
}

int detect_IPV6_4(int family) {
  const bool v6 = family == 6;
  const int af = v6 ? AF_INET6 : AF_INET;
  const int s = socket(af, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  // 0 when no socket of that family can be opened.
  if (s < 0) return 0;
  const NetSettings settings = GetNetSettings();
  const std::string& host = v6 ? settings.probe_host_v6 : settings.probe_host_v4;
  const std::string service = std::to_string(settings.probe_port);
  addrinfo hints{};
  hints.ai_family = af;
  hints.ai_socktype = SOCK_DGRAM;
  // AI_NUMERICHOST means the probe hosts must be literal addresses, so no name lookup takes place.
  hints.ai_flags = AI_ADDRCONFIG | AI_NUMERICHOST;
  addrinfo* res = nullptr;
  if (getaddrinfo(host.c_str(), service.c_str(), &hints, &res) != 0) {
    close(s);
    return -1;
  }
  int result = 0;
  const uint8_t probe = 'H';
  for (addrinfo* it = res; it != nullptr; it = it->ai_next) {
    if (v6 && it->ai_family != AF_INET6) continue;
    // sendto fails at once when the host has no route for the family, so success alone shows the
    // family is usable.
    if (sendto(s, &probe, 1, MSG_NOSIGNAL, it->ai_addr, it->ai_addrlen) >= 0) {
      result = 1;
      break;
    }
  }
  freeaddrinfo(res);
  close(s);
  return result;
}

int AddrIsTheSame(const sockaddr_in* a, const sockaddr_in* b) {
  // Inverted result: 0 means the same endpoint, and any difference gives 1.
  return a->sin_addr.s_addr == b->sin_addr.s_addr && a->sin_port == b->sin_port ? 0 : 1;
}

bool FromAnyServer(const sockaddr_in servers[3], const sockaddr_in& from) {
  for (int i = 0; i < 3; ++i) {
    // Skipping unset slots keeps a zero sender from matching an empty entry.
    if (servers[i].sin_addr.s_addr != 0 && AddrIsTheSame(&servers[i], &from) == 0) return true;
  }
  return false;
}

std::string AddrText(const sockaddr_in& addr) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &addr.sin_addr, text, sizeof(text));
  return text;
}

sockaddr_in MakeAddr(const char* dotted, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  inet_pton(AF_INET, dotted, &a.sin_addr);
  return a;
}

}  // namespace norvale::p2p
