/*
 * Implements the scripted UDP relay. Run reads the greeting socket, answers hellos and, for each
 * port request, binds a fresh session socket, replies with a random magic word and the port, and
 * starts RunSession on its own thread. A session pairs the two sides through their announcements,
 * sends each side a ready message, then forwards every other datagram from one side to the other.
 * Run copies the script under mutex_ for each datagram, but a session reads idle_close_ms only
 * once when it starts; ready_drops_left_ is shared by all sessions.
 */
#include "relay/relay_server.h"

#include <array>
#include <cstring>
#include <random>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include "p2p/net_utils.h"
#include "p2p/pppp_proto.h"
#include "rendezvous/rendezvous_server.h"

namespace norvale::tools {
namespace {

// Receive timeout for each poll; it also bounds how long a loop takes to notice stop_.
constexpr uint32_t kWaitMs = 20;
// Interval between repeated ready messages to a side that has not yet sent relayed traffic.
constexpr uint32_t kReadyRepeatMs = 100;

}  // namespace

// Per-session state, owned through relay_sessions_ so that Stop can join its thread and close its
// socket; prefix, did and number are copied from the client's announcement and sent back in ready
// messages.
struct RelayServer::RelaySession {
  int skt = -1;
  uint16_t port = 0;
  uint32_t magic = 0;
  bool impaired = false;
  sockaddr_in client{};
  sockaddr_in device{};
  bool has_client = false;
  bool has_device = false;
  char prefix[8] = {};
  char did[64] = {};
  uint32_t number = 0;
  std::thread thread;
};

RelayServer::RelayServer(std::string bind_ip) : ip_(std::move(bind_ip)) {}

RelayServer::~RelayServer() { Stop(); }

// With port 0 the system picks a free port, and port_ records the port actually bound; stop_ is
// cleared before the thread starts, so the server can run again after a Stop.
bool RelayServer::Start(uint16_t port) {
  skt_ = BindUdp(ip_, port, &port_);
  if (skt_ < 0) return false;
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

// The greeting thread is joined first so it can no longer add sessions; the list is then swapped
// out under the lock and the sessions are joined outside it, because a session that has just
// started still takes mutex_ to read its idle limit. skt_ ends at -1 and the list ends empty, so
// the destructor's second Stop does nothing.
void RelayServer::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  std::vector<std::unique_ptr<RelaySession>> sessions;
  {
    std::lock_guard lock(mutex_);
    sessions.swap(relay_sessions_);
  }
  for (auto& r : sessions) {
    if (r->thread.joinable()) r->thread.join();
    if (r->impaired) p2p::ClearImpairment(r->skt);
    close(r->skt);
  }
  if (skt_ >= 0) close(skt_);
  skt_ = -1;
}

// Built from ip_ and port_, so it gives the bound port only after Start.
sockaddr_in RelayServer::address() const { return p2p::MakeAddr(ip_.c_str(), port_); }

void RelayServer::set_script(const RelayScript& script) {
  std::lock_guard lock(mutex_);
  script_ = script;
  // Resetting the counter here makes drop_ready count from this call, across all sessions.
  ready_drops_left_ = script.drop_ready;
}

void RelayServer::Run() {
  std::array<uint8_t, PPPP_MAX_PACKET_SIZE> payload{};
  std::mt19937 random(std::random_device{}());
  while (!stop_) {
    sockaddr_in from{};
    uint8_t type = 0;
    uint16_t len = 0;
    // Any nonzero result skips this round; the short wait brings the loop back to the stop_ check
    // regularly.
    if (PPPP_Proto_Recv_ALL(skt_, &from, kWaitMs, &type, &len, payload.data(), payload.size()) != 0) continue;
    // The script is copied under the lock so that a concurrent set_script never changes the values
    // read below halfway through.
    RelayScript script;
    {
      std::lock_guard lock(mutex_);
      script = script_;
    }
    // Only hello and port requests with an empty payload are answered; every other datagram is
    // ignored.
    if (type == MSG_RLY_HELLO && len == 0 && !script.silent_hello) {
      PPPP_Proto_Send_RlyHelloAck(skt_, &from);
    } else if (type == MSG_RLY_PORT && len == 0 && !script.refuse_port) {
      auto r = std::make_unique<RelaySession>();
      r->skt = BindUdp(ip_, 0, &r->port);
      if (r->skt >= 0) p2p::TuneSocketBuffers(r->skt);
      // A failed bind drops the request without any reply, so the requester never gets a port ack.
      if (r->skt < 0) continue;
      // Sessions are told apart by this random word, which each side must repeat in its
      // announcement.
      r->magic = static_cast<uint32_t>(random());
      if (script.impairment) {
        p2p::SetImpairment(r->skt, *script.impairment);
        r->impaired = true;
      }
      // The ack goes out before the session is stored and its thread started; the socket is
      // already bound, so an early announcement waits in its receive buffer.
      PPPP_Proto_Send_RlyPortAck(skt_, &from, r->magic, r->port);
      // raw stays valid while the unique_ptr sits in relay_sessions_, which only Stop empties, and
      // only after it has joined this thread.
      RelaySession* raw = r.get();
      {
        std::lock_guard lock(mutex_);
        relay_sessions_.push_back(std::move(r));
      }
      sessions_++;
      raw->thread = std::thread([this, raw] { RunSession(raw); });
    }
  }
}

void RelayServer::SendReady(RelaySession& r, sockaddr_in* to) {
  // fetch_sub returns the value before the decrement: with drop_ready 2 the first two calls see 2
  // and 1 and send nothing, later calls see 0 or less and send, and the counter keeps going
  // further negative.
  if (ready_drops_left_.fetch_sub(1) > 0) return;
  PPPP_Proto_Send_RlyRdy1(r.skt, to, r.prefix, r.number, r.did, 1);
}

void RelayServer::RunSession(RelaySession* session) {
  RelaySession& r = *session;
  std::array<uint8_t, PPPP_RECV_BUFFER_SIZE> datagram{};
  std::array<uint8_t, PPPP_MAX_PACKET_SIZE> payload{};
  uint32_t idle_close_ms;
  {
    std::lock_guard lock(mutex_);
    idle_close_ms = script_.idle_close_ms;
  }
  // last_heard drives the idle close and last_resend paces the ready repeats; heard_client and
  // heard_device turn true once a side sends relayed traffic, which stops the repeats to that
  // side.
  uint32_t last_heard = p2p::getTickCount();
  uint32_t last_resend = last_heard;
  bool heard_client = false;
  bool heard_device = false;
  while (!stop_) {
    // A side that has sent nothing but announcements may have lost its ready
    // message: repeat it until the side speaks.
    if (r.has_client && r.has_device && p2p::getTickCount() - last_resend >= kReadyRepeatMs) {
      last_resend = p2p::getTickCount();
      if (!heard_client) SendReady(r, &r.client);
      if (!heard_device) SendReady(r, &r.device);
    }
    sockaddr_in from{};
    const int n = p2p::over_time_receive(r.skt, datagram.data(), datagram.size(), &from, kWaitMs);
    // A negative result is a receive error and ends the session like the idle limit does, so the
    // close messages below are still sent.
    if (n < 0) break;
    if (n == 0) {
      // Unsigned subtraction keeps the elapsed time correct even when the tick counter wraps.
      if (p2p::getTickCount() - last_heard > idle_close_ms) break;
      continue;
    }
    last_heard = p2p::getTickCount();
    // Relayed traffic is forwarded unparsed; only what the type byte calls an
    // announcement is validated and read.
    uint16_t len = 0;
    // n >= 4 makes sure the bytes inspected here exist before the type at byte 1 is read; a
    // datagram that fails the full check falls through and is treated as traffic to forward.
    if (n >= 4 && datagram[1] == MSG_RLY_PKT &&
        PPPP_Proto_Check_Datagram(datagram.data(), n, nullptr, &len, payload.data(), payload.size()) == 0) {
      char prefix[8], did[64];
      uint32_t number = 0, magic = 0;
      int8_t role = 0;
      uint8_t algo = 0;
      // An unreadable announcement, or one carrying another session's magic word, is ignored and
      // changes nothing about the pairing.
      if (PPPP_Proto_Read_RlyPkt(payload.data(), len, prefix, &number, did, &role, &magic, &algo) != 0 ||
          magic != r.magic) {
        continue;
      }
      const bool was_paired = r.has_client && r.has_device;
      // Role 0 is the client, whose identity fields are kept for the ready messages; any other
      // role is the device. An announcement from a new address replaces that side's old address.
      if (role == 0) {
        r.client = from;
        r.has_client = true;
        std::memcpy(r.prefix, prefix, sizeof(r.prefix));
        std::memcpy(r.did, did, sizeof(r.did));
        r.number = number;
      } else {
        r.device = from;
        r.has_device = true;
      }
      if (!(r.has_client && r.has_device)) continue;
      // A pairing is counted once, on the announcement that completes it.
      if (!was_paired) {
        paired_++;
        SendReady(r, &r.client);
        SendReady(r, &r.device);
      } else {
        // A repeated announcement: its side may have missed the ready message.
        SendReady(r, &from);
      }
      continue;
    }
    // Until both sides are known, nothing is forwarded.
    if (!(r.has_client && r.has_device)) continue;
    // Here a result of 0 from AddrIsTheSame is treated as a match.
    const bool from_client = p2p::AddrIsTheSame(&from, &r.client) == 0;
    if (from_client) {
      heard_client = true;
    } else if (p2p::AddrIsTheSame(&from, &r.device) == 0) {
      heard_device = true;
    } else {
      continue;  // only the two sides are relayed
    }
    sockaddr_in to = from_client ? r.device : r.client;
    // The datagram is sent on exactly as it was received, header included.
    p2p::SendMessage(datagram.data(), static_cast<size_t>(n), r.skt, &to);
    forwarded_++;
  }
  // Whatever ended the loop (stop, idle limit or receive error), each side that announced itself
  // gets a close message.
  if (r.has_client) PPPP_Proto_Send_Close(r.skt, &r.client);
  if (r.has_device) PPPP_Proto_Send_Close(r.skt, &r.device);
  closed_++;
}

}  // namespace norvale::tools
