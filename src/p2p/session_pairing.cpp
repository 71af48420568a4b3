// Slot reservation and the loopback pairing seam.
#include <cstring>

#include <arpa/inet.h>
#include <unistd.h>

#include "p2p/PPPP_API.h"
#include "p2p/library_state.h"
#include "p2p/net_utils.h"
#include "p2p/reliable_channel.h"
#include "p2p/session_ops.h"

namespace norvale::p2p {
namespace {

int LoopbackSocket(sockaddr_in* bound) {
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  TuneSocketBuffers(s);
  sockaddr_in a = MakeAddr("127.0.0.1", 0);
  socklen_t len = sizeof(a);
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    close(s);
    return -1;
  }
  *bound = a;
  return s;
}

}  // namespace

// Resets the slot under TheLock and marks it free (skt -1) and out of set-up, the state
// ReserveSessionSlot looks for.
void FreeSlot(int handle) {
  std::lock_guard lock(TheLock);
  gSession[handle].Reset();
  gSession[handle].skt = -1;
  gSession[handle].in_setup = false;
}

int ReserveSessionSlot() {
  std::lock_guard lock(TheLock);
  for (int i = 0; i < kMaxSessions; ++i) {
    // Round-robin scan starting just after the last handle given out: with gLastHandle 5 and 64
    // slots, i=0 tries 6, i=58 wraps to 0, and i=63 tries 5 last.
    const int handle = (gLastHandle + 1 + i) % kMaxSessions;
    if (gSession[handle].skt == -1) {
      // skt -2 claims the slot before it has a socket; in_setup keeps a close or de-initialisation
      // off it until set-up ends.
      gSession[handle].skt = -2;
      gSession[handle].in_setup = true;
      gLastHandle = handle;
      return handle;
    }
  }
  return ERROR_PPPP_MAX_SESSION;
}

int PairLoopbackSessions(int* handle_a, int* handle_b, uint8_t algo_remote_a, uint8_t algo_remote_b) {
  if (gFlagInitialized.load() == 0) return ERROR_PPPP_NOT_INITIALIZED;
  const int a = ReserveSessionSlot();
  if (a < 0) return a;
  const int b = ReserveSessionSlot();
  // If the second reservation fails the first is released, so a failed pairing leaves no slot
  // claimed.
  if (b < 0) {
    FreeSlot(a);
    return b;
  }
  sockaddr_in addr_a{}, addr_b{};
  const int skt_a = LoopbackSocket(&addr_a);
  const int skt_b = LoopbackSocket(&addr_b);
  if (skt_a < 0 || skt_b < 0) {
    if (skt_a >= 0) close(skt_a);
    if (skt_b >= 0) close(skt_b);
    FreeSlot(a);
    FreeSlot(b);
    return ERROR_PPPP_UDP_PORT_BIND_FAILED;
  }
  const int handles[2] = {a, b};
  const int skts[2] = {skt_a, skt_b};
  const sockaddr_in own[2] = {addr_a, addr_b};
  const uint8_t algos[2] = {algo_remote_a, algo_remote_b};
  {
    std::lock_guard lock(TheLock);
    for (int k = 0; k < 2; ++k) {
      Session& s = gSession[handles[k]];
      s.Reset();
      s.skt = skts[k];
      // Each side's remote is the other's bound address: k=0 gets own[1] and k=1 gets own[0]; its
      // local and public addresses are both its own.
      s.RemoteAddr = own[1 - k];
      s.MyLocalAddr = own[k];
      s.MyWanAddr = own[k];
      s.ConnectTime = NowSeconds();
      // Side a gets role 0 and side b role 1, the two roles ArmSession takes.
      s.bCorD = static_cast<uint8_t>(k);
      s.nDRWAlgoRemoted = algos[k];
      std::snprintf(s.DID, sizeof(s.DID), "%s", "LOOPBACK-000000-PAIR");
      std::snprintf(s.prefix, sizeof(s.prefix), "%s", "zqy");
      s.bSessionReady = 1;
    }
  }
  bool started = true;
  // Stops at the first thread start that fails, so b's threads are not started when a's could not
  // be.
  for (int k = 0; k < 2 && started; ++k) started = StartChannelThreads(gSession[handles[k]]);
  {
    std::lock_guard lock(TheLock);
    // in_setup is cleared for both before the failure path, so PPPP_ForceClose below may take the
    // sessions.
    for (int h : handles) gSession[h].in_setup = false;
  }
  if (!started) {
    PPPP_ForceClose(a);
    PPPP_ForceClose(b);
    return ERROR_PPPP_FAIL_TO_CREATE_THREAD;
  }
  *handle_a = a;
  *handle_b = b;
  return 0;
}

}  // namespace norvale::p2p
