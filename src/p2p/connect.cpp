// The client connect: slot, socket, greeting, the two attempt loops and the
// result.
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

// The attempt loops run ticks 0 to 1200 inclusive, and each tick ends with PaceSleep of kTickMs.
constexpr int kLastTick = 1200;
constexpr uint32_t kTickMs = 10;
constexpr uint32_t kSettleMs = 40;
// In the fast loop, a relay port learnt less than this long ago is reused instead of asking the
// servers for a list again.
constexpr uint32_t kRelayPortFreshMs = 3500;

// Bundles the inputs of one connect for the loops. servers holds the three addresses copied from
// the server record.
struct Attempt {
  int handle;
  int flags;
  const char* lan_address;
  sockaddr_in servers[3];
  sockaddr_in multicast;
  NetSettings settings;
};

// A break of any kind, de-initialisation included.
bool BreakAsked(const Session& s) {
  return gFlagUserBreakConnect.load() != 0 || s.connect_break.load() != 0 || SetupsStopping();
}

// The loops stop on a break, when the session becomes ready, or on the refusals -1 and -3 that
// RefusalCode maps to an invalid id or prefix.
bool Broken(const Session& s) {
  return BreakAsked(s) || s.bSessionReady.load() != 0 || s.P2PReqResult.load() == -1 ||
         s.P2PReqResult.load() == -3;
}

void SendMulticastSearch(Attempt& a, Session& s) {
  // Sent only when the multicast flag is set and the group address resolved to something non-zero.
  if ((a.flags & E_FLAG_MULTICAST) == 0 || a.multicast.sin_addr.s_addr == 0) return;
  PPPP_Proto_Send_LanMReqSerch(s.skt, &a.multicast, s.prefix, s.number, s.DID, 1);
}

void SendP2PRequests(Attempt& a, Session& s, uint8_t variant) {
  sockaddr_in local;
  {
    // The protocol thread refreshes it from the servers' answers.
    std::lock_guard lock(TheLock);
    // A copy is taken under the lock so that every request carries the same local address.
    local = s.MyLocalAddr;
  }
  for (sockaddr_in& server : a.servers) {
    PPPP_Proto_Send_P2PReq(s.skt, &server, s.prefix, s.number, s.DID, variant, &local);
  }
}

void SendLanSearch(Attempt& a, Session& s) {
  const uint16_t port = a.settings.lan_search_port;
  if (a.lan_address == nullptr || a.lan_address[0] == '\0') {
    PPPP_Proto_Send_LanSerch(s.skt, port);
  } else {
    PPPP_Proto_Send_LanConnect(s.skt, port, a.lan_address);
  }
}

void SendToServers(Attempt& a, Session& s, bool list_request) {
  for (sockaddr_in& server : a.servers) {
    if (list_request) {
      PPPP_Proto_Send_ListReq1(s.skt, &server, s.prefix, s.number, s.DID);
    } else {
      PPPP_Proto_Send_RlyReq(s.skt, &server, s.prefix, s.number, s.DID, &s.RLYAddr, s.MagicWord);
    }
  }
}

// The standard attempt. It sends up to five P2P requests at ticks 0, 100, 200, 300 and 400. Relay
// starts at tick 0 without P2P. With P2P, it starts more than 250 ticks after P2PReqResult first
// reads 0.
void P2PandRelayConnect(Attempt& a) {
  Session& s = gSession[a.handle];
  int p2p_count = 0;
  int relay_count = 0;
  int relay_stage = 0;
  int countdown = 0;
  for (int tick = 0; tick <= kLastTick && !Broken(s); ++tick) {
    if (tick == 2 || tick == 7) SendMulticastSearch(a, s);
    if ((a.flags & E_FLAG_P2P) != 0) {
      if (tick % 100 == 0 && p2p_count < 5) {
        ++p2p_count;
        SendP2PRequests(a, s, 0);
      }
      // countdown starts at 1 on the first tick that shows a result of 0, then grows by one per
      // tick until it passes 250.
      if (s.P2PReqResult.load() == 0 && countdown == 0) {
        countdown = 1;
      } else if (relay_stage == 0 && countdown > 250) {
        relay_stage = 1;
      } else if (countdown > 0) {
        ++countdown;
      }
    } else if (tick == 0) {
      relay_stage = 2;
    }
    // Only every tenth tick does the LAN and relay work; the other ticks just sleep.
    if (tick % 10 != 0) {
      PaceSleep(a.settings, kTickMs);
      continue;
    }
    // The LAN search reads nothing of the session's record, so it goes out
    // before TheLock is taken (a broadcast walks the interface table).
    if ((a.flags & E_FLAG_LAN) != 0 && (tick == 0 || tick == 100 || tick == 200)) SendLanSearch(a, s);
    {
      std::lock_guard lock(TheLock);
      if ((a.flags & E_FLAG_RELAY) != 0) {
        // relay_stage advances once per tenth tick. Relay rounds fall on stages 3, 5 and 7, and
        // stage 10 wraps to 1. That gives three rounds, 20 ticks apart, in every 90 ticks.
        if (relay_stage > 0) ++relay_stage;
        if (relay_stage == 3 || relay_stage == 5 || relay_stage == 7) {
          ++relay_count;
          // Rounds 1, 11, 21 and so on reset the result to -5 and ask for a server list. Relay
          // requests go out only while the result reads -2 or higher, so none go out in the round
          // that has just reset it.
          if (relay_count % 10 == 1) {
            s.RLYReqResult = -5;
            s.bNeedRelayServer = 1;
            SendToServers(a, s, true);
          }
          if (s.RLYReqResult.load() >= -2) SendToServers(a, s, false);
        }
        if (relay_stage == 10) relay_stage = 1;
      }
    }
    PaceSleep(a.settings, kTickMs);
  }
}

// The fast attempt sends P2P requests of variant 1 at the same hundred-tick marks. Relay starts at
// tick 80 when P2P is also asked for, and at tick 0 otherwise.
void P2PandRelayFastConnect(Attempt& a) {
  Session& s = gSession[a.handle];
  int relay_count = 0;
  int relay_stage = 0;
  for (int tick = 0; tick <= kLastTick && !Broken(s); ++tick) {
    if (tick == 2 || tick == 7) SendMulticastSearch(a, s);
    if ((a.flags & E_FLAG_P2P) != 0) {
      if (tick % 100 == 0 && tick <= 400) SendP2PRequests(a, s, 1);
      if (tick >= 80 && relay_stage == 0) relay_stage = 1;
    } else if (tick == 0) {
      relay_stage = 2;
    }
    if ((a.flags & E_FLAG_LAN) != 0 && (tick == 50 || tick == 100)) SendLanSearch(a, s);
    {
      std::lock_guard lock(TheLock);
      // This block runs on every tick, unlike the standard loop. It runs on the first tick of
      // relay (stage 1), then only on hundred-tick marks once the stage is 2.
      if ((a.flags & E_FLAG_RELAY) != 0 && relay_stage > 0 && (relay_stage == 1 || tick % 100 == 0)) {
        relay_stage = 2;
        // Every fourth relay round checks how old the known relay port is.
        if (relay_count % 4 == 0) {
          const auto span = static_cast<int32_t>(getTickCount() - s.relay_port_tick.load());
          // A zero stamp, a span that is not positive, or one older than 3500 ms counts as stale,
          // and a new list is requested. Otherwise the stored relay address is asked directly,
          // with the result set to -2.
          if (s.relay_port_tick.load() == 0 || span <= 0 || span > static_cast<int32_t>(kRelayPortFreshMs)) {
            s.RLYReqResult = -5;
            s.relay_port_tick = 0;
            s.bNeedRelayServer = 1;
            SendToServers(a, s, true);
          } else {
            s.RLYReqResult = -2;
            SendToServers(a, s, false);
          }
        }
        ++relay_count;
        if (s.RLYReqResult.load() >= -2) SendToServers(a, s, false);
      }
    }
    PaceSleep(a.settings, kTickMs);
  }
}

int RefusalCode(int8_t refusal) {
  switch (refusal) {
    case -1:
      return ERROR_PPPP_INVALID_ID;
    case -3:
      return ERROR_PPPP_INVALID_PREFIX;
    default:
      return ERROR_PPPP_DEVICE_NOT_ONLINE;
  }
}

// A slot for a connect, its attempt named in the server record. The handle,
// -24 or -17.
int ReserveConnectSlot(const char* did, sockaddr_in servers[3]) {
  {
    std::lock_guard lock(TheLock);
    ServerRecord* record = FindServerRecord(gMapServer, did);
    // Without a record for the id the connect fails at once, before any slot is taken.
    if (record == nullptr) return ERROR_PPPP_NO_SERVER_RECORD;
    for (int i = 0; i < 3; ++i) servers[i] = record->addrs[i];
    // The record is marked as having no connect in progress until the new slot is known.
    record->connecting_handle = -1;
  }
  const int handle = ReserveSessionSlot();
  if (handle < 0) return handle;
  std::lock_guard lock(TheLock);
  Session& s = gSession[handle];
  s.Reset();
  s.attempt = ++gAttemptCounter;
  // The counter skips 0 when it wraps, so a reserved slot never carries attempt 0.
  if (s.attempt == 0) s.attempt = ++gAttemptCounter;
  // Looked up again because TheLock was released while the slot was reserved.
  if (ServerRecord* record = FindServerRecord(gMapServer, did); record != nullptr) {
    record->connecting_handle = static_cast<int16_t>(handle);
    record->connecting_attempt = s.attempt;
  }
  return handle;
}

}  // namespace

int PPPP_Connect_Do(const char* prefix, uint32_t number, const char* did, uint16_t port, uint32_t /*timeout*/,
                    int flags, const char* lan_address) {
  if (gFlagInitialized.load() == 0) return ERROR_PPPP_NOT_INITIALIZED;
  // The prefix must be shorter than 8 characters and the id shorter than 64, which leaves room for
  // the copies below.
  if (strnlen(prefix, 8) >= 8 || strnlen(did, 64) >= 64) return ERROR_PPPP_INVALID_ID;
  const SetupScope scope;
  // If setups are no longer allowed, the call reports not initialised.
  if (!scope.entered()) return ERROR_PPPP_NOT_INITIALIZED;

  Attempt a{};
  a.flags = flags;
  a.lan_address = lan_address;
  a.settings = GetNetSettings();
  const int handle = ReserveConnectSlot(did, a.servers);
  if (handle < 0) return handle;
  a.handle = handle;
  Session& s = gSession[handle];
  gFlagUserBreakConnect = 0;
  {
    std::lock_guard lock(TheLock);
    std::memcpy(s.prefix, prefix, strnlen(prefix, 7));
    std::memcpy(s.DID, did, strnlen(did, 63));
    s.number = number;
  }

  if ((flags & E_FLAG_FAST) == 0) {
    // Only the standard mode runs DetectIfStale first; a failure there frees the slot and returns
    // its code.
    const int rc = DetectIfStale(port, a.servers, true);
    if (rc < 0) {
      FreeSlot(handle);
      return rc;
    }
  }

  int skt = -1;
  const int bound = OpenSessionSocket(port, false, nullptr, &skt);
  if (bound < 0) {
    FreeSlot(handle);
    return ERROR_PPPP_UDP_PORT_BIND_FAILED;
  }
  // From here on the slot holds a socket, so later failures call DropSlot rather than FreeSlot.
  ArmSession(handle, skt, static_cast<uint16_t>(bound), 0, a.servers);

  a.multicast = MakeAddr(a.settings.multicast_group.c_str(), a.settings.mcast_device_port);
  SendMulticastSearch(a, s);
  // A hello goes to each of the three servers before the protocol thread starts.
  for (sockaddr_in& server : a.servers) PPPP_Proto_Send_Hello(skt, &server);

  if (!StartProtoThread(handle)) {
    DropSlot(handle);
    return ERROR_PPPP_FAIL_TO_CREATE_THREAD;
  }
  PaceSleep(a.settings, kSettleMs);

  if ((flags & E_FLAG_FAST) != 0) {
    P2PandRelayFastConnect(a);
  } else {
    P2PandRelayConnect(a);
  }

  int result;
  // The outcome is read after the protocol thread has ended, so no reaction
  // lands between the decision and the teardown.
  StopProtoThread(handle);
  const bool broken = BreakAsked(s);
  // A refusal comes first: a session break turns it into a user break, and otherwise RefusalCode
  // picks the error.
  if (s.bSessionReady.load() == 0 && s.P2PReqResult.load() < 0) {
    result = s.connect_break.load() != 0 ? ERROR_PPPP_USER_CONNECT_BREAK : RefusalCode(s.P2PReqResult.load());
  } else if (s.bSessionReady.load() == 0) {
    result = broken ? ERROR_PPPP_USER_CONNECT_BREAK : ERROR_PPPP_TIME_OUT;
  } else {
    std::lock_guard lock(TheLock);
    // In mode 0 the relay address gets a ready notice carrying MagicWord; each server gets one
    // with 0 in its place.
    if (s.Mode == 0) {
      PPPP_Proto_Send_RlyP2PRdyNotif(skt, &s.RLYAddr, s.prefix, s.number, s.DID, s.MagicWord);
    }
    for (sockaddr_in& server : a.servers)
      PPPP_Proto_Send_RlyP2PRdyNotif(skt, &server, s.prefix, s.number, s.DID, 0);
    result = handle;
  }
  return FinishSetup(handle, result);
}

}  // namespace norvale::p2p

using namespace norvale::p2p;

extern "C" int PPPP_Connect(const char* did, uint16_t port, uint32_t timeout, int flags,
                            const char* lan_address) {
  // A null id or no flags at all is rejected. A LAN-only connect also needs a LAN address.
  if (did == nullptr || flags == 0) return ERROR_PPPP_INVALID_PARAMETER;
  if (flags == E_FLAG_LAN && (lan_address == nullptr || lan_address[0] == '\0'))
    return ERROR_PPPP_INVALID_PARAMETER;
  return PPPP_Connect_Do("zqy", 0, did, port, timeout, flags, lan_address);
}

extern "C" int PPPP_ConnectByServer(const char*, uint8_t, uint16_t, const char*, uint32_t) {
  return ERROR_PPPP_INVALID_PARAMETER;
}
