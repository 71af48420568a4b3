// A client finds a listening device by broadcast LAN search on the veth links
// of a network namespace of the test's own.
#include <cstdlib>
#include <future>

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>

#include "p2p/PPPP_API.h"
#include "p2p/library_state.h"
#include "p2p/net_utils.h"

namespace norvale::p2p::test {
namespace {

constexpr int kSkip = 77;

// In the child, inside the namespace: 0 when client and device met in P2P
// mode, 1 when the connect failed, 2 when the listen failed.
int MeetByBroadcast() {
  if (unshare(CLONE_NEWNET) != 0) return kSkip;
  const char* setup =
      "ip link set lo up && ip link add nv0 type veth peer name nv1 && ip addr add 10.9.0.1/16 brd + dev nv0 "
      "&& "
      "ip addr add 10.9.0.2/16 brd + dev nv1 && ip link set nv0 up && ip link set nv1 up";
  if (std::system(setup) != 0) return kSkip;
  NetSettings s = GetNetSettings();
  s.probe_host_v4 = "127.0.0.1";
  s.probe_host_v6 = "::1";
  s.multicast_group = "127.0.0.1";
  s.interfaces = nullptr;  // the namespace's own table
  SetNetSettings(s);
  const char* did = "ABC-123456-DEFGH";
  if (PPPP_Initialize("1") != 0 || PPPP_SetServInfo(did, "p=127.0.0.2,127.0.0.3,127.0.0.4;") != 0) return 1;
  auto device = std::async(std::launch::async, [did] { return PPPP_Listen(did, 5 | E_FLAG_FAST, 0, 0, ""); });
  mSecSleep(200);
  const int client = PPPP_Connect(did, 0, 15, E_FLAG_FAST | E_FLAG_LAN, nullptr);
  const int listened = device.get();
  if (client < 0) return 1;
  if (listened < 0) return 2;
  st_PPPP_SessionInfo info{};
  PPPP_Check(client, &info);
  PPPP_DeInitialize();
  return info.bMode == 0 ? 0 : 1;
}

TEST(LanSearchNamespace, ClientFindsDeviceByBroadcast) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) _exit(MeetByBroadcast());
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kSkip) GTEST_SKIP() << "cannot create a network namespace with veth links here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the connect failed, 2: the listen failed";
}

}  // namespace
}  // namespace norvale::p2p::test
