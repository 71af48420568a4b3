// deps: norvale::p2p norvale::rendezvous
// Connect time by path on loopback: a client reaching a listening device of
// the same process by its LAN address and by punching through three
// rendezvous servers, against a TCP connect and accept on loopback.
#include <chrono>
#include <future>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include "p2p/PPPP_API.h"
#include "p2p/library_state.h"
#include "p2p/net_utils.h"
#include "rendezvous/rendezvous_server.h"
#include "support/ratio_main.h"

using namespace norvale::p2p;

namespace {

// One id serves PPPP_SetServInfo, PPPP_Listen and PPPP_Connect, so the client seeks the device
// this process listens as.
const char* const kDid = "ABC-123456-DEFGH";

// Port 0 lets the kernel pick a free UDP port, which BindUdp writes back into port; the socket is
// then closed so the library can bind that port itself.
uint16_t FreePort() {
  uint16_t port = 0;
  const int s = norvale::tools::BindUdp("127.0.0.1", 0, &port);
  if (s >= 0) close(s);
  return port;
}

// Polled under TheLock so that timing starts only after the listening thread has a slot with an
// open socket, bCorD equal to 1 and LoginResult at most 0.
bool DeviceListening() {
  std::lock_guard lock(TheLock);
  for (int i = 0; i < kMaxSessions; ++i) {
    if (gSession[i].skt >= 0 && gSession[i].bCorD == 1 && gSession[i].LoginResult.load() <= 0) return true;
  }
  return false;
}

// flags: the client's connect flags; lan: its LAN address.
void ConnectByPath(benchmark::State& state, int flags, const char* lan) {
  norvale::tools::ServerTrio trio;
  if (!trio.Start()) {
    state.SkipWithError("no rendezvous servers");
    return;
  }
  // saved is restored after PPPP_DeInitialize so benchmarks that run later see the settings they
  // started with.
  NetSettings s = GetNetSettings();
  const NetSettings saved = s;
  s.server_port = trio.port();
  s.lan_search_port = FreePort();
  s.mcast_device_port = FreePort();
  s.mcast_client_port = FreePort();
  s.multicast_group = "127.0.0.1";
  s.probe_host_v4 = "127.0.0.1";
  s.probe_host_v6 = "::1";
  s.interfaces = [] { return std::vector<NetInterface>{}; };
  SetNetSettings(s);
  PPPP_Initialize("1");
  PPPP_SetServInfo(kDid, trio.ServerString().c_str());
  gLastNetDetectTime = NowSeconds();
  for (auto _ : state) {
    // PPPP_Listen blocks until a client meets it, so it runs on another thread while this one
    // connects.
    auto device =
        std::async(std::launch::async, [] { return PPPP_Listen(kDid, 10 | E_FLAG_FAST, 0, 1, ""); });
    // Waits at most 500 × 2 ms, about one second; if the listener never shows, the connect still
    // runs and its failure ends the loop.
    for (int i = 0; i < 500 && !DeviceListening(); ++i) mSecSleep(2);
    // Only PPPP_Connect lies between the clock reads, leaving out the listener's start-up and the
    // wait above.
    const auto start = std::chrono::steady_clock::now();
    const int client = PPPP_Connect(kDid, 0, 15, flags, lan);
    const auto end = std::chrono::steady_clock::now();
    const int listened = device.get();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    // Either end failing means the two never met, so the run is marked failed and the loop left.
    if (client < 0 || listened < 0) {
      state.SkipWithError("no meeting");
      break;
    }
    PPPP_ForceClose(client);
    PPPP_ForceClose(listened);
  }
  PPPP_DeInitialize();
  SetNetSettings(saved);
}

void BM_ConnectByLanAddress(benchmark::State& state) { ConnectByPath(state, E_FLAG_LAN, "127.0.0.1"); }
void BM_ConnectByPunching(benchmark::State& state) { ConnectByPath(state, E_FLAG_P2P, nullptr); }

// Reference: a TCP connection set up and accepted on loopback.
void BM_Reference_TcpConnect(benchmark::State& state) {
  // getsockname writes the kernel-chosen port back into a, which each connect then targets.
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = MakeAddr("127.0.0.1", 0);
  bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  listen(listener, 8);
  socklen_t len = sizeof(a);
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const int c = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    connect(c, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    const int accepted = accept(listener, nullptr, nullptr);
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    close(c);
    close(accepted);
  }
  close(listener);
}

}  // namespace

// Fixed counts: 50 for the cheap TCP reference, 5 for each peer-to-peer path, which sets up a full
// session each time.
BENCHMARK(BM_Reference_TcpConnect)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_ConnectByLanAddress)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ConnectByPunching)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Each peer-to-peer path is reported as a ratio to the TCP reference.
int main(int argc, char** argv) {
  return norvale::bench::RunWithRatios(argc, argv,
                                       {{"BM_ConnectByLanAddress", "BM_Reference_TcpConnect"},
                                        {"BM_ConnectByPunching", "BM_Reference_TcpConnect"}});
}
