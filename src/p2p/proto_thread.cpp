// The connect-time protocol thread: learns the own addresses, records the
// servers' verdicts, punches, answers LAN searches, walks the relay set-up
// and makes the session ready.
#include "p2p/proto_thread.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/ip_icmp.h>
#include <unistd.h>

#include "p2p/debug_trace.h"
#include "p2p/library_state.h"
#include "p2p/net_utils.h"
#include "p2p/pppp_proto.h"
#include "p2p/session_setup.h"
#include "p2p/super_device.h"

namespace norvale::p2p {
namespace {

// Each receive waits at most this long, so a set bExit_recv_proto is seen within about one wait.
constexpr uint32_t kReceiveWaitMs = 50;
// Both SendReadyBurst and the MSG_RLY_TO reply repeat their packet this many times.
constexpr int kReadyRepeats = 4;
constexpr uint32_t kReadyGapMs = 10;

// Shared by every thread that calls icmp_send; the atomic pre-increment gives each echo request
// its own sequence number, which wraps after 65535.
std::atomic<uint16_t> g_icmp_sequence{0};

// Rendezvous messages count only from the session's registered servers: a
// stranger must not end a connect or aim punches.
bool FromServer(const Session& s, const sockaddr_in& from) { return FromAnyServer(s.P2PAddr, from); }

// Linear search of relays[0..relay_count); AddrIsTheSame returns 0 on a match. A relay not yet
// added by MSG_LIST_REQ_ACK therefore gives false.
bool FromListedRelay(const Session& s, const sockaddr_in& from) {
  for (int i = 0; i < s.relay_count; ++i) {
    if (AddrIsTheSame(&s.relays[i], &from) == 0) return true;
  }
  return false;
}

// All three parts must match, and each text is compared over at most the size of the session
// field.
bool SameIdentity(const Session& s, const char* prefix, uint32_t number, const char* did) {
  return std::strncmp(prefix, s.prefix, sizeof(s.prefix)) == 0 &&
         std::strncmp(did, s.DID, sizeof(s.DID)) == 0 && number == s.number;
}

// A device-id record (76 bytes, or 88 with the algorithm) naming this session:
// its algorithm in *algo, or false.
bool IdentityOf(const Session& s, const uint8_t* p, uint16_t len, uint8_t* algo) {
  // Any other length is refused before parsing. A record that parses but names another prefix,
  // number or DID also gives false.
  if (len != PPPP_DID_RECORD_SIZE && len != PPPP_DID_RECORD1_SIZE) return false;
  char prefix[8];
  char did[64];
  uint32_t number = 0;
  if (PPPP_Proto_Read_PunchPkt1(p, len, prefix, &number, did, algo) != 0) return false;
  return SameIdentity(s, prefix, number, did);
}

// The thread reacts without TheLock: it sends, punches, sleeps and looks up
// routes on its own. It takes TheLock only for the instant in which it writes
// a field of the record that another thread may read meanwhile (the attempt
// loop reads MyLocalAddr, RLYAddr and MagicWord; other sessions' threads read
// RemoteAddr; a dump reads the addresses), so that no reader sees half an
// address. Its own reads of those fields, the fields only it touches during
// the attempt (the relay list, RlyToAddr) and the atomics need no lock.

void RefreshLanAddress(Session& s, const sockaddr_in& toward) {
  // Only the route is looked up; port 9 stands in when the sender gave none.
  sockaddr_in dest = toward;
  dest.sin_family = AF_INET;
  if (dest.sin_port == 0) dest.sin_port = htons(9);
  char text[16] = {};
  if (get_ipstr_from_sockaddr(reinterpret_cast<const sockaddr*>(&dest), text, sizeof(text)) == nullptr) {
    std::snprintf(text, sizeof(text), "%s", "0.0.0.0");
  }
  SetNetInfoLanIP(text);
  in_addr addr{};
  // When the text does not parse back to an address, only the family and port of MyLocalAddr
  // change.
  const bool resolved = get_ipv4addr_byname(text, &addr) == 0;
  sockaddr_in bound{};
  socklen_t len = sizeof(bound);
  getsockname(s.skt, reinterpret_cast<sockaddr*>(&bound), &len);
  // The lookup and getsockname run unlocked; only the three writes are made under TheLock. The
  // port is the one the session socket is bound to.
  std::lock_guard lock(TheLock);
  if (resolved) s.MyLocalAddr.sin_addr = addr;
  s.MyLocalAddr.sin_family = AF_INET;
  s.MyLocalAddr.sin_port = bound.sin_port;
}

void RefreshLanIfUnknown(Session& s, const sockaddr_in& toward) {
  // Runs the lookup only while the stored LAN IP text begins with 0.0, as the fallback does, so
  // later acks do not repeat it.
  if (std::strncmp(GetNetInfo().MyLanIP, "0.0", 3) == 0) RefreshLanAddress(s, toward);
}

// Under TheLock.
void MakeReady(Session& s, const sockaddr_in& peer, uint8_t mode, uint8_t algo) {
  // The punch and ready paths pass mode 0 and MSG_RLY_RDY passes mode 1, which also sets
  // RLYReqResult to 1. Setting bExit_recv_proto ends the receive loop.
  s.RemoteAddr = peer;
  s.P2PReqResult = 0;
  s.bSessionReady = 1;
  s.ConnectTime = NowSeconds();
  s.Mode = mode;
  if (mode == 1) s.RLYReqResult = 1;
  s.nDRWAlgoRemoted = algo;
  s.bExit_recv_proto = 1;
}

void MakeReadyLocked(Session& s, const sockaddr_in& peer, uint8_t mode, uint8_t algo) {
  std::lock_guard lock(TheLock);
  MakeReady(s, peer, mode, algo);
}

void Punch(Session& s, const uint8_t* p, uint16_t len) {
  sockaddr_in peer{};
  // An unreadable record or a zero address sends nothing. Otherwise the first punch goes to the
  // exact address given.
  if (PPPP_Proto_Read_AddrRecord(p, len, &peer) != 0 || peer.sin_addr.s_addr == 0) return;
  PPPP_Proto_Send_PunchPkt1(s.skt, &peer, s.prefix, s.number, s.DID, 1);
  uint16_t low = 0, high = 0;
  PunchSweepRange(ntohs(peer.sin_port), &low, &high);
  // When the peer's address equals this session's own WAN address, the exact port is repeated
  // instead of swept.
  const bool same_nat = peer.sin_addr.s_addr == s.MyWanAddr.sin_addr.s_addr;
  // Three rounds. For example, peer port 40000 sweeps 39997 to 40003, which is 7 punches a round
  // and 21 after the first. With the shared address, 3 more go to the exact port.
  for (int round = 0; round < 3; ++round) {
    if (same_nat) {
      PPPP_Proto_Send_PunchPkt1(s.skt, &peer, s.prefix, s.number, s.DID, 1);
      continue;
    }
    // The counter is 32-bit so that a high end of 65535 ends the loop instead of wrapping.
    for (uint32_t port = low; port <= high; ++port) {
      sockaddr_in to = peer;
      to.sin_port = htons(static_cast<uint16_t>(port));
      PPPP_Proto_Send_PunchPkt1(s.skt, &to, s.prefix, s.number, s.DID, 1);
    }
  }
}

// Four MSG_P2P_RDY1 10 ms apart.
void SendReadyBurst(Session& s, sockaddr_in to) {
  for (int i = 0; i < kReadyRepeats; ++i) {
    PPPP_Proto_Send_P2PRdy1(s.skt, &to, s.prefix, s.number, s.DID, 1);
    // No sleep follows the last packet, so the burst takes about 30 ms.
    if (i + 1 < kReadyRepeats) mSecSleep(kReadyGapMs);
  }
}

// Under TheLock: another session already uses the endpoint as its peer.
bool RelayEndpointTaken(const sockaddr_in& from) {
  // A slot whose skt is -1 is skipped. Any other slot whose RemoteAddr equals the sender counts as
  // a claim.
  for (int i = 0; i < kMaxSessions; ++i) {
    const Session& other = gSession[i];
    if (other.skt != -1 && AddrIsTheSame(&other.RemoteAddr, &from) == 0) return true;
  }
  return false;
}

// One datagram's reaction. True when the session became ready.
bool React(Session& s, int handle, uint8_t type, const uint8_t* p, uint16_t len, sockaddr_in from) {
  // bCorD 1 selects the device branches; any other value takes the client branches.
  const bool device = s.bCorD == 1;
  uint8_t algo = 0;
  switch (type) {
    case MSG_HELLO_ACK: {
      sockaddr_in wan{};
      if (!FromServer(s, from) || PPPP_Proto_Read_AddrRecord(p, len, &wan) != 0) return false;
      {
        std::lock_guard lock(TheLock);
        s.MyWanAddr = wan;
      }
      RefreshLanAddress(s, from);
      return false;
    }
    case MSG_P2P_REQ_ACK: {
      int8_t result = 0;
      if (!FromServer(s, from) || PPPP_Proto_Read_Result(p, len, &result) != 0) return false;
      // The server's verdict is taken only while P2PReqResult is still 1 or -2; any other value,
      // an earlier verdict included, stays.
      const int8_t now = s.P2PReqResult.load();
      if (now == 1 || now == -2) s.P2PReqResult = result;
      RefreshLanIfUnknown(s, from);
      return false;
    }
    case MSG_DEV_LGN_ACK:
    case MSG_DEV_LGN_ACK_CRC: {
      int8_t result = 0;
      if (!FromServer(s, from) || PPPP_Proto_Read_Result(p, len, &result) != 0) return false;
      s.LoginResult = result;
      // LoginResult is stored for every result, but only a zero result stamps the last successful
      // login time.
      if (result == 0) gLastSuccessLoginTime = NowSeconds();
      RefreshLanIfUnknown(s, from);
      return false;
    }
    case MSG_LAN_SEARCH:
      // Answered for any sender, with no server or identity check, using this session's own
      // identity.
      PPPP_Proto_Send_PunchPkt1(s.skt, &from, s.prefix, s.number, s.DID, 1);
      return false;
    case MSG_LAN_SEARCH_MULTICAST: {
      uint8_t check[64];
      if (PPPP_Proto_Read_LanMReqSerch(p, len, check) != 0 || std::memcmp(check, s.DID, sizeof(check)) != 0) {
        return false;
      }
      if (device) {
        PPPP_Proto_Send_PunchPkt1(s.skt, &from, s.prefix, s.number, s.DID, 1);
      } else {
        // The client first sends an ICMP echo to the sender, with the session handle as
        // identifier, then a multicast-style punch.
        icmp_send(&from, static_cast<uint16_t>(handle));
        PPPP_Proto_Send_PunchPkt1_dmcast(s.skt, &from, s.prefix, s.number, s.DID, 1);
      }
      return false;
    }
    case MSG_PUNCH_TO:
      if (FromServer(s, from)) Punch(s, p, len);
      return false;
    case MSG_PUNCH_PKT:
      if (!IdentityOf(s, p, len, &algo)) return false;
      // A client only answers the punch. The device answers with the ready burst and becomes ready
      // once: a punch that arrives after bSessionReady is set is ignored.
      if (!device) {
        PPPP_Proto_Send_PunchPkt1(s.skt, &from, s.prefix, s.number, s.DID, 1);
        return false;
      }
      if (s.bSessionReady.load() != 0) return false;
      SendReadyBurst(s, from);
      MakeReadyLocked(s, from, 0, algo);
      return true;
    case MSG_P2P_RDY:
      if (!IdentityOf(s, p, len, &algo)) return false;
      // Either role becomes ready on a MSG_P2P_RDY naming this session, from any sender, and the
      // thread then ends.
      MakeReadyLocked(s, from, 0, algo);
      return true;
    case MSG_PUNCH_PKT_DMCAST:
      if (!IdentityOf(s, p, len, &algo)) return false;
      // This mirrors MSG_PUNCH_PKT with the roles swapped: here the device answers and the client
      // becomes ready.
      if (device) {
        PPPP_Proto_Send_PunchPkt1_dmcast(s.skt, &from, s.prefix, s.number, s.DID, 1);
        return false;
      }
      if (s.bSessionReady.load() != 0) return false;
      SendReadyBurst(s, from);
      MakeReadyLocked(s, from, 0, algo);
      return true;
    case MSG_LIST_REQ_ACK: {
      if (!FromServer(s, from)) return false;
      // Relay set-up walks RLYReqResult: -5 or -4 to -4 here, -4 to -3 on the first relay hello
      // ack, -3 to -2 on the port ack, -2 to -1 on the server's relay ack, and 1 once ready
      // through a relay.
      const int8_t state = s.RLYReqResult.load();
      if (!(state == -5 || (state == -4 && s.bNeedRelayServer.load() != 0))) return false;
      sockaddr_in listed[Session::kMaxRelays];
      const int count = PPPP_Proto_Read_ListReqAck(p, len, listed, Session::kMaxRelays);
      // A negative count is a parse failure and changes nothing.
      if (count < 0) return false;
      s.RLYReqResult = -4;
      for (int i = 0; i < count; ++i) {
        const bool known = FromListedRelay(s, listed[i]);
        // New relays are appended until kMaxRelays is reached. Every listed entry still gets a
        // hello, including a repeated or unstored one.
        if (!known && s.relay_count < Session::kMaxRelays) s.relays[s.relay_count++] = listed[i];
        PPPP_Proto_Send_RlyHello(s.skt, &listed[i]);
      }
      return false;
    }
    case MSG_RLY_HELLO_ACK: {
      const int8_t state = s.RLYReqResult.load();
      // The first accepted ack moves the state to -3, so hello acks from the other listed relays
      // are ignored after it.
      if ((state != -4 && state != -5) || !FromListedRelay(s, from)) return false;
      {
        std::lock_guard lock(TheLock);
        s.RLYAddr = from;
      }
      s.RLYReqResult = -3;
      PPPP_Proto_Send_RlyPort(s.skt, &from);
      return false;
    }
    case MSG_RLY_PORT_ACK: {
      const int8_t state = s.RLYReqResult.load();
      if (state != -3 && state != -4 && state != -5) return false;
      // Only the relay that answered the hello is heard here; at this point RLYAddr still carries
      // the hello's port.
      if (AddrIsTheSame(&from, &s.RLYAddr) != 0) return false;
      uint32_t magic = 0;
      uint16_t port = 0;
      if (PPPP_Proto_Read_RlyPortAck(p, len, &magic, &port) != 0) return false;
      // Only the port changes: the ack's port replaces the hello port on the same relay address.
      sockaddr_in relay = s.RLYAddr;
      relay.sin_port = htons(port);
      {
        std::lock_guard lock(TheLock);
        s.RLYAddr = relay;
        s.MagicWord = magic;
      }
      s.relay_port_tick = getTickCount();
      s.RLYReqResult = -2;
      // The relay endpoint and magic word go to every registered server, not only to the one that
      // sent the list.
      for (sockaddr_in& server : s.P2PAddr) {
        PPPP_Proto_Send_RlyReq(s.skt, &server, s.prefix, s.number, s.DID, &relay, magic);
      }
      return false;
    }
    case MSG_RLY_REQ_ACK:
      // Only a session waiting in state -2 moves to -1; an ack in any other state is ignored.
      if (FromServer(s, from) && s.RLYReqResult.load() == -2) {
        s.RLYReqResult = -1;
        s.bNeedRelayServer = 1;
      }
      return false;
    case MSG_RLY_TO: {
      sockaddr_in relay{};
      uint32_t magic = 0;
      if (!FromServer(s, from) || PPPP_Proto_Read_RlyTo(p, len, &relay, &magic) != 0) return false;
      // RlyToAddr lets a later MSG_RLY_RDY from this relay count even when RLYAddr was never set
      // up.
      s.RlyToAddr = relay;
      for (int i = 0; i < kReadyRepeats; ++i) {
        PPPP_Proto_Send_RlyPkt(s.skt, &relay, s.prefix, s.number, s.DID, static_cast<int8_t>(s.bCorD), magic,
                               1);
      }
      return false;
    }
    case MSG_RLY_RDY: {
      if (len != PPPP_DID_RECORD_SIZE && len != PPPP_DID_RECORD1_SIZE) return false;
      // Only the relay this session set up or was sent to may make it ready.
      const bool from_relay = (s.RLYAddr.sin_addr.s_addr != 0 && AddrIsTheSame(&from, &s.RLYAddr) == 0) ||
                              (s.RlyToAddr.sin_addr.s_addr != 0 && AddrIsTheSame(&from, &s.RlyToAddr) == 0);
      if (!from_relay || !IdentityOf(s, p, len, &algo)) return false;
      // The check and the claim of the endpoint are one step: two sessions
      // cannot both take one relay endpoint.
      std::lock_guard lock(TheLock);
      // A taken endpoint leaves the session unready, and the thread keeps receiving.
      if (RelayEndpointTaken(from)) return false;
      MakeReady(s, from, 1, algo);
      return true;
    }
    case MSG_SDEV_RUN:
      // Only a registered server can trigger this, and the loop goes on afterwards.
      if (FromServer(s, from)) StartSuperDevice(handle);
      return false;
    default:
      return false;
  }
}

}  // namespace

// The range is clamped to the 16-bit port range: p = 2 gives 0 to 5, p = 40000 gives 39997 to
// 40003, and p = 65534 gives 65531 to 65535.
void PunchSweepRange(uint16_t p, uint16_t* low, uint16_t* high) {
  *low = p <= 3 ? 0 : static_cast<uint16_t>(p - 3);
  *high = p >= 65532 ? 65535 : static_cast<uint16_t>(p + 3);
}

void PPPP_thread_recv_Proto(int handle) {
  Session& s = gSession[handle];
  const NetSettings settings = GetNetSettings();
  int lan = -1;
  int mcast = -1;
  int skt;
  bool device;
  {
    std::lock_guard lock(TheLock);
    // The socket and the role are read once under TheLock and used unlocked afterwards.
    skt = s.skt;
    device = s.bCorD == 1;
  }
  // The LAN sockets are this thread's own: opened without TheLock, which every
  // session's send and receive path takes. Negative results are skipped below.
  if (device) {
    // A device listens on the LAN search port and the device multicast port. A client listens only
    // on the client multicast port, so lan stays -1.
    lan = setup_listen_port(settings.lan_search_port);
    mcast = setup_listen_port(settings.mcast_device_port);
  } else {
    mcast = setup_listen_port(settings.mcast_client_port);
  }
  // A failed join is not checked; the socket stays in the receive set.
  if (mcast >= 0) setMReqOpt(mcast);
  std::array<uint8_t, PPPP_MAX_PACKET_SIZE> buf{};
  while (s.bExit_recv_proto.load() == 0) {
    sockaddr_in from{};
    uint8_t type = 0;
    uint16_t len = 0;
    const int rc = PPPP_Proto_Recv_ALL_FromSkts(skt, lan, mcast, nullptr, &from, kReceiveWaitMs, &type, &len,
                                                buf.data(), static_cast<uint16_t>(buf.size()));
    // Any nonzero rc, including a wait that ran out, returns to the exit check.
    if (rc != 0) continue;
    // The flag is checked again because it may have been set during the wait; a datagram that
    // arrived meanwhile is dropped.
    if (s.bExit_recv_proto.load() != 0) break;
    if (React(s, handle, type, buf.data(), len, from)) break;
  }
  // Only the LAN sockets are closed here; s.skt stays open.
  if (lan >= 0) close(lan);
  if (mcast >= 0) close(mcast);
}

int setMReqOpt(int skt) {
  ip_mreq mreq{};
  // Text that is not an IPv4 address returns -1 before any socket option is set.
  if (inet_pton(AF_INET, GetNetSettings().multicast_group.c_str(), &mreq.imr_multiaddr) != 1) return -1;
  mreq.imr_interface.s_addr = htonl(INADDR_ANY);
  if (setsockopt(skt, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof(mreq)) != 0) {
    PPPP_SE_DebugTrace(kTraceError, "%s IP_ADD_MEMBERSHIP failed. errno=%d\n", "setMReqOpt", errno);
    return -1;
  }
  return 0;
}

// Ones'-complement sum of 16-bit words in memory order, with an odd last byte added alone. For
// example, a sum of 0x2FFFD folds to 0x2 + 0xFFFD = 0xFFFF, the second fold adds 0, and the result
// is ~0xFFFF = 0.
uint16_t icmp_chksum(const uint8_t* data, size_t length) {
  uint32_t sum = 0;
  size_t i = 0;
  for (; i + 1 < length; i += 2) {
    uint16_t word;
    std::memcpy(&word, data + i, 2);
    sum += word;
  }
  if (i < length) sum += data[i];
  sum = (sum >> 16) + (sum & 0xFFFF);
  sum += sum >> 16;
  return static_cast<uint16_t>(~sum);
}

void icmp_send(const sockaddr_in* dest, uint16_t identifier) {
  // A datagram ICMP socket is opened and closed for each call; a failure to open it is only
  // logged.
  const int skt = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (skt < 0) {
    PPPP_SE_DebugTrace(kTraceError, "failed to icmp_send. errno=%d \n", errno);
    return;
  }
  const uint16_t sequence = ++g_icmp_sequence;
  uint8_t packet[64] = {};
  packet[0] = ICMP_ECHO;
  // Identifier and sequence are written low byte first, whatever the host order.
  auto put_le16 = [&](int at, uint16_t v) {
    packet[at] = static_cast<uint8_t>(v);
    packet[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  put_le16(4, identifier);
  put_le16(6, sequence);
  // The low 32 bits of the ns tick fill bytes 8 to 11; the rest of the 64 bytes stays zero.
  const uint32_t tick = getTickCount_ns();
  for (int i = 0; i < 4; ++i) packet[8 + i] = static_cast<uint8_t>(tick >> (8 * i));
  // The sum is taken while bytes 2 and 3 are still zero, then stored in the same memory order the
  // sum used.
  const uint16_t sum = icmp_chksum(packet, sizeof(packet));
  std::memcpy(packet + 2, &sum, 2);
  sockaddr_in to = *dest;
  to.sin_port = 0;
  const ssize_t n = sendto(skt, packet, sizeof(packet), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
  if (n >= 0) {
    PPPP_SE_DebugTrace(kTraceProbe, "icmp_send %d \n", static_cast<int>(n));
  } else {
    PPPP_SE_DebugTrace(kTraceError, "icmp_send error: %s\n", std::strerror(errno));
  }
  close(skt);
}

}  // namespace norvale::p2p
