// Rendezvous server for local runs: norvale_rendezvous_server <ip> <port>.
// Answers until interrupted.
#include <cstdio>
#include <cstdlib>

#include "common/wait_for_stop.h"
#include "rendezvous/rendezvous_server.h"

// Starts a rendezvous server on the given IP and port, prints the port actually bound, and serves
// until SIGINT or SIGTERM; exits 2 on bad arguments and 1 when binding fails.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <loopback ip> <port>\n", argv[0]);
    return 2;
  }
  norvale::tools::RendezvousServer server(argv[1]);
  if (!server.Start(static_cast<uint16_t>(std::atoi(argv[2])))) {
    std::fprintf(stderr, "cannot bind %s:%s\n", argv[1], argv[2]);
    return 1;
  }
  std::printf("listening on %s:%u\n", argv[1], server.port());
  std::fflush(stdout);
  norvale::tools::waitForStopSignal();
  return 0;
}
