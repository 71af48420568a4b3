/*
 * Drives TCPManager against a real loopback socket served by ScriptedServer, which answers each
 * read on its single connection with the next scripted reply. The TcpClient fixture captures
 * system log lines under a mutex and pumps the main queue, because connect, reply and failure
 * callbacks are delivered through it. The tests cover JSON parsing of replies one per request, the
 * close and failure log lines, a second connectToHost replacing the earlier callbacks, and Share
 * giving every thread the same instance.
 */
#include "session/connection/tcp_manager.h"

#include <thread>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "foundation/system_log.h"

namespace norvale::session {
namespace {

using namespace std::chrono_literals;

// A loopback server that answers each request of one connection with the
// next scripted reply.
class ScriptedServer {
 public:
  explicit ScriptedServer(std::vector<std::string> replies) : replies_(std::move(replies)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The address is zeroed, so bind takes port 0 and the kernel picks a free loopback port, which
    // getsockname then reads back.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
    ::listen(fd_, 1);
    // Serves one connection only. Each read is taken as one whole request and answered with the
    // next reply. After the script ends, the thread blocks in read until the client closes, so the
    // server never drops the connection first.
    thread_ = std::thread([this] {
      const int c = ::accept(fd_, nullptr, nullptr);
      // accept fails when the destructor shuts the listening socket down before any client came,
      // and the thread then just ends.
      if (c < 0) return;
      char buf[4096];
      for (const auto& r : replies_) {
        const auto got = ::read(c, buf, sizeof buf);
        if (got <= 0) break;
        requests.emplace_back(buf, static_cast<std::size_t>(got));
        (void)::write(c, r.data(), r.size());
      }
      ::read(c, buf, sizeof buf);  // until the client closes
      ::close(c);
    });
  }
  // Shutting the listening socket down unblocks a pending accept, so join does not hang when no
  // client connected. With a client, join waits until that client closes.
  ~ScriptedServer() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  std::uint16_t port() const { return port_; }
  // Filled on the server thread. The tests read it only after the replies to those requests have
  // arrived.
  std::vector<std::string> requests;

 private:
  std::vector<std::string> replies_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

class TcpClient : public ::testing::Test {
 protected:
  void SetUp() override {
    setSystemLogSink([this](const std::string& line) {
      std::lock_guard l(m);
      logs.push_back(line);
    });
  }
  void TearDown() override { setSystemLogSink(nullptr); }
  template <class Pred>
  bool pump(Pred pred) {
    // Runs up to 500 steps of 10 ms, five seconds of queue time, and the final check reports
    // whether the predicate held.
    for (int i = 0; i < 500 && !pred(); ++i) queue.runFor(10ms);
    return pred();
  }
  std::vector<std::string> logged() {
    std::lock_guard l(m);
    return logs;
  }

  platform::MainQueue queue;
  std::mutex m;
  std::vector<std::string> logs;
};

TEST_F(TcpClient, RepliesArriveParsedOnePerRequest) {
  ScriptedServer server({R"({"ok":1})", "plain text"});
  TCPManager client(queue);
  int connected = 0;
  client.connectToHost(
      "127.0.0.1", server.port(), [&] { ++connected; }, [](std::error_code) { FAIL(); });
  ASSERT_TRUE(pump([&] { return connected == 1; }));

  std::vector<std::optional<nlohmann::json>> replies;
  // Each send waits for its reply before the next one goes out, so the server sees "hi" and
  // "again" as separate reads.
  client.sendData({'h', 'i'}, 5, 1,
                  [&](std::optional<nlohmann::json> j) { replies.push_back(std::move(j)); });
  ASSERT_TRUE(pump([&] { return replies.size() == 1; }));
  client.sendData({'a', 'g', 'a', 'i', 'n'}, 5, 2,
                  [&](std::optional<nlohmann::json> j) { replies.push_back(std::move(j)); });
  ASSERT_TRUE(pump([&] { return replies.size() == 2; }));
  ASSERT_TRUE(replies[0]);
  EXPECT_EQ((*replies[0])["ok"], 1);
  EXPECT_FALSE(replies[1]) << "text that is not JSON gives nothing";
  EXPECT_EQ(server.requests, (std::vector<std::string>{"hi", "again"}));

  // destroy reports true, and the close is logged through the queue: the normal-close line, then
  // "disconnected" as the last line.
  EXPECT_TRUE(client.destroy());
  ASSERT_TRUE(pump([&] {
    auto l = logged();
    return !l.empty() && l.back() == "disconnected";
  }));
  auto l = logged();
  EXPECT_EQ(l[l.size() - 2], "Socket正常断开");
  EXPECT_TRUE(client.destroy()) << "also when closed";
}

TEST_F(TcpClient, RefusedConnectionFailsOnceAndLaterCallbacksReplaceEarlierOnes) {
  std::uint16_t closedPort = 0;
  {
    // The server is destroyed at the end of this block, so nothing listens on its port and the
    // connect is refused.
    ScriptedServer gone({});
    closedPort = gone.port();
  }
  TCPManager client(queue);
  int firstFailed = 0, secondFailed = 0;
  client.connectToHost(
      "127.0.0.1", closedPort, [] {},
      [&](std::error_code e) {
        EXPECT_TRUE(e);
        ++firstFailed;
      });
  ASSERT_TRUE(pump([&] { return firstFailed >= 1; }));
  // Dials the same refused port with new callbacks. The first failure callback must not fire
  // again.
  client.connectToHost(
      "127.0.0.1", closedPort, [] {}, [&](std::error_code) { ++secondFailed; });
  ASSERT_TRUE(pump([&] { return secondFailed >= 1; }));
  // Extra queue time lets any late duplicate failure call show up before counting.
  queue.runFor(100ms);
  EXPECT_EQ(firstFailed, 1);
  EXPECT_EQ(secondFailed, 1);
  auto l = logged();
  ASSERT_GE(l.size(), 2u);
  // A refused connect logs the failure line followed by "disconnected".
  EXPECT_EQ(l[l.size() - 2], "Socket连接失败");
  EXPECT_EQ(l.back(), "disconnected");
}

TEST(TcpClientShare, OneInstanceForEveryThread) {
  TCPManager* seen[2] = {};
  // Two threads ask at the same time, and both must get the same address.
  std::thread a([&] { seen[0] = &TCPManager::Share(); });
  std::thread b([&] { seen[1] = &TCPManager::Share(); });
  a.join();
  b.join();
  EXPECT_EQ(seen[0], seen[1]);
}

}  // namespace
}  // namespace norvale::session
