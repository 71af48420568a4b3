// norvale_p2p_device <device id> <server list> <time-out and flags>
//
// Logs the id in at the servers of the list (host1,host2,host3), waits for
// one client, then echoes every packet of channel 0 with its kind until the
// client closes. Prints "listen <handle> mode <0 P2P|1 relay>" once the
// client is in, and at the end "echoed <bytes> sum <fnv-1a> end <code>".
// Exits 0 when the client closed the session (or fell silent after it, when
// its close was lost) after at least one packet.
// The rendezvous server port, the LAN search port and the multicast group
// come from NORVALE_P2P_SERVER_PORT, NORVALE_P2P_LAN_PORT and
// NORVALE_P2P_MULTICAST_GROUP.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "p2p/SE_API.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <device id> <server list> <time-out and flags>\n", argv[0]);
    return 2;
  }
  const char* did = argv[1];
  const auto timeout_and_flags = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 0));
  SE_Initialize();
  if (const int rc = SE_SetServInfo(did, argv[2], 0); rc < 0) {
    std::printf("servinfo %d\n", rc);
    return 3;
  }
  const int handle = SE_Listen(did, 0, timeout_and_flags);
  st_SE_SessionInfo info{};
  SE_CheckSessionInfo(handle, &info);
  std::printf("listen %d mode %d\n", handle, info.bMode);
  std::fflush(stdout);
  if (handle < 0) {
    SE_DeInitialize();
    return 4;
  }
  std::vector<char> buffer(1 << 20);
  long long echoed = 0;
  uint32_t sum = 2166136261u;
  int end = 0;
  int idle_s = 0;
  while (idle_s < 30) {
    int size = static_cast<int>(buffer.size());
    uint8_t kind = 0;
    const int rc = SE_Recv(handle, buffer.data(), &size, 1, &kind);
    if (rc == ERROR_PPPP_TIME_OUT) {
      ++idle_s;
      continue;
    }
    if (rc < 0) {
      end = rc;
      break;
    }
    idle_s = 0;
    for (int i = 0; i < size; ++i) sum = (sum ^ static_cast<uint8_t>(buffer[i])) * 16777619u;
    echoed += size;
    if (const int sent = SE_Send(handle, buffer.data(), size, kind); sent < 0) {
      end = sent;
      break;
    }
  }
  std::printf("echoed %lld sum %08x end %d\n", echoed, sum, end);
  std::fflush(stdout);
  SE_Close(handle);
  SE_DeInitialize();
  const bool client_gone =
      end == ERROR_PPPP_SESSION_CLOSED_REMOTE || end == ERROR_PPPP_SESSION_CLOSED_TIMEOUT;
  return (client_gone && echoed > 0) ? 0 : 1;
}
