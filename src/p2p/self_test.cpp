// The connectivity self-test and the public-address probes. Every host it
// reaches is a setting (the rendezvous servers come from the caller's list).
#include "p2p/self_test.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <unistd.h>

#include "p2p/SE_API.h"
#include "p2p/debug_trace.h"
#include "p2p/library_state.h"
#include "p2p/net_utils.h"

namespace norvale::p2p {
namespace {

// Device id the self-test registers its server list under. It is also the id passed to SE_Connect
// and to both PPPP_NetworkDetect calls.
constexpr const char* kTestDid = "NORVALE-000000-TEST";
// Milliseconds the probe waits for the first reply bytes; if nothing arrives in that time, the
// answer stays empty.
constexpr uint32_t kAnswerWaitMs = 2001;
// Progress count of pppp_testStart: each finished step adds one, and pppp_testStop reads it and
// clears it in a single atomic exchange.
std::atomic<int> g_test_stage{0};

}  // namespace

int sockaddr_byname(const char* host, sockaddr_storage* out) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* list = nullptr;
  // The probe port is the lookup's service, so every returned address already carries it and the
  // caller can connect to it directly.
  const std::string service = std::to_string(GetNetSettings().public_probe_port);
  const int rc = getaddrinfo(host, service.c_str(), &hints, &list);
  if (rc != 0) {
    PPPP_SE_DebugTrace(kTraceProbe, "getaddrinfo: %s(err=%d)\n", gai_strerror(rc), rc);
    return -1;
  }
  int found = -1;
  // The loop ends at the first address a datagram socket connects to; such a connect sends
  // nothing, it only binds a destination.
  for (addrinfo* a = list; a != nullptr && found < 0; a = a->ai_next) {
    const int s = socket(a->ai_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) continue;
    if (connect(s, a->ai_addr, a->ai_addrlen) == 0) {
      std::memcpy(out, a->ai_addr, a->ai_addrlen);
      // The length goes back so the caller can pass it to connect; -1 remains when no address
      // connected.
      found = static_cast<int>(a->ai_addrlen);
    }
    close(s);
  }
  freeaddrinfo(list);
  return found;
}

// The public address text a probe page shows after the full-width colon's
// tail bytes, or empty.
std::string ParseProbeAnswer(const char* page, size_t size) {
  // The scan stops one byte short of the end so that page[i + 1] stays inside the data.
  for (size_t i = 0; i + 1 < size; ++i) {
    if (static_cast<uint8_t>(page[i]) != 0xBC || static_cast<uint8_t>(page[i + 1]) != 0x9A) continue;
    std::string out;
    for (size_t j = i + 2; j < size && out.size() < 40 && page[j] != '<' && page[j] != '/'; ++j)
      out += page[j];
    return out;
  }
  return {};
}

// One probe over the given family: the public address text, or empty.
std::string pppp_tcp_probe(int family) {
  // One copy of the settings supplies the probe host for both the lookup and the Host header.
  const NetSettings settings = GetNetSettings();
  const int skt = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (skt < 0) {
    PPPP_SE_DebugTrace(kTraceError, "probe socket failed: %s\n", std::strerror(errno));
    return {};
  }
  sockaddr_storage addr{};
  std::string answer;
  const int len = sockaddr_byname(settings.public_probe_host.c_str(), &addr);
  // The probe returns empty when the first connectable address is of the other family; no further
  // addresses are tried.
  if (len > 0 && addr.ss_family == family &&
      connect(skt, reinterpret_cast<sockaddr*>(&addr), static_cast<socklen_t>(len)) == 0) {
    const std::string request =
        "GET / HTTP/1.1\r\nHost: " + settings.public_probe_host +
        "\r\nConnection: keep-alive\r\n"
        "User-Agent: Mozilla/5.0 (Windows NT 6.1) AppleWebKit/537.36 (KHTML, like Gecko) "
        "Chrome/78.0.3904.108 Safari/537.36\r\n"
        "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,image/"
        "apng;q=0.8,application/signed-exchange;v=b3\r\n"
        "Accept-Encoding: gzip, deflate\r\n"
        "Accept-Language: zh-CN,zh;q=0.9,en;q=0.8\r\n\r\n";
    // A partial send counts as failure; MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
    if (send(skt, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
      pollfd p{skt, POLLIN, 0};
      char page[1024];
      // Only one recv is made, so only the bytes of the first arrival are examined.
      if (poll(&p, 1, kAnswerWaitMs) > 0) {
        const ssize_t n = recv(skt, page, sizeof(page), 0);
        // Only the first 512 of up to 1024 received bytes are searched for the marker.
        if (n > 0) answer = ParseProbeAnswer(page, std::min<size_t>(static_cast<size_t>(n), 512));
      }
    }
  }
  // The socket is closed on every path after it was created, whatever the connect or send did.
  close(skt);
  return answer;
}

// The result is only traced; the caller gets nothing back.
void pppp_tcp_ipv4() { PPPP_SE_DebugTrace(kTraceProbe, "wan_ip=%s\n", pppp_tcp_probe(AF_INET).c_str()); }

void pppp_tcp_ipv6() { PPPP_SE_DebugTrace(kTraceProbe, "wan_ip=%s\n", pppp_tcp_probe(AF_INET6).c_str()); }

}  // namespace norvale::p2p

using namespace norvale::p2p;

extern "C" {

// Runs its steps in fixed order and adds six to g_test_stage over a full run. Because only
// pppp_testStop resets the count, a second run without a stop returns 12.
int pppp_testStart(const char* server_list, const char* log_path) {
  const char* shown = server_list != nullptr ? server_list : "(null)";
  PPPP_SE_DebugTrace(kTraceProbe, "1 pppp_testStart, pServArea=%s \n", shown);
  PPPP_SE_DebugTrace(kTraceProbe, "2 pppp_testStart, pServArea=%s \n", shown);
  // With either argument null no step runs, and the current count is returned unchanged.
  if (server_list == nullptr || log_path == nullptr) return g_test_stage.load();
  SE_SetLogPath(log_path);
  SE_Initialize();
  const int registered = SE_SetServInfo(kTestDid, server_list, 0);
  ++g_test_stage;
  // The connect is started even when registration failed, but its handle is inspected and closed
  // only when registration returned 0.
  const int handle = SE_Connect(kTestDid, 0, 15, 7, nullptr);
  if (registered == 0) {
    st_SE_SessionInfo info{};
    SE_CheckSessionInfo(handle, &info);
  }
  ++g_test_stage;
  if (registered == 0) {
    // A half-second pause precedes the break and the close.
    mSecSleep(500);
    PPPP_Connect_Break();
    if (handle >= 0) SE_Close(handle);
  }
  st_PPPP_NetStatus net{};
  // Detection runs once with g_isIPV6 cleared and once with it set, both against the servers
  // registered for the test id. The flag is cleared again before returning.
  g_isIPV6 = 0;
  PPPP_NetworkDetect(&net, 0, kTestDid);
  mSecSleep(50);
  ++g_test_stage;
  g_isIPV6 = 1;
  PPPP_NetworkDetect(&net, 0, kTestDid);
  ++g_test_stage;
  // SE is de-initialised before the two TCP probes, which use their own sockets.
  SE_DeInitialize();
  pppp_tcp_ipv4();
  ++g_test_stage;
  pppp_tcp_ipv6();
  ++g_test_stage;
  g_isIPV6 = 0;
  return g_test_stage.load();
}

// Returns the count reached so far and resets it to 0 in the same atomic step.
int pppp_testStop(void) {
  SE_DeInitialize();
  return g_test_stage.exchange(0);
}

}  // extern "C"
