// The super-device relay (relaying a client and a device for the servers
// while bandwidth sharing is on) and the LAN-search answering thread.
#include "p2p/super_device.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>

#include <arpa/inet.h>
#include <unistd.h>

#include "p2p/PPPP_API.h"
#include "p2p/crc_scramble.h"
#include "p2p/debug_trace.h"
#include "p2p/library_state.h"
#include "p2p/net_utils.h"
#include "p2p/pppp_proto.h"

namespace norvale::p2p {
namespace {

constexpr int kBindAttempts = 1000;
// A login goes to the servers every 400 passes of the receive loop, the first on pass 0.
constexpr int kLoginEvery = 400;
// Passes in a row with nothing received before pairing or relaying gives up.
constexpr int kSilentLimit = 50;
// Greetings and port acknowledgements go out 4 times, 10 ms apart, with no pause after the last.
constexpr int kRepeats = 4;
constexpr uint32_t kRepeatGapMs = 10;

SuperDeviceInfo& D() { return gSDevInfo; }

// Guards the relay's thread handle between its start (on a protocol
// thread) and its stop. Never taken with TheLock held.
std::mutex g_thread_lock;

// Every loop of the relay runs only while the state is its phase and sharing is on;
// StopSuperDevice setting 3, or sharing turned off, ends each of them.
bool Running(int state) { return D().state.load() == state && D().share_bandwidth.load() != 0; }

int OpenRelaySocket() {
  const int skt = socket_setup();
  if (skt < 0) return -1;
  const int on = 1;
  setsockopt(skt, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
  // Seeded from the wall clock in seconds; ports are 2000 + rand % 7000, so 2000 to 8999; for
  // example rand 12345 gives 5345 and port 7345.
  pppp_srand(static_cast<uint32_t>(std::time(nullptr)));
  for (int attempt = 0; attempt < kBindAttempts; ++attempt) {
    if (socket_bind(skt, static_cast<uint16_t>(2000 + pppp_rand() % 7000), nullptr) >= 0) return skt;
  }
  close(skt);
  return -1;
}

void GreetBoth(int skt, const uint8_t* p, uint16_t len) {
  sockaddr_in a1{}, a2{};
  // Two addresses are read from the payload; a payload that cannot be read sends nothing.
  if (PPPP_Proto_Read_HelloTo(p, len, &a1, &a2) != 0) return;
  for (int i = 0; i < kRepeats; ++i) {
    PPPP_Proto_Send_HelloToAck(skt, &a1);
    PPPP_Proto_Send_HelloToAck(skt, &a2);
    if (i + 1 < kRepeats) mSecSleep(kRepeatGapMs);
  }
}

uint16_t PublicPort(int skt) {
  // The public port learned from a server's login acknowledgement when there is one, else the
  // socket's bound port; both returned in host order.
  if (D().public_addr.sin_port != 0) return ntohs(D().public_addr.sin_port);
  sockaddr_in bound{};
  socklen_t len = sizeof(bound);
  getsockname(skt, reinterpret_cast<sockaddr*>(&bound), &len);
  return ntohs(bound.sin_port);
}

void LoginPhase(int skt, sockaddr_in servers[3], uint32_t pass_ms) {
  std::array<uint8_t, PPPP_MAX_PACKET_SIZE> p{};
  for (int pass = 0; Running(1); ++pass) {
    // On passes 0, 400, 800 and so on a login goes to each configured server; entries with address
    // 0 are skipped.
    if (pass % kLoginEvery == 0) {
      for (int i = 0; i < 3; ++i) {
        if (servers[i].sin_addr.s_addr == 0) continue;
        PPPP_Proto_Send_SDevLgn_CRC(skt, &servers[i], D().prefix, D().number, D().DID, gCRCKey.c_str());
      }
    }
    sockaddr_in from{};
    uint8_t type = 0;
    uint16_t len = 0;
    // A receive that does not succeed starts the next pass; each pass waits at most pass_ms.
    if (PPPP_Proto_Recv_ALL(skt, &from, pass_ms, &type, &len, p.data(), p.size()) != 0) continue;
    switch (type) {
      case MSG_HELLO_TO:
        if (FromAnyServer(servers, from)) GreetBoth(skt, p.data(), len);
        break;
      case MSG_RLY_HELLO:
        if (len == 0) PPPP_Proto_Send_RlyHelloAck(skt, &from);
        break;
      case MSG_RLY_PORT: {
        if (len != 0) break;
        for (int i = 0; i < kRepeats; ++i) {
          PPPP_Proto_Send_RlyPortAck(skt, &from, D().MagicWord, PublicPort(skt));
          if (i + 1 < kRepeats) mSecSleep(kRepeatGapMs);
        }
        // Not over a stop asked meanwhile.
        int logging_in = 1;
        // Moves to pairing (2) only if the state is still 1, so a stop (3) set meanwhile is not
        // overwritten; either way Running(1) then ends the loop.
        D().state.compare_exchange_strong(logging_in, 2);
        break;
      }
      case MSG_SDEV_LGN_ACK:
        if (FromAnyServer(servers, from)) PPPP_Proto_Read_AddrRecord(p.data(), len, &D().public_addr);
        break;
      case MSG_SDEV_LGN_ACK_CRC: {
        if (!FromAnyServer(servers, from)) break;
        std::array<uint8_t, PPPP_MAX_PACKET_SIZE + 4> plain{};
        // The payload is unscrambled into a buffer 4 bytes longer than a packet; a failed check
        // (negative n) leaves the public address as it was.
        const int n = PPPP_CRCDec(p.data(), len, plain.data(), len + 4, gCRCKey.c_str());
        if (n >= 0) PPPP_Proto_Read_AddrRecord(plain.data(), static_cast<uint16_t>(n), &D().public_addr);
        break;
      }
      default:
        break;
    }
  }
}

void PairingPhase(int skt, int handle, sockaddr_in servers[3], uint32_t pass_ms) {
  std::array<uint8_t, PPPP_MAX_PACKET_SIZE> p{};
  bool has_client = false;
  bool has_device = false;
  int silent = 0;
  // Runs until both a client and a device have sent a relay packet carrying this relay's magic
  // word, or the state leaves 2.
  while (Running(2) && !(has_client && has_device)) {
    sockaddr_in from{};
    uint8_t type = 0;
    uint16_t len = 0;
    const int rc = PPPP_Proto_Recv_ALL(skt, &from, pass_ms, &type, &len, p.data(), p.size());
    if (rc == -1) {
      // A -1 result counts as silence; after 51 silent passes in a row the state becomes 3, which
      // ends this loop and skips the relay. Other nonzero results reset the count and are skipped.
      if (++silent > kSilentLimit) D().state = 3;
      continue;
    }
    silent = 0;
    if (rc != 0) continue;
    if (type == MSG_HELLO_TO && FromAnyServer(servers, from)) {
      GreetBoth(skt, p.data(), len);
      continue;
    }
    if (type != MSG_RLY_PKT) continue;
    char prefix[8], did[64];
    uint32_t number = 0, magic = 0;
    int8_t role = 0;
    uint8_t algo = 0;
    if (PPPP_Proto_Read_RlyPkt(p.data(), len, prefix, &number, did, &role, &magic, &algo) != 0 ||
        magic != D().MagicWord) {
      continue;
    }
    {
      std::lock_guard lock(TheLock);
      // The algorithm of the latest accepted packet goes into the session under TheLock, as the
      // session is shared with other threads.
      gSession[handle].nDRWAlgoRemoted = algo;
    }
    // Role 0 is the client, whose identity is kept for the ready messages; any other role is taken
    // as the device. A repeated packet from a side overwrites its address.
    if (role == 0) {
      D().client_addr = from;
      has_client = true;
      std::memcpy(D().peer_prefix, prefix, sizeof(D().peer_prefix));
      std::memcpy(D().peer_DID, did, sizeof(D().peer_DID));
      D().peer_number = number;
    } else {
      D().device_addr = from;
      has_device = true;
    }
  }
}

void SendReady(int skt, sockaddr_in* to) {
  PPPP_Proto_Send_RlyRdy1(skt, to, D().peer_prefix, D().peer_number, D().peer_DID, 1);
}

void RelayPhase(int skt, uint32_t pass_ms) {
  std::array<uint8_t, PPPP_RECV_BUFFER_SIZE> datagram{};
  bool heard_client = false;
  bool heard_device = false;
  int silent = 0;
  while (Running(2)) {
    sockaddr_in from{};
    // Reads at most one packet's size; a negative result ends the relay.
    const int n = over_time_receive(skt, datagram.data(), PPPP_MAX_PACKET_SIZE, &from, pass_ms);
    if (n < 0) break;
    if (n == 0) {
      if (++silent > kSilentLimit) break;
      // Every 5th silent pass (5, 10, ...) resends ready to any side not heard from yet; after 51
      // silent passes the relay ends.
      if (silent % 5 == 0) {
        if (!heard_client) SendReady(skt, &D().client_addr);
        if (!heard_device) SendReady(skt, &D().device_addr);
      }
      continue;
    }
    // Only the two sides of the session are relayed: a third party's datagram
    // must never reach the client.
    if (AddrIsTheSame(&from, &D().client_addr) == 0) {
      SendMessage(datagram.data(), static_cast<size_t>(n), skt, &D().device_addr);
      heard_client = true;
    } else if (AddrIsTheSame(&from, &D().device_addr) == 0) {
      SendMessage(datagram.data(), static_cast<size_t>(n), skt, &D().client_addr);
      heard_device = true;
    } else {
      continue;
    }
    silent = 0;
  }
}

}  // namespace

void PPPP_thread_SuperDevice(int handle) {
  const uint32_t pass_ms = GetNetSettings().sdev_pass_ms;
  const int skt = OpenRelaySocket();
  if (skt < 0) {
    D().state = 0;
    return;
  }
  D().skt = skt;
  pppp_srand(getTickCount_ns());
  uint32_t magic = 0;
  // The magic word is four random low bytes, one per byte position.
  for (int i = 0; i < 4; ++i) magic |= static_cast<uint32_t>(pppp_rand() & 0xFF) << (8 * i);
  D().MagicWord = magic;
  // Addresses start zeroed, so the close messages at the end reach only sides whose address was
  // learned.
  D().client_addr = D().device_addr = D().public_addr = sockaddr_in{};

  sockaddr_in servers[3] = {};
  // A failed server lookup is only traced; the login still runs and skips server entries whose
  // address is zero.
  if (!CopyServerAddrs(D().DID, servers)) {
    PPPP_SE_DebugTrace(kTraceError, "%s failed to get P2PServerAddr.\n", "PPPP_thread_SuperDevice");
  }
  LoginPhase(skt, servers, pass_ms);
  PairingPhase(skt, handle, servers, pass_ms);
  // Ready messages and relaying happen only when pairing ended with the state still 2 and sharing
  // on.
  if (Running(2)) {
    SendReady(skt, &D().client_addr);
    SendReady(skt, &D().device_addr);
    RelayPhase(skt, pass_ms);
  }
  // State 3 while closing down, then 0 at the end, which lets a later StartSuperDevice swap 0 for
  // 1 again.
  D().state = 3;
  if (D().device_addr.sin_addr.s_addr != 0) PPPP_Proto_Send_Close(skt, &D().device_addr);
  if (D().client_addr.sin_addr.s_addr != 0) PPPP_Proto_Send_Close(skt, &D().client_addr);
  D().skt = -1;
  close(skt);
  D().state = 0;
}

bool StartSuperDevice(int handle) {
  if (D().share_bandwidth.load() == 0) return false;
  int idle = 0;
  // Only the caller that swaps 0 for 1 goes on, so two concurrent starts cannot both launch a
  // thread.
  if (!D().state.compare_exchange_strong(idle, 1)) return false;
  std::lock_guard lock(g_thread_lock);
  // An earlier relay thread, finished since the state was 0, is joined before its handle is
  // replaced; assigning over a joinable std::thread would terminate the process.
  if (D().thread.joinable()) D().thread.join();
  const Session& s = gSession[handle];
  // The session's identity is copied before the thread starts, so the thread works from the copy.
  std::memcpy(D().prefix, s.prefix, sizeof(D().prefix));
  std::memcpy(D().DID, s.DID, sizeof(D().DID));
  D().number = s.number;
  try {
    D().thread = std::thread(PPPP_thread_SuperDevice, handle);
  } catch (const std::system_error&) {
    // State back to 0 so a later start may try again.
    D().state = 0;
    return false;
  }
  return true;
}

void StopSuperDevice() {
  int state = D().state.load();
  // Moves any state above 0 to 3, retrying when it changed underneath; an idle relay (0) stays 0.
  while (state > 0 && !D().state.compare_exchange_weak(state, 3)) {
  }
  std::lock_guard lock(g_thread_lock);
  // Joined under g_thread_lock so the join cannot race a start replacing the handle.
  if (D().thread.joinable()) D().thread.join();
}

void PPPP_thread_recv_LanSearch(int handle) {
  Session& s = gSession[handle];
  // A separate socket on the configured LAN-search port; if it cannot be opened the thread ends at
  // once.
  const int lan = setup_listen_port(GetNetSettings().lan_search_port);
  if (lan < 0) return;
  std::array<uint8_t, PPPP_MAX_PACKET_SIZE> p{};
  while (s.bExit_recv_proto.load() == 0) {
    sockaddr_in from{};
    uint8_t type = 0;
    uint16_t len = 0;
    // Each receive waits up to 50 ms, so the exit flag is seen soon after it is set.
    if (PPPP_Proto_Recv_ALL(lan, &from, 50, &type, &len, p.data(), p.size()) != 0) continue;
    if (type != MSG_LAN_SEARCH || s.bExit_recv_proto.load() != 0) continue;
    std::lock_guard lock(TheLock);
    // Answers each search from the session's own socket, not the search socket, under TheLock as
    // it reads the session's socket and identity.
    PPPP_Proto_Send_PunchPkt1(s.skt, &from, s.prefix, s.number, s.DID, 1);
  }
  close(lan);
}

}  // namespace norvale::p2p

using namespace norvale::p2p;

// C entry point that applies the library's key to PPPP_CRCDec.
extern "C" int CRCDec(const uint8_t* input, int input_length, uint8_t* output, int output_size) {
  return PPPP_CRCDec(input, input_length, output, output_size, gCRCKey.c_str());
}
