// Directed broadcast on real interfaces, inside a network namespace of the
// test's own: two veth ends on a /16 network must get the /16 broadcast
// address, never a /24 guess.
#include <cstdlib>

#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/wait.h>

#include "p2p/net_utils.h"
#include "p2p/pppp_proto.h"
#include "wire_support.h"

namespace norvale::p2p::test {
namespace {

constexpr int kSkip = 77;

// Runs in the child, inside the new namespace: 0 when every broadcast went to
// 10.9.255.255, 1 when none arrived, 2 when one went elsewhere.
int BroadcastInNamespace() {
  if (unshare(CLONE_NEWNET) != 0) return kSkip;
  const char* setup =
      "ip link add nv0 type veth peer name nv1 && ip addr add 10.9.0.1/16 brd + dev nv0 && "
      "ip addr add 10.9.0.2/16 brd + dev nv1 && ip link set nv0 up && ip link set nv1 up";
  if (std::system(setup) != 0) return kSkip;
  uint16_t port = 0;
  const int rx = BoundUdp("0.0.0.0", &port);
  const int on = 1;
  setsockopt(rx, IPPROTO_IP, IP_PKTINFO, &on, sizeof(on));
  const int tx = socket_setup();
  setsockopt(tx, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
  const Bytes search = H("F1 30 00 00");
  if (BroadcastMessage(search.data(), search.size(), tx, port) != 2) return 1;
  int received = 0;
  for (;;) {
    pollfd p{rx, POLLIN, 0};
    if (poll(&p, 1, 500) <= 0) break;
    uint8_t buf[16];
    char control[256];
    iovec iov{buf, sizeof(buf)};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof(control);
    if (recvmsg(rx, &msg, 0) <= 0) break;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
      if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_PKTINFO) continue;
      const auto* info = reinterpret_cast<const in_pktinfo*>(CMSG_DATA(c));
      char dest[16];
      inet_ntop(AF_INET, &info->ipi_addr, dest, sizeof(dest));
      if (std::string(dest) != "10.9.255.255") return 2;
    }
    ++received;
  }
  return received > 0 ? 0 : 1;
}

TEST(BroadcastNamespace, EachInterfaceGetsItsOwnBroadcastAddress) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) _exit(BroadcastInNamespace());
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kSkip) GTEST_SKIP() << "cannot create a network namespace with veth links here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no broadcast arrived, 2: one went to another address";
}

}  // namespace
}  // namespace norvale::p2p::test
