#pragma once
// A relay server on UDP for tests: greets clients (MSG_RLY_HELLO →
// MSG_RLY_HELLO_ACK), opens one relay session per MSG_RLY_PORT on its own
// port with a random MagicWord (MSG_RLY_PORT_ACK), pairs the client and the
// device that announce that word (MSG_RLY_PKT, role 0 the client), sends
// both MSG_RLY_RDY and then forwards every datagram between them unchanged.
// A script makes it stay silent, refuse sessions, lose its ready messages,
// and impair the relayed traffic (drops, delays, reordering).
//
// Threads: Start() runs one thread for the greeting socket and one per relay
// session; Stop() (or the destructor) ends and joins them all.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>

#include "p2p/impairment.h"

namespace norvale::tools {

struct RelayScript {
  bool silent_hello = false;                  // no MSG_RLY_HELLO_ACK
  bool refuse_port = false;                   // no relay session on MSG_RLY_PORT
  int drop_ready = 0;                         // the first this many MSG_RLY_RDY sends are lost
  std::optional<p2p::Impairment> impairment;  // on each relay session's socket
  uint32_t idle_close_ms = 5000;              // a silent session ends with MSG_CLOSE to both
};

class RelayServer {
 public:
  explicit RelayServer(std::string bind_ip);
  ~RelayServer();
  RelayServer(const RelayServer&) = delete;
  RelayServer& operator=(const RelayServer&) = delete;

  bool Start(uint16_t port = 0);
  void Stop();

  sockaddr_in address() const;
  void set_script(const RelayScript& script);
  int sessions() const { return sessions_.load(); }
  int paired() const { return paired_.load(); }
  int forwarded() const { return forwarded_.load(); }
  int closed() const { return closed_.load(); }

 private:
  struct RelaySession;
  void Run();
  void RunSession(RelaySession* session);
  void SendReady(RelaySession& r, sockaddr_in* to);

  std::string ip_;
  uint16_t port_ = 0;
  int skt_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<int> sessions_{0};
  std::atomic<int> paired_{0};
  std::atomic<int> forwarded_{0};
  std::atomic<int> closed_{0};
  std::atomic<int> ready_drops_left_{0};
  mutable std::mutex mutex_;
  RelayScript script_;
  std::vector<std::unique_ptr<RelaySession>> relay_sessions_;
  std::thread thread_;
};

}  // namespace norvale::tools
