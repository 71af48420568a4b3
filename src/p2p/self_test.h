#pragma once
// The public-address probe of the self-test. Library-internal.
#include <cstddef>
#include <string>

#include <sys/socket.h>

namespace norvale::p2p {

// The address text a probe page shows after the full-width colon's tail
// bytes (0xBC 0x9A), ending at "<" or "/" or after 40 characters; empty
// without the marker.
std::string ParseProbeAnswer(const char* page, size_t size);
// One probe of the settings' probe host over AF_INET or AF_INET6: the
// address text, or empty.
std::string pppp_tcp_probe(int family);
// The probes over IPv4 and IPv6, as the self-test runs them: the address
// goes to the trace.
void pppp_tcp_ipv4();
void pppp_tcp_ipv6();
// Resolves host (service: the probe port, any family) and takes the first
// address a datagram socket connects to: its length, or -1.
int sockaddr_byname(const char* host, sockaddr_storage* out);

}  // namespace norvale::p2p
