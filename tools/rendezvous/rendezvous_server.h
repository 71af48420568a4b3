#pragma once
// A minimal rendezvous server on UDP for tests: answers MSG_HELLO with
// MSG_HELLO_ACK carrying the sender's address as seen. A script can make it
// misbehave the ways network detection must tell apart (silence, another
// public address or port, an answer from another port or another address).
//
// Threads: Start() runs one receive thread; Stop() (or the destructor) joins
// it. The script and counters may be read and changed from any thread.
#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace norvale::tools {

// How the server answers a MSG_HELLO.
struct HelloScript {
  bool silent = false;               // no answer at all
  int reported_port_delta = 0;       // added to the sender's port in the answer
  std::string reported_address;      // replaces the sender's address when not empty
  bool answer_from_other_port = false;  // answer from a second socket on another port
  std::string answer_from_address;   // answer from a socket bound to this address (not a server)
};

class RendezvousServer {
 public:
  // bind_ip: a loopback address.
  explicit RendezvousServer(std::string bind_ip);
  ~RendezvousServer();
  RendezvousServer(const RendezvousServer&) = delete;
  RendezvousServer& operator=(const RendezvousServer&) = delete;

  // Binds ip:port (0 picks an ephemeral port) and starts the receive
  // thread. False when the address and port cannot be bound.
  bool Start(uint16_t port = 0);
  void Stop();

  uint16_t port() const { return port_; }
  const std::string& ip() const { return ip_; }
  void set_hello_script(const HelloScript& script);
  int hello_count() const { return hello_count_.load(); }

 private:
  void Run();
  void AnswerHello(const sockaddr_in& from);

  std::string ip_;
  uint16_t port_ = 0;
  int skt_ = -1;
  int other_port_skt_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<int> hello_count_{0};
  std::mutex script_mutex_;
  HelloScript script_;
  std::thread thread_;
};

// Three servers on 127.0.0.2, 127.0.0.3 and 127.0.0.4 sharing one ephemeral
// port, as the rendezvous servers of a device all listen on one port.
class ServerTrio {
 public:
  ServerTrio();
  // False when no common port could be bound.
  bool Start();
  RendezvousServer& server(int i) { return *servers_[i]; }
  uint16_t port() const { return port_; }
  // "p=127.0.0.2,127.0.0.3,127.0.0.4;"
  std::string ServerString() const;

 private:
  std::unique_ptr<RendezvousServer> servers_[3];
  uint16_t port_ = 0;
};

}  // namespace norvale::tools
