/*
 * Implements the scripted rendezvous server and the BindUdp helper it shares with the relay. Run
 * polls one UDP socket, counts every datagram by type, and passes hellos to AnswerHello and
 * everything else to React, which records device logins and answers P2P, relay-list and relay
 * requests. script_mutex_ guards the hello script, and state_mutex_ guards the counts, the device
 * table and the meet script. ServerTrio starts three servers on different loopback addresses that
 * share one port.
 */
#include "rendezvous/rendezvous_server.h"

#include <array>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include "p2p/net_utils.h"
#include "p2p/pppp_proto.h"

namespace norvale::tools {
// Returns the bound socket or -1, closing the socket when bind fails; with port 0 the system picks
// the port, and bound_port receives the actual port, read back through getsockname.
int BindUdp(const std::string& ip, uint16_t port, uint16_t* bound_port) {
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  sockaddr_in a = p2p::MakeAddr(ip.c_str(), port);
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
    close(s);
    return -1;
  }
  socklen_t len = sizeof(a);
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  if (bound_port != nullptr) *bound_port = ntohs(a.sin_port);
  return s;
}

RendezvousServer::RendezvousServer(std::string bind_ip) : ip_(std::move(bind_ip)) {}

RendezvousServer::~RendezvousServer() { Stop(); }

bool RendezvousServer::Start(uint16_t port) {
  skt_ = BindUdp(ip_, port, &port_);
  if (skt_ < 0) return false;
  // The second socket on a system-chosen port lets AnswerHello reply from a port other than the
  // one that was asked; if its bind fails, Start still succeeds and the socket stays -1.
  other_port_skt_ = BindUdp(ip_, 0, nullptr);
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

// Run is joined before the sockets are closed so it no longer uses them; both are then set to -1,
// which makes a second Stop, such as the destructor's, do nothing.
void RendezvousServer::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  for (int* s : {&skt_, &other_port_skt_}) {
    if (*s >= 0) close(*s);
    *s = -1;
  }
}

void RendezvousServer::set_hello_script(const HelloScript& script) {
  std::lock_guard lock(script_mutex_);
  script_ = script;
}

void RendezvousServer::Run() {
  std::array<uint8_t, PPPP_MAX_PACKET_SIZE> payload{};
  while (!stop_) {
    sockaddr_in from{};
    uint8_t type = 0;
    uint16_t len = 0;
    const int rc = PPPP_Proto_Recv_ALL(skt_, &from, 20, &type, &len, payload.data(), payload.size());
    if (rc != 0) continue;
    {
      std::lock_guard lock(state_mutex_);
      // Every datagram that was received successfully is counted by its type byte, including those
      // React then ignores.
      counts_[type]++;
    }
    if (type == MSG_HELLO) {
      AnswerHello(from);
    } else {
      React(type, payload.data(), len, from);
    }
  }
}

void RendezvousServer::set_meet_script(const MeetScript& script) {
  std::lock_guard lock(state_mutex_);
  meet_ = script;
}

int RendezvousServer::count(uint8_t type) const {
  std::lock_guard lock(state_mutex_);
  const auto it = counts_.find(type);
  return it == counts_.end() ? 0 : it->second;
}

bool RendezvousServer::DeviceAddress(const std::string& did, sockaddr_in* out) const {
  std::lock_guard lock(state_mutex_);
  const auto it = devices_.find(did);
  if (it == devices_.end()) return false;
  *out = it->second;
  return true;
}

// The lock covers only the table reads and is released before each send; meet is copied first so
// the script's values stay consistent after the unlock.
void RendezvousServer::React(uint8_t type, const uint8_t* p, uint16_t len, sockaddr_in from) {
  std::unique_lock lock(state_mutex_);
  const MeetScript meet = meet_;
  char prefix[8];
  char did[64];
  uint32_t number = 0;
  switch (type) {
    case MSG_DEV_LGN:
    case MSG_DEV_LGN_CRC: {
      int8_t nat = 0;
      uint8_t version[3];
      sockaddr_in local{};
      if (PPPP_Proto_Read_DevLgn(p, len, prefix, &number, did, &nat, version, &local) != 0) return;
      // A device is recorded only when the scripted login result is 0, and a later login under the
      // same id replaces its address; the ack carries that result either way.
      if (meet.login_result == 0) devices_[did] = from;
      lock.unlock();
      PPPP_Proto_Send_DevLgnAck(skt_, &from, meet.login_result);
      return;
    }
    case MSG_P2P_REQ: {
      uint8_t variant = 0;
      sockaddr_in local{};
      // silent_p2p drops the request without any answer.
      if (meet.silent_p2p || PPPP_Proto_Read_P2PReq(p, len, prefix, &number, did, &variant, &local) != 0)
        return;
      const auto it = devices_.find(did);
      const bool online = it != devices_.end();
      sockaddr_in device = online ? it->second : sockaddr_in{};
      lock.unlock();
      // refuse_p2p answers with the scripted result even when the device is online, and sends no
      // punch messages.
      if (meet.refuse_p2p) {
        PPPP_Proto_Send_P2PReqAck(skt_, &from, meet.p2p_result);
        return;
      }
      // Otherwise the result is 0 for a device that has logged in and -2 for an unknown one; with
      // punch on, each side is also told the other's address.
      PPPP_Proto_Send_P2PReqAck(skt_, &from, online ? 0 : -2);
      if (online && meet.punch) {
        PPPP_Proto_Send_PunchTo(skt_, &from, &device);
        PPPP_Proto_Send_PunchTo(skt_, &device, &from);
      }
      return;
    }
    case MSG_LIST_REQ1: {
      if (PPPP_Proto_Read_ListReq1(p, len, prefix, &number, did) != 0) return;
      lock.unlock();
      // The whole relay list from the meet script is sent, with its count narrowed to one byte.
      PPPP_Proto_Send_ListReqAck(skt_, &from, static_cast<uint8_t>(meet.relays.size()), meet.relays.data());
      return;
    }
    case MSG_RLY_REQ: {
      sockaddr_in relay{};
      uint32_t magic = 0;
      if (PPPP_Proto_Read_RlyReq(p, len, prefix, &number, did, &relay, &magic) != 0) return;
      const auto it = devices_.find(did);
      const bool online = it != devices_.end();
      sockaddr_in device = online ? it->second : sockaddr_in{};
      lock.unlock();
      // The requester gets the result first; only for a known device are both the device and the
      // requester sent the relay address and the requester's magic word.
      PPPP_Proto_Send_RlyReqAck(skt_, &from, online ? 0 : -2);
      if (!online) return;
      PPPP_Proto_Send_RlyTo(skt_, &device, &relay, magic);
      PPPP_Proto_Send_RlyTo(skt_, &from, &relay, magic);
      return;
    }
    default:
      return;
  }
}

void RendezvousServer::AnswerHello(const sockaddr_in& from) {
  // Counted before the script is read, so silent hellos are counted too.
  hello_count_++;
  HelloScript script;
  {
    std::lock_guard lock(script_mutex_);
    script = script_;
  }
  if (script.silent) return;
  sockaddr_in reported = from;
  if (!script.reported_address.empty())
    inet_pton(AF_INET, script.reported_address.c_str(), &reported.sin_addr);
  // The reported port is the sender's port shifted by reported_port_delta, e.g. a hello from port
  // 40000 with delta 3 is reported as 40003; a set reported_address replaces the address as well.
  reported.sin_port = htons(static_cast<uint16_t>(ntohs(from.sin_port) + script.reported_port_delta));
  sockaddr_in to = from;
  // Answering from another address needs a throwaway socket bound there; if that bind fails, no
  // answer is sent at all.
  if (!script.answer_from_address.empty()) {
    const int s = BindUdp(script.answer_from_address, 0, nullptr);
    if (s >= 0) {
      PPPP_Proto_Send_HelloAck(s, &to, &reported);
      close(s);
    }
    return;
  }
  const int s = script.answer_from_other_port ? other_port_skt_ : skt_;
  PPPP_Proto_Send_HelloAck(s, &to, &reported);
}

ServerTrio::ServerTrio() {
  const char* ips[3] = {"127.0.0.2", "127.0.0.3", "127.0.0.4"};
  for (int i = 0; i < 3; ++i) servers_[i] = std::make_unique<RendezvousServer>(ips[i]);
}

// Server 0 takes a free port and the other two must bind that same port on their own addresses; if
// either of them fails, everything started is stopped and a new port is tried, up to 50 times. A
// failure of server 0 itself ends the attempts at once.
bool ServerTrio::Start() {
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (!servers_[0]->Start(0)) return false;
    port_ = servers_[0]->port();
    if (servers_[1]->Start(port_)) {
      if (servers_[2]->Start(port_)) return true;
      servers_[1]->Stop();
    }
    servers_[0]->Stop();
  }
  return false;
}

std::string ServerTrio::ServerString() const {
  // Lists the three addresses after p= and ends with a semicolon; the port is not part of the
  // string.
  return "p=" + servers_[0]->ip() + "," + servers_[1]->ip() + "," + servers_[2]->ip() + ";";
}

}  // namespace norvale::tools
