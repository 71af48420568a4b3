#pragma once
// Helpers for the wire tests: byte strings from hex and text, and a loopback
// socket pair that captures what a sender puts on the wire.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include "p2p/net_utils.h"

namespace norvale::p2p::test {

using Bytes = std::vector<uint8_t>;

inline Bytes H(const char* hex) {
  Bytes out;
  unsigned value = 0;
  int digits = 0;
  for (const char* c = hex; *c != '\0'; ++c) {
    if (*c == ' ') continue;
    value = value * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(*c))
                                                   ? *c - '0'
                                                   : (*c | 0x20) - 'a' + 10);
    if (++digits == 2) {
      out.push_back(static_cast<uint8_t>(value));
      value = 0;
      digits = 0;
    }
  }
  return out;
}

// Text NUL-padded (or cut) to width bytes.
inline Bytes Text(const std::string& text, size_t width) {
  Bytes out(width, 0);
  std::memcpy(out.data(), text.data(), std::min(width, text.size()));
  return out;
}

inline Bytes Z(size_t n) { return Bytes(n, 0); }

inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline std::string Hex(const Bytes& b) {
  std::string out;
  char tmp[4];
  for (uint8_t v : b) {
    std::snprintf(tmp, sizeof(tmp), "%02X ", v);
    out += tmp;
  }
  return out;
}

inline int BoundUdp(const char* ip, uint16_t* port) {
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = MakeAddr(ip, 0);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  socklen_t len = sizeof(a);
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  if (port != nullptr) *port = ntohs(a.sin_port);
  return s;
}

// A sender socket and a receiver socket on 127.0.0.1.
class LoopbackPair {
 public:
  LoopbackPair() {
    uint16_t port = 0;
    rx_ = BoundUdp("127.0.0.1", &port);
    tx_ = BoundUdp("127.0.0.1", nullptr);
    to_ = MakeAddr("127.0.0.1", port);
  }
  ~LoopbackPair() {
    close(rx_);
    close(tx_);
  }
  int tx() const { return tx_; }
  int rx() const { return rx_; }
  sockaddr_in* to() { return &to_; }
  // The next datagram, or nothing within 1 s.
  std::optional<Bytes> Next(uint32_t timeout_ms = 1000) {
    Bytes buf(2048);
    sockaddr_in from{};
    const int n = over_time_receive(rx_, buf.data(), buf.size(), &from, timeout_ms);
    if (n <= 0) return std::nullopt;
    buf.resize(static_cast<size_t>(n));
    return buf;
  }

 private:
  int rx_ = -1;
  int tx_ = -1;
  sockaddr_in to_{};
};

}  // namespace norvale::p2p::test
