#pragma once
// TCPManager: JSON requests over one plain TCP connection for the process.
// connectToHost connects; sendData writes a request and queues one read,
// whose bytes are parsed as JSON on their own and handed to the response
// callback (none when they are not JSON). The socket runs on an asio worker
// thread of its own; every notification and callback runs on the main queue.
//
// Logs (system log): "didConnectToHost <host> port <port>", "Socket连接失败"
// then "disconnected" on a loss with an error, "Socket正常断开" then
// "disconnected" on a requested close, "didReadData read data",
// "message is: \n<text>", "didWriteDataWithTag", "timeout".
//
// Threads: Share() from any thread; the operations from the main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/main_queue.h"

namespace norvale::session {

class TCPManager {
 public:
  using Success = std::function<void()>;
  using Failed = std::function<void(std::error_code)>;
  using Response = std::function<void(std::optional<nlohmann::json>)>;

  // The process's client, created once, delivering on the shared main queue.
  static TCPManager& Share();

  explicit TCPManager(platform::MainQueue& mainQueue);
  ~TCPManager();
  TCPManager(const TCPManager&) = delete;
  TCPManager& operator=(const TCPManager&) = delete;

  // Replaces both callbacks; a connection already open is closed first.
  void connectToHost(const std::string& host, std::uint16_t port, Success success, Failed failed);
  // One write and one read; a write not done within timeout_s ends the
  // connection with a time-out error.
  void sendData(std::vector<std::uint8_t> data, double timeout_s, std::int64_t tag, Response response);
  // Closes the connection; always true.
  bool destroy();

 private:
  struct Socket;
  void connected(const std::string& host, std::uint16_t port);
  void disconnected(std::error_code error);
  void dataRead(std::vector<std::uint8_t> data);

  platform::MainQueue& mainQueue_;
  std::shared_ptr<Socket> socket_;
  // Main-queue state.
  Success connectSuccess_;
  Failed connectFailed_;
  Response response_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace norvale::session
