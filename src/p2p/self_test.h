#pragma once
// The public-address probe of the self-test. Library-internal.
#include <cstddef>
#include <string>

namespace norvale::p2p {

// The address text a probe page shows after the full-width colon's tail
// bytes (0xBC 0x9A), ending at "<" or "/" or after 40 characters; empty
// without the marker.
std::string ParseProbeAnswer(const char* page, size_t size);
// One probe of the settings' probe host over AF_INET or AF_INET6: the
// address text, or empty.
std::string pppp_tcp_probe(int family);

}  // namespace norvale::p2p
