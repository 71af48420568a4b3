// Network detection: greet the three rendezvous servers from one fresh socket
// and compare what they saw.
#include <array>
#include <cstring>

#include <arpa/inet.h>
#include <unistd.h>

#include "p2p/library_state.h"
#include "p2p/net_utils.h"
#include "p2p/pppp_proto.h"
#include "p2p/session_setup.h"

namespace norvale::p2p {
namespace {

// Longest single receive wait, and also the amount added to the penalty for each answered server
// whenever a wait comes back empty.
constexpr uint32_t kReceiveWaitMs = 200;

void SetText(char* field, const char* text) {
  std::memset(field, 0, 16);
  std::memcpy(field, text, strnlen(text, 15));
}

}  // namespace

// Returns the bind error only when the socket cannot be created or bound. Otherwise it returns 0,
// whatever the servers did. Classification order: 4 when a server reports a different public
// address, 1 when an answer arrives from a port other than the configured server port, 0 when
// fewer than two servers answered, 3 when two answering servers saw different public ports, else
// 2.
int PPPP__DoNetWorkDetect(st_PPPP_NetStatus* net, uint16_t port, const sockaddr_in servers_in[3]) {
  const int skt = socket_setup();
  if (skt < 0) return ERROR_PPPP_UDP_PORT_BIND_FAILED;
  const int on = 1;
  setsockopt(skt, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
  if (BindSessionPort(skt, port, nullptr) < 0) {
    close(skt);
    return ERROR_PPPP_UDP_PORT_BIND_FAILED;
  }

  const NetSettings settings = GetNetSettings();
  sockaddr_in servers[3];
  // The local copy is what the hello senders receive, because they take a non-const pointer.
  std::memcpy(servers, servers_in, sizeof(servers));
  int sent = 0;
  for (sockaddr_in& s : servers) {
    if (PPPP_Proto_Send_Hello(skt, &s) > 0) ++sent;
  }

  bool answered[3] = {false, false, false};
  uint16_t public_port[3] = {0, 0, 0};
  int answered_count = 0;
  bool multiple_addresses = false;
  bool port_differs = false;
  bool broken = false;
  sockaddr_in last_sender{};

  // When no hello went out, the status fields are left as they were and the classification below
  // yields 0, because answered_count stays 0.
  if (sent > 0) {
    net->bDetectStarted = 1;
    net->bInternetReached = 0;
    net->bFlagServerHello = 0;
    SetText(net->MyWanIP, "0.0.0.0");
    SetText(net->MyLanIP, "0.0.0.0");

    // A monotonic deadline: stray datagrams cannot stretch the wait. Each
    // silent interval also costs 200 ms per server that has answered, so
    // the wait ends early once answers are in.
    const uint32_t start = getTickCount();
    uint32_t penalty_ms = 0;
    std::array<uint8_t, PPPP_MAX_PACKET_SIZE> payload{};
    for (;;) {
      // Example: with a budget of 2000 ms and one server answered, each empty 200 ms wait also
      // adds 200 ms of penalty, so the loop ends after about 1000 ms of real time.
      const uint32_t spent = getTickCount() - start + penalty_ms;
      // After this check spent is below the budget, so the subtraction on the wait line cannot
      // wrap.
      if (spent >= settings.detect_budget_ms) break;
      // A break leaves NATType and MyLanIP unchanged, but the socket is still closed and 0
      // returned.
      if (gFlagUserBreakListen.load() != 0 || SetupsStopping()) {
        broken = true;
        break;
      }
      const uint32_t wait = std::min(kReceiveWaitMs, settings.detect_budget_ms - spent);
      sockaddr_in from{};
      uint8_t type = 0;
      uint16_t len = 0;
      const int rc = PPPP_Proto_Recv_ALL(skt, &from, wait, &type, &len, payload.data(), payload.size());
      // A failing wait ends detection, and the result is classified from the answers already
      // gathered.
      if (rc == -2) break;
      // Nothing usable arrived. answered_count is refreshed only here, and two answers already
      // suffice to stop. Otherwise only the silent servers are greeted again.
      if (rc == -1) {
        int now_answered = 0;
        for (bool a : answered) now_answered += a ? 1 : 0;
        penalty_ms += kReceiveWaitMs * static_cast<uint32_t>(now_answered);
        answered_count = now_answered;
        if (answered_count >= 2) break;
        for (int i = 0; i < 3; ++i) {
          if (!answered[i]) PPPP_Proto_Send_Hello(skt, &servers[i]);
        }
        continue;
      }
      // Drops the other validity codes and anything but a HELLO_ACK carrying a 16-byte address
      // record.
      if (rc != 0 || type != MSG_HELLO_ACK || len != 16) continue;
      int index = -1;
      // Matches on address only, not port. A zero server address never matches.
      for (int i = 0; i < 3 && index < 0; ++i) {
        if (servers[i].sin_addr.s_addr != 0 && servers[i].sin_addr.s_addr == from.sin_addr.s_addr) index = i;
      }
      // Only the servers may tell us our public address.
      if (index < 0) continue;
      sockaddr_in reported{};
      ntohAddr(payload.data(), &reported);
      const std::string reported_text = AddrText(reported);
      answered[index] = true;
      public_port[index] = ntohs(reported.sin_port);
      last_sender = from;
      // The first answer sets the WAN text; every later answer is compared with it.
      if (std::strcmp(net->MyWanIP, "0.0.0.0") == 0) SetText(net->MyWanIP, reported_text.c_str());
      net->bInternetReached = 1;
      net->bFlagServerHello = 1;
      if (reported_text != net->MyWanIP) {
        multiple_addresses = true;
        break;
      }
      if (ntohs(from.sin_port) != settings.server_port) {
        port_differs = true;
        break;
      }
      if (answered[0] && answered[1] && answered[2]) {
        answered_count = 3;
        break;
      }
    }
    // answered_count can lag behind answered[] when the loop ended on an answer or on the budget,
    // so it is recounted here.
    if (!broken) {
      int now_answered = 0;
      for (bool a : answered) now_answered += a ? 1 : 0;
      if (now_answered > answered_count) answered_count = now_answered;
    }
  }

  if (!broken) {
    // The LAN text is taken from last_sender, the source address of the last accepted HELLO_ACK.
    if (net->bFlagServerHello == 1 && last_sender.sin_addr.s_addr != 0) {
      char lan[64] = {};
      last_sender.sin_family = AF_INET;
      if (get_ipstr_from_sockaddr(reinterpret_cast<const sockaddr*>(&last_sender), lan, sizeof(lan)) !=
          nullptr) {
        SetText(net->MyLanIP, lan);
        SetNetInfoLanIP(net->MyLanIP);
      }
    }
    if (multiple_addresses) {
      net->NATType = 4;
    } else if (port_differs) {
      net->NATType = 1;
    } else if (answered_count < 2) {
      net->NATType = 0;
    } else {
      bool differ = false;
      // Checks the pairs (0,1), (1,2) and (2,0), counting a pair only when both servers answered.
      // Example: ports 5000, 5000 and 5002 give a mismatch in pair (1,2), so the type is 3.
      for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        if (answered[i] && answered[j] && public_port[i] != public_port[j]) differ = true;
      }
      net->NATType = differ ? 3 : 2;
    }
  }

  // Published even after a break, carrying the previous NATType.
  SetNetInfoNATType(net->NATType);
  gLastNetDetectTime = NowSeconds();
  close(skt);
  return 0;
}

}  // namespace norvale::p2p
