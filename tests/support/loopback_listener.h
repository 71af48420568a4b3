#pragma once
// A TCP socket listening on 127.0.0.1 on a port the kernel picks, closed on
// destruction: a peer for tests that reads raw requests, or one that takes
// connections and never answers.
namespace norvale::test {

class LoopbackListener {
 public:
  explicit LoopbackListener(int backlog = 4);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  // False when the socket could not be set up (fd() is then -1).
  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace norvale::test
