// The self-test against three rendezvous servers and a fake probe page on
// loopback.
#include "p2p/self_test.h"

#include <gtest/gtest.h>
#include <poll.h>

#include "meeting_support.h"
#include "p2p/SE_API.h"
#include "p2p/debug_trace.h"

namespace norvale::p2p::test {
namespace {

// Answers each TCP connection with one page.
class ProbePage {
 public:
  // The listener binds port 0 so the kernel picks a free port; getsockname then reads it back into
  // port_.
  explicit ProbePage(std::string page) : page_(std::move(page)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = MakeAddr("127.0.0.1", 0);
    bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    listen(listener_, 4);
    socklen_t len = sizeof(a);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] {
      // poll waits at most 20 ms, so stop_ is rechecked often enough for the destructor's join to
      // return promptly.
      while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        const int c = accept(listener_, nullptr, nullptr);
        if (c < 0) continue;
        char request[2048];
        // One recv per connection. Whatever the client sent first is kept for requests(), and the
        // page is sent whatever the request was.
        const ssize_t n = recv(c, request, sizeof(request), 0);
        if (n > 0) requests_.append(request, static_cast<size_t>(n));
        // MSG_NOSIGNAL: a client that has already hung up yields an error instead of SIGPIPE.
        send(c, page_.data(), page_.size(), MSG_NOSIGNAL);
        close(c);
      }
    });
  }
  ~ProbePage() {
    // stop_ is set before the join; otherwise the accept loop would never end.
    stop_ = true;
    thread_.join();
    close(listener_);
  }
  uint16_t port() const { return port_; }
  std::string requests() const { return requests_; }

 private:
  std::string page_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::string requests_;
  std::thread thread_;
};

TEST(ProbeAnswer, TakesTheTextAfterTheMarker) {
  struct Case {
    std::string page;
    std::string address;
  } const cases[] = {
      {"<p>IP\xef\xbc\x9a"
       "203.0.113.7</p>",
       "203.0.113.7"},
      {"\xbc\x9a"
       "2001:db8::1/",
       "2001:db8::1"},
      {"no marker here", ""},
      {"\xbc\x9a" + std::string(50, '9'), std::string(40, '9')},
  };
  // The answer is the text after the marker up to '<' or '/'. The second case shows its last two
  // bytes are enough. The fourth case caps the answer at 40 characters.
  for (const Case& c : cases) EXPECT_EQ(ParseProbeAnswer(c.page.data(), c.page.size()), c.address);
}

class SelfTest : public LoopbackLibrary {
 protected:
  void SetUp() override {
    LoopbackLibrary::SetUp();
    ASSERT_TRUE(trio_.Start());
    Configure([&](NetSettings& s) {
      s.server_port = trio_.port();
      // A 1 ms tick sleep lets the self-test's stages run through quickly.
      s.tick_sleep = [](uint32_t) { mSecSleep(1); };
      s.public_probe_host = "127.0.0.1";
      // page_ is a member built before SetUp runs, so its port is already known here.
      s.public_probe_port = page_.port();
    });
  }
  void TearDown() override {
    LoopbackLibrary::TearDown();
    // g_isIPV6 is reset to -1 so later tests do not inherit what this one left there.
    g_isIPV6 = -1;
  }
  tools::ServerTrio trio_;
  ProbePage page_{
      "HTTP/1.1 200 OK\r\n\r\n<p>IP\xef\xbc\x9a"
      "203.0.113.7</p>"};
};

TEST_F(SelfTest, RunsEveryStageAndStopReportsThem) {
  // Its lines go to the library's trace, which the default build leaves out.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(pppp_testStart("127.0.0.2,127.0.0.3,127.0.0.4", "/tmp"), 6);
  const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  // Output is only checked when the trace is compiled out; otherwise the trace lines are expected
  // in it.
  if (!kTraceCompiledIn) {
    EXPECT_EQ(out, "");
  }
  EXPECT_EQ(trio_.server(0).count(MSG_P2P_REQ), 5) << "the test connect ran its course";
  EXPECT_EQ(pppp_testStop(), 6);
  // The second stop finds nothing running and returns 0.
  EXPECT_EQ(pppp_testStop(), 0);
  EXPECT_EQ(SE_testStart(nullptr, "/tmp"), 0);
  EXPECT_EQ(SE_testStop(), 0);
}

TEST_F(SelfTest, ProbeAsksThePageAndReadsTheAddress) {
  sockaddr_storage addr{};
  // The probe host resolves to an IPv4 address, and the returned length is that of sockaddr_in.
  // The port is the configured probe port.
  EXPECT_EQ(sockaddr_byname("127.0.0.1", &addr), static_cast<int>(sizeof(sockaddr_in)));
  EXPECT_EQ(addr.ss_family, AF_INET);
  EXPECT_EQ(ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port), page_.port());
  pppp_tcp_ipv4();
  EXPECT_NE(page_.requests().find("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n"),
            std::string::npos);
  EXPECT_EQ(pppp_tcp_probe(AF_INET), "203.0.113.7");
  EXPECT_EQ(pppp_tcp_probe(AF_INET6), "") << "the probe host has no IPv6 address";
}

}  // namespace
}  // namespace norvale::p2p::test
