// The device side: log in at the servers and wait for a client.
#include <cstring>

#include <arpa/inet.h>
#include <unistd.h>

#include "p2p/PPPP_API.h"
#include "p2p/library_state.h"
#include "p2p/net_utils.h"
#include "p2p/pppp_proto.h"
#include "p2p/session_ops.h"
#include "p2p/session_setup.h"

namespace norvale::p2p {
namespace {

// Upper bound, in seconds, of the listen timeout: 86400 is one day.
constexpr uint32_t kMaxTimeoutS = 86400;
// Version bytes sent with every login datagram.
constexpr uint8_t kVersion[3] = {3, 0, 9};

// A listen break, or de-initialisation.
bool Broken() { return gFlagUserBreakListen.load() != 0 || SetupsStopping(); }

// Called only with a negative LoginResult, after the wait has ended without a ready session.
int LoginRefusalCode(int8_t refusal) {
  switch (refusal) {
    case -3:
      return ERROR_PPPP_INVALID_PREFIX;
    case -2:
      return ERROR_PPPP_ID_OUT_OF_DATE;
    default:
      // -1, and any other refusal: the id is not served.
      return ERROR_PPPP_INVALID_ID;
  }
}

// The caller holds TheLock while the session fields are read. Servers with a zero address are
// skipped, and the NAT type is read once per login round.
void SendLogin(Session& s, sockaddr_in servers[3]) {
  const uint8_t nat = GetNetInfo().NATType;
  for (int i = 0; i < 3; ++i) {
    if (servers[i].sin_addr.s_addr == 0) continue;
    PPPP_Proto_Send_DevLgn_CRC(s.skt, &servers[i], s.prefix, s.number, s.DID, static_cast<int8_t>(nat),
                               kVersion, &s.MyLocalAddr, gCRCKey.c_str());
  }
}

}  // namespace

// Checks arguments, claims a session slot, optionally detects the network, opens a socket, starts
// the protocol thread and then waits in ticks until a session is ready, the servers refuse the
// login, the caller breaks or the timeout runs out.
int PPPP_Listen_Do(const char* prefix, uint32_t number, const char* did, uint32_t timeout_and_flags,
                   uint16_t port, uint8_t contact_servers, const char* /*text*/) {
  if (gFlagInitialized.load() == 0) return ERROR_PPPP_NOT_INITIALIZED;
  // The low 24 bits hold the timeout in seconds and the flags sit above them, so a plain 30 means
  // 30 seconds with neither flag set.
  const uint32_t timeout_s = timeout_and_flags & 0xFFFFFF;
  const bool fast = (timeout_and_flags & E_FLAG_FAST) != 0;
  const bool multicast = (timeout_and_flags & E_FLAG_MULTICAST) != 0;
  if (timeout_s == 0 || timeout_s > kMaxTimeoutS) return ERROR_PPPP_INVALID_PARAMETER;
  // A prefix may have at most 7 characters and a did at most 63, leaving room for a terminator;
  // strnlen never reads past 8 or 64 bytes.
  if (strnlen(prefix, 8) >= 8 || strnlen(did, 64) >= 64) return ERROR_PPPP_INVALID_ID;
  const SetupScope scope;
  if (!scope.entered()) return ERROR_PPPP_NOT_INITIALIZED;

  sockaddr_in servers[3];
  // Fails before any slot is taken, so nothing needs releasing yet.
  if (!CopyServerAddrs(did, servers)) return ERROR_PPPP_NO_SERVER_RECORD;
  const int handle = ReserveSessionSlot();
  if (handle < 0) return handle;
  Session& s = gSession[handle];
  {
    // Reset and copy happen under TheLock, so other threads never see a half-filled session; the
    // copy lengths never exceed the limits checked earlier.
    std::lock_guard lock(TheLock);
    s.Reset();
    std::memcpy(s.prefix, prefix, strnlen(prefix, 7));
    std::memcpy(s.DID, did, strnlen(did, 63));
    s.number = number;
  }
  // Clears any earlier break, so only a break issued during this call ends the wait.
  gFlagUserBreakListen = 0;
  // Shared with PPPP_Listen_Break, which zeroes it to end the wait early.
  gListenTimeOut = static_cast<int32_t>(timeout_s);
  const NetSettings settings = GetNetSettings();

  // The fast flag skips the detection step entirely.
  if (!fast) {
    const int rc = DetectIfStale(port, servers, false);
    if (rc < 0) {
      // Until ArmSession runs, a failure only has to free the reserved slot.
      FreeSlot(handle);
      return rc;
    }
  }

  int skt = -1;
  // A result of -1 is reported as a socket failure; any other negative value is reported as a bind
  // failure. A non-negative result is the bound port.
  const int bound = OpenSessionSocket(0, true, &gFlagUserBreakListen, &skt);
  if (bound < 0) {
    FreeSlot(handle);
    return bound == -1 ? ERROR_PPPP_FAIL_TO_OPEN_LISTEN_SOCKET : ERROR_PPPP_UDP_PORT_BIND_FAILED;
  }

  sockaddr_in group{};
  bool announce = false;
  if (multicast) {
    group = MakeAddr(settings.multicast_group.c_str(), settings.mcast_client_port);
    // Only every second multicast listen announces: the first call makes the count 1 and stays
    // silent, the second makes it 2 and sends.
    announce = (++gLanMReqSerchListening_count) % 2 == 0;
    if (announce) {
      PPPP_Proto_Send_LanMReqSerch(skt, &group, s.prefix, s.number, s.DID, 1);
      // The limited broadcast leaves only where the interface table is the
      // system's own; a test's table keeps it on loopback.
      if (!settings.interfaces) {
        sockaddr_in all = MakeAddr("255.255.255.255", settings.mcast_client_port);
        PPPP_Proto_Send_LanMReqSerch(skt, &all, s.prefix, s.number, s.DID, 1);
      }
    }
  }

  ArmSession(handle, skt, static_cast<uint16_t>(bound), 1, servers);
  if (!StartProtoThread(handle)) {
    // Once the session is armed with the socket, DropSlot replaces FreeSlot for cleanup.
    DropSlot(handle);
    return ERROR_PPPP_FAIL_TO_CREATE_THREAD;
  }
  if (contact_servers != 0) {
    for (sockaddr_in& server : servers) {
      if (server.sin_addr.s_addr != 0) PPPP_Proto_Send_Hello(skt, &server);
    }
  }
  // Set before the wait; a negative value written elsewhere ends the loop as a refusal.
  s.LoginResult = 1;

  // Fast mode sleeps 10 ms per tick, 100 ticks a second; normal mode sleeps 100 ms per tick, 10
  // ticks a second.
  const uint32_t tick_ms = fast ? 10 : 100;
  const int64_t ticks_per_s = fast ? 100 : 10;
  const int login_period = fast ? 2000 : 400;
  // The bound is read again on every tick, so zeroing gListenTimeOut ends the loop at once. With a
  // 30 s timeout in normal mode, the loop runs 300 ticks.
  for (int64_t t = 0; t < ticks_per_s * gListenTimeOut.load(); ++t) {
    if (Broken() || s.bSessionReady.load() != 0 || s.LoginResult.load() < 0) break;
    // The second announcement follows the first by one tick when not in fast mode and by five
    // ticks in fast mode, which is about 50 ms or 100 ms apart.
    const bool announce_tick = fast ? (t == 0 || t == 5) : (t == 0 || t == 1);
    if (multicast && announce && announce_tick) {
      PPPP_Proto_Send_LanMReqSerch(skt, &group, s.prefix, s.number, s.DID, 1);
    }
    // In fast mode, logins go out at ticks 0, 100, 300 and every 2000 after that, that is 0 s, 1
    // s, 3 s and every 20 s. In normal mode they go out at ticks 0, 30 and every 400, that is 0 s,
    // 3 s and every 40 s.
    const bool login_tick = t % login_period == 0 || (fast ? (t == 100 || t == 300) : t == 30);
    if (contact_servers != 0 && login_tick) {
      std::lock_guard lock(TheLock);
      SendLogin(s, servers);
    }
    PaceSleep(settings, tick_ms);
  }

  StopProtoThread(handle);
  int result;
  // Read only after StopProtoThread has returned.
  const int8_t login = s.LoginResult.load();
  // A refusal counts only when no session became ready. Otherwise a wait without a ready session
  // is a break or a timeout, and a ready session yields its handle.
  if (s.bSessionReady.load() == 0 && login < 0) {
    result = LoginRefusalCode(login);
  } else if (s.bSessionReady.load() == 0) {
    result = Broken() ? ERROR_PPPP_USER_LISTEN_BREAK : ERROR_PPPP_TIME_OUT;
  } else {
    std::lock_guard lock(TheLock);
    // Every server entry gets the ready notice, under TheLock.
    for (sockaddr_in& server : servers)
      PPPP_Proto_Send_RlyP2PRdyNotif(skt, &server, s.prefix, s.number, s.DID, 0);
    result = handle;
  }
  return FinishSetup(handle, result);
}

}  // namespace norvale::p2p

using namespace norvale::p2p;

extern "C" {

// Listens with a fixed prefix and number 0, so only did comes from the caller.
int PPPP_Listen(const char* did, uint32_t timeout_and_flags, uint16_t port, uint8_t contact_servers,
                const char* text) {
  if (did == nullptr) return ERROR_PPPP_INVALID_PARAMETER;
  return PPPP_Listen_Do("zqy", 0, did, timeout_and_flags, port, contact_servers, text);
}

int PPPP_Listen_Break(void) {
  if (gFlagInitialized.load() == 0) return ERROR_PPPP_NOT_INITIALIZED;
  // Zeroing the timeout as well drops the listen loop's tick bound to 0, so the loop ends on its
  // next check.
  gFlagUserBreakListen = 1;
  gListenTimeOut = 0;
  return 0;
}

int PPPP_LoginStatus_Check(uint8_t* status) {
  if (gFlagInitialized.load() == 0) return ERROR_PPPP_NOT_INITIALIZED;
  if (status == nullptr) return ERROR_PPPP_INVALID_PARAMETER;
  const int32_t last = gLastSuccessLoginTime.load();
  *status = (last != 0 && static_cast<uint32_t>(NowSeconds() - last) < 61) ? 1 : 0;
  return 0;
}

}  // extern "C"
