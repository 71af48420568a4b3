// Relay server for local runs: norvale_relay_server <ip> <port>. Relays until
// interrupted.
#include <cstdio>
#include <cstdlib>

#include <arpa/inet.h>

#include "common/wait_for_stop.h"
#include "relay/relay_server.h"

// Starts a relay server bound to the given IP and port, where port 0 lets the system choose,
// prints the port actually bound, then blocks until SIGINT or SIGTERM. Exits 2 on bad arguments
// and 1 when binding fails.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <loopback ip> <port>\n", argv[0]);
    return 2;
  }
  norvale::tools::RelayServer server(argv[1]);
  if (!server.Start(static_cast<uint16_t>(std::atoi(argv[2])))) {
    std::fprintf(stderr, "cannot bind %s:%s\n", argv[1], argv[2]);
    return 1;
  }
  std::printf("relaying on %s:%u\n", argv[1], static_cast<unsigned>(ntohs(server.address().sin_port)));
  std::fflush(stdout);
  norvale::tools::waitForStopSignal();
  return 0;
}
