#pragma once
// A rendezvous server on UDP for tests: answers MSG_HELLO with MSG_HELLO_ACK
// carrying the sender's address as seen; logs devices in (MSG_DEV_LGN[_CRC]);
// answers a client's MSG_P2P_REQ and sends MSG_PUNCH_TO to both peers; lists
// its relays (MSG_LIST_REQ1); acknowledges MSG_RLY_REQ and sends MSG_RLY_TO to
// both peers. A script can make it misbehave the ways network detection must
// tell apart (silence, another public address or port, an answer from another
// port or another address) and refuse logins and meetings.
//
// Threads: Start() runs one receive thread; Stop() (or the destructor) joins
// it. The script and counters may be read and changed from any thread.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>

namespace norvale::tools {

// A UDP socket bound to ip:port (0 picks a port), its port in *bound_port
// when given; -1 when it cannot be bound. Shared by the test servers.
int BindUdp(const std::string& ip, uint16_t port, uint16_t* bound_port);

// How the server answers a MSG_HELLO.
struct HelloScript {
  bool silent = false;                  // no answer at all
  int reported_port_delta = 0;          // added to the sender's port in the answer
  std::string reported_address;         // replaces the sender's address when not empty
  bool answer_from_other_port = false;  // answer from a second socket on another port
  std::string answer_from_address;      // answer from a socket bound to this address (not a server)
};

// How the server answers devices and clients.
struct MeetScript {
  int8_t login_result = 0;  // answer to a device login; non-zero keeps the device out
  bool refuse_p2p = false;  // answer every MSG_P2P_REQ with p2p_result
  int8_t p2p_result = -1;
  bool silent_p2p = false;          // no answer to MSG_P2P_REQ at all
  bool punch = true;                // send MSG_PUNCH_TO to both peers on a meeting
  std::vector<sockaddr_in> relays;  // the list MSG_LIST_REQ_ACK carries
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
  void set_meet_script(const MeetScript& script);
  // Datagrams of a message type received so far.
  int count(uint8_t type) const;
  // Public address a device id logged in from; false when not logged in.
  bool DeviceAddress(const std::string& did, sockaddr_in* out) const;

 private:
  void Run();
  void AnswerHello(const sockaddr_in& from);
  void React(uint8_t type, const uint8_t* p, uint16_t len, sockaddr_in from);

  std::string ip_;
  uint16_t port_ = 0;
  int skt_ = -1;
  int other_port_skt_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<int> hello_count_{0};
  std::mutex script_mutex_;
  HelloScript script_;
  MeetScript meet_;
  mutable std::mutex state_mutex_;
  std::map<std::string, sockaddr_in> devices_;
  std::map<uint8_t, int> counts_;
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
