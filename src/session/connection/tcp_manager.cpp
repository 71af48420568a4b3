/*
 * Runs one TCP client connection on a private asio thread and hands its events back to the main
 * queue. TCPManager posts each operation to that thread, where Socket owns all socket state, and
 * Socket's three callbacks post connected, disconnected and dataRead to the main queue, where the
 * user's callbacks run. Each sendData queues one write and one wanted read. pump sends one write
 * at a time and reads only while no write is in flight. A generation counter, bumped on every
 * close, makes handlers left over from an earlier connection return without touching state.
 */
#include "session/connection/tcp_manager.h"

#include <deque>
#include <thread>

#include <asio.hpp>

#include "foundation/system_log.h"

namespace norvale::session {

// The asio side: one io_context on its own thread; socket state only on it.
struct TCPManager::Socket : std::enable_shared_from_this<Socket> {
  // One queued request: its bytes, and a write time-out in seconds, where zero or less arms no
  // timer.
  struct Write {
    std::vector<std::uint8_t> data;
    double timeout_s;
  };

  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
  asio::ip::tcp::socket socket{io};
  asio::ip::tcp::resolver resolver{io};
  asio::steady_timer writeTimer{io};
  std::deque<Write> writes;
  // Reads still owed: each send adds one, and each completed read takes one, however many bytes it
  // returned.
  int readsWanted = 0;
  bool writing = false;
  bool reading = false;
  bool open = false;
  std::uint64_t generation = 0;  // bumps on every close, so late handlers of a closed socket do nothing
  std::array<std::uint8_t, 65536> readBuffer{};
  std::thread thread;

  std::function<void(std::string, std::uint16_t)> onConnected;
  std::function<void(std::error_code)> onDisconnected;
  std::function<void(std::vector<std::uint8_t>)> onRead;

  void start() {
    thread = std::thread([this] { io.run(); });
  }
  void stop() {
    // Cancelling everything lets run() finish its handlers (which hold the
    // socket) and return once no work is left.
    work.reset();
    asio::post(io, [this] { closeSocket(); });
    if (thread.joinable()) thread.join();
  }

  void closeSocket() {
    // Bumped first, so every pending handler of the old socket, including those aborted by the
    // cancels below, sees a stale generation and returns.
    ++generation;
    std::error_code ignored;
    socket.close(ignored);
    resolver.cancel();
    writeTimer.cancel();
    writes.clear();
    readsWanted = 0;
    writing = reading = open = false;
  }

  void fail(std::error_code error) {
    // Read before closeSocket clears the flags; a failure with an error is always reported, one
    // without only if the socket was open or busy.
    const bool wasOpen = open || writing || reading;
    closeSocket();
    if (wasOpen || error) onDisconnected(error);
  }

  void connect(std::string host, std::uint16_t port) {
    // Reconnecting over an open connection reports a normal close first, so the main queue sees
    // that before the new attempt's result.
    if (open) {
      closeSocket();
      onDisconnected({});
    }
    // Closing again bumps the generation even when nothing was open, so a resolve or connect still
    // pending from an earlier call is ignored.
    closeSocket();
    const auto gen = generation;
    resolver.async_resolve(
        host, std::to_string(port),
        [this, self = shared_from_this(), gen, host, port](std::error_code ec,
                                                           asio::ip::tcp::resolver::results_type r) {
          if (gen != generation) return;
          if (ec) return fail(ec);
          asio::async_connect(
              socket, r, [this, self, gen, host, port](std::error_code e, const asio::ip::tcp::endpoint&) {
                if (gen != generation) return;
                if (e) return fail(e);
                open = true;
                onConnected(host, port);
                // Sends any writes queued by sendData before the connection opened.
                pump();
              });
        });
  }

  void send(Write w) {
    writes.push_back(std::move(w));
    ++readsWanted;
    pump();
  }

  void pump() {
    if (!open) return;
    if (!writing && !writes.empty()) {
      writing = true;
      // Moved into a shared_ptr that the completion handler holds, because asio::buffer only
      // points at the bytes.
      auto w = std::make_shared<Write>(std::move(writes.front()));
      writes.pop_front();
      const auto gen = generation;
      // A timeout_s of 2.5, for example, arms the timer for 2.5 s in steady_clock ticks; it ends
      // the connection only if the write is still in flight.
      if (w->timeout_s > 0) {
        writeTimer.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(w->timeout_s)));
        writeTimer.async_wait([this, self = shared_from_this(), gen](std::error_code e) {
          if (e || gen != generation || !writing) return;
          systemLog("timeout");
          fail(std::make_error_code(std::errc::timed_out));
        });
      }
      asio::async_write(socket, asio::buffer(w->data),
                        [this, self = shared_from_this(), w, gen](std::error_code e, std::size_t) {
                          if (gen != generation) return;
                          // The write is over either way, so its timer must not fire later and
                          // close the connection.
                          writeTimer.cancel();
                          writing = false;
                          if (e) return fail(e);
                          systemLog("didWriteDataWithTag");
                          pump();
                        });
    }
    // With two requests queued, the second write goes out before the first reply is read.
    if (!reading && readsWanted > 0 && !writing) {
      reading = true;
      const auto gen = generation;
      socket.async_read_some(
          asio::buffer(readBuffer), [this, self = shared_from_this(), gen](std::error_code e, std::size_t n) {
            if (gen != generation) return;
            reading = false;
            if (e) return fail(e);
            --readsWanted;
            onRead(std::vector<std::uint8_t>(readBuffer.begin(), readBuffer.begin() + static_cast<long>(n)));
            pump();
          });
    }
  }

  void disconnect() {
    const bool wasOpen = open;
    closeSocket();
    if (wasOpen) onDisconnected({});
  }
};

TCPManager& TCPManager::Share() {
  // Created with new and never deleted, so the shared client and its io thread last for the whole
  // process.
  static TCPManager* instance = new TCPManager(platform::MainQueue::shared());
  return *instance;
}

TCPManager::TCPManager(platform::MainQueue& mainQueue)
    : mainQueue_(mainQueue), socket_(std::make_shared<Socket>()) {
  // this is captured raw, so tasks reaching the main queue check the weak pointer to alive_ and do
  // nothing once the manager is destroyed.
  auto post = [this, alive = std::weak_ptr<int>(alive_)](std::function<void()> task) {
    mainQueue_.post([alive, task = std::move(task)] {
      if (alive.lock()) task();
    });
  };
  socket_->onConnected = [this, post](std::string host, std::uint16_t port) {
    post([this, host, port] { connected(host, port); });
  };
  socket_->onDisconnected = [this, post](std::error_code e) { post([this, e] { disconnected(e); }); };
  socket_->onRead = [this, post](std::vector<std::uint8_t> data) {
    post([this, data = std::move(data)]() mutable { dataRead(std::move(data)); });
  };
  socket_->start();
}

TCPManager::~TCPManager() {
  // Reset before stopping the io thread, so events already queued on the main queue are dropped.
  alive_.reset();
  socket_->stop();
}

void TCPManager::connectToHost(const std::string& host, std::uint16_t port, Success success, Failed failed) {
  // The posted task captures only the socket. The callbacks set after the post still come first,
  // because results come back through the main queue.
  asio::post(socket_->io, [s = socket_, host, port] { s->connect(host, port); });
  connectSuccess_ = std::move(success);
  connectFailed_ = std::move(failed);
}

void TCPManager::sendData(std::vector<std::uint8_t> data, double timeout_s, std::int64_t, Response response) {
  // One response callback serves all requests, so each call replaces it; the tag is not used.
  response_ = std::move(response);
  asio::post(socket_->io, [s = socket_, w = Socket::Write{std::move(data), timeout_s}]() mutable {
    s->send(std::move(w));
  });
}

bool TCPManager::destroy() {
  asio::post(socket_->io, [s = socket_] { s->disconnect(); });
  return true;
}

void TCPManager::connected(const std::string& host, std::uint16_t port) {
  systemLog("didConnectToHost " + host + " port " + std::to_string(port));
  if (connectSuccess_) connectSuccess_();
}

void TCPManager::disconnected(std::error_code error) {
  if (error) {
    // Only an error reaches the failure callback; a normal close is only logged.
    if (connectFailed_) connectFailed_(error);
    systemLog("Socket连接失败");
  } else {
    systemLog("Socket正常断开");
  }
  systemLog("disconnected");
}

void TCPManager::dataRead(std::vector<std::uint8_t> data) {
  systemLog("didReadData read data");
  const std::string text(data.begin(), data.end());
  systemLog("message is: \n" + text);
  if (!response_) return;
  // Parsed without exceptions; bytes that are not complete JSON on their own give none.
  auto json = nlohmann::json::parse(text, nullptr, false);
  response_(json.is_discarded() ? std::nullopt : std::optional<nlohmann::json>(std::move(json)));
}

}  // namespace norvale::session
