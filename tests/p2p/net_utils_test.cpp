// Socket and address utilities: resolution forms, per-socket family, poll on
// high descriptors, directed broadcast from the interface table, the probe.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>
#include <net/if.h>
#include <sys/resource.h>

#include "p2p/library_state.h"
#include "p2p/pppp_proto.h"
#include "wire_support.h"

namespace norvale::p2p::test {
namespace {

// Restores the process-wide settings and mode after each test.
class NetUtils : public ::testing::Test {
 protected:
  // The settings and g_isIPV6 are process-wide, so each test saves them here and TearDown restores
  // them.
  void SetUp() override {
    saved_ = GetNetSettings();
    saved_mode_ = g_isIPV6.load();
  }
  void TearDown() override {
    SetNetSettings(saved_);
    g_isIPV6 = saved_mode_;
  }
  NetSettings saved_;
  int saved_mode_ = -1;
};

TEST_F(NetUtils, NameResolutionFormsPerFamily) {
  NetSettings s = GetNetSettings();
  s.resolve_host = [](const std::string& name, in_addr* out) {
    if (name != "rendezvous.test") return false;
    return inet_pton(AF_INET, "10.1.2.3", out) == 1;
  };
  SetNetSettings(s);

  sockaddr_storage st{};
  socklen_t len = 0;
  ASSERT_EQ(get_sockaddr_byname(AF_INET6, "10.1.2.3", &st, &len), 0);
  char text[64];
  EXPECT_STREQ(pppp_inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&st)->sin6_addr, text, sizeof(text)),
               "64:ff9b::a01:203");
  EXPECT_EQ(len, sizeof(sockaddr_in6));
  // Names go through the resolve_host setting, and an unknown name gives -1.
  ASSERT_EQ(get_sockaddr_byname(AF_INET, "rendezvous.test", &st, &len), 0);
  EXPECT_EQ(AddrText(*reinterpret_cast<sockaddr_in*>(&st)), "10.1.2.3");
  EXPECT_EQ(get_sockaddr_byname(AF_INET, "nowhere.test", &st, &len), -1);

  // Even in IPv6 mode, get_ipv4addr_byname returns the plain IPv4 address.
  g_isIPV6 = 1;
  in_addr v4{};
  ASSERT_EQ(get_ipv4addr_byname("rendezvous.test", &v4), 0);
  char dotted[16];
  EXPECT_STREQ(inet_ntop(AF_INET, &v4, dotted, sizeof(dotted)), "10.1.2.3");

  // The port 60722 is set beforehand to show that resolving writes only the address.
  sockaddr_in resolved = MakeAddr("0.0.0.0", 60722);
  EXPECT_EQ(PPPP___ResolveHostName("nowhere.test", &resolved), ERROR_PPPP_FAIL_TO_RESOLVE_NAME);
  EXPECT_EQ(PPPP___ResolveHostName("rendezvous.test", &resolved), 0);
  EXPECT_EQ(AddrText(resolved), "10.1.2.3");
  EXPECT_EQ(ntohs(resolved.sin_port), 60722);  // port untouched
}

TEST_F(NetUtils, BindRefusesPortZero) {
  const int s = socket_setup();
  ASSERT_GE(s, 0);
  sockaddr_in bound = MakeAddr("1.2.3.4", 9);
  // Port 0 is refused with -1, and the passed address is left as it was.
  EXPECT_EQ(socket_bind(s, 0, &bound), -1);
  EXPECT_EQ(AddrText(bound), "1.2.3.4");
  close(s);
}

TEST_F(NetUtils, SocketKeepsItsFamilyWhenTheModeChanges) {
  LoopbackPair pair;
  const Bytes hello = H("F1 00 00 00");
  g_isIPV6 = 1;
  const int v6 = socket_setup();
  ASSERT_GE(v6, 0);
  EXPECT_EQ(socket_family(v6), AF_INET6);
  // A socket's family is fixed when it is created. Sending then follows the socket, not the
  // current g_isIPV6, so both sends below reach the IPv4 pair.
  g_isIPV6 = 0;  // the mode flips while the socket lives
  EXPECT_EQ(SendMessage(hello.data(), hello.size(), v6, pair.to()), 4);
  EXPECT_TRUE(pair.Next().has_value());
  const int v4 = socket_setup();
  g_isIPV6 = 1;
  EXPECT_EQ(SendMessage(hello.data(), hello.size(), v4, pair.to()), 4);
  EXPECT_TRUE(pair.Next().has_value());
  close(v6);
  close(v4);
}

TEST_F(NetUtils, ReceiveWorksOnDescriptorsAbove1024) {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  // Raises the soft descriptor limit to 1600 when the hard limit allows; otherwise the test is
  // skipped.
  if (limit.rlim_cur < 1600) {
    limit.rlim_cur = std::min<rlim_t>(1600, limit.rlim_max);
    setrlimit(RLIMIT_NOFILE, &limit);
    getrlimit(RLIMIT_NOFILE, &limit);
  }
  if (limit.rlim_cur < 1600) GTEST_SKIP() << "cannot open descriptors above 1024 here";
  LoopbackPair pair;
  // 1500 lies beyond select's 1024-descriptor set, so the receive must work for descriptors that
  // high.
  const int high = dup2(pair.rx(), 1500);
  ASSERT_EQ(high, 1500);
  const Bytes hello = H("F1 00 00 00");
  SendMessage(hello.data(), hello.size(), pair.tx(), pair.to());
  uint8_t buf[16];
  sockaddr_in from{};
  int chosen = -1;
  // Up to three sockets are watched, with -1 for an unused slot; chosen reports which one held the
  // datagram.
  EXPECT_EQ(over_time_receive_skts(-1, high, -1, &chosen, buf, sizeof(buf), &from, 1000), 4);
  EXPECT_EQ(chosen, high);
  // A time-out of 0 with nothing waiting returns 0 at once.
  EXPECT_EQ(over_time_receive(high, buf, sizeof(buf), &from, 0), 0);
  close(high);
}

TEST_F(NetUtils, BroadcastUsesEachInterfaceBroadcastAddressAndFlag) {
  uint16_t port = 0;
  const int bcast = BoundUdp("127.0.0.5", &port);
  sockaddr_in a6 = MakeAddr("127.0.0.6", port);
  sockaddr_in a7 = MakeAddr("127.0.0.255", port);
  const int no_flag = socket(AF_INET, SOCK_DGRAM, 0);
  const int slash24 = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_EQ(bind(no_flag, reinterpret_cast<sockaddr*>(&a6), sizeof(a6)), 0);
  ASSERT_EQ(bind(slash24, reinterpret_cast<sockaddr*>(&a7), sizeof(a7)), 0);

  NetSettings s = GetNetSettings();
  s.interfaces = [] {
    auto itf = [](const char* name, const char* addr, const char* bc, unsigned flags) {
      NetInterface i;
      i.name = name;
      inet_pton(AF_INET, addr, &i.addr);
      inet_pton(AF_INET, bc, &i.broadcast);
      i.flags = flags;
      return i;
    };
    return std::vector<NetInterface>{
        itf("lo", "127.0.0.1", "0.0.0.0", IFF_UP | IFF_LOOPBACK),
        itf("wide", "127.0.0.9", "127.0.0.5", IFF_UP | IFF_BROADCAST),     // not a /24 network
        itf("wide:1", "127.0.0.12", "127.0.0.5", IFF_UP | IFF_BROADCAST),  // an alias: second address
        itf("p2p", "127.0.0.10", "127.0.0.6", IFF_UP),                     // no broadcast flag
        itf("down", "127.0.0.11", "127.0.0.5", IFF_BROADCAST),             // not up
    };
  };
  SetNetSettings(s);
  // The table: one slot per interface that is up, its first address only.
  ASSERT_EQ(GetIP(), 3);
  const char* names[] = {"lo", "wide", "p2p"};
  const char* dotted[] = {"127.0.0.1", "127.0.0.9", "127.0.0.10"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(gMYIfNames[i], names[i]);
    EXPECT_STREQ(gMYIPNames[i], dotted[i]);
    EXPECT_EQ(gMYIPAddrs[i].s_addr, MakeAddr(dotted[i], 0).sin_addr.s_addr);
  }
  // A null name ends the table.
  EXPECT_EQ(gMYIfNames[3], nullptr);
  // FreeIP empties the slots it filled: names become null and addresses 0.
  FreeIP();
  EXPECT_EQ(gMYIfNames[0], nullptr);
  EXPECT_EQ(gMYIPNames[0], nullptr);
  EXPECT_EQ(gMYIPAddrs[0].s_addr, 0u);

  const int tx = socket_setup();
  const int on = 1;
  setsockopt(tx, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
  PPPP_Proto_Send_LanSerch(tx, port);
  uint8_t buf[16];
  sockaddr_in from{};
  EXPECT_EQ(over_time_receive(bcast, buf, sizeof(buf), &from, 1000), 4);
  EXPECT_EQ(Hex(Bytes(buf, buf + 4)), Hex(H("F1 30 00 00")));
  EXPECT_EQ(over_time_receive(bcast, buf, sizeof(buf), &from, 50), 0);  // once, not twice
  EXPECT_EQ(over_time_receive(no_flag, buf, sizeof(buf), &from, 0), 0);
  EXPECT_EQ(over_time_receive(slash24, buf, sizeof(buf), &from, 0), 0);

  // A LAN connect goes straight to the named address, whatever that interface's flags.
  PPPP_Proto_Send_LanConnect(tx, port, "127.0.0.6");
  EXPECT_EQ(over_time_receive(no_flag, buf, sizeof(buf), &from, 1000), 4);
  close(tx);
  close(bcast);
  close(no_flag);
  close(slash24);
}

// Every connect broadcasts from its own thread; the table they share is
// filled and freed once per broadcast.
TEST_F(NetUtils, ConcurrentBroadcastsShareTheInterfaceTable) {
  uint16_t port = 0;
  const int rx = BoundUdp("127.0.0.5", &port);
  NetSettings s = GetNetSettings();
  s.interfaces = [] {
    NetInterface i;
    i.name = "wide";
    inet_pton(AF_INET, "127.0.0.9", &i.addr);
    inet_pton(AF_INET, "127.0.0.5", &i.broadcast);
    i.flags = IFF_UP | IFF_BROADCAST;
    return std::vector<NetInterface>{i};
  };
  SetNetSettings(s);
  constexpr int kThreads = 4;
  constexpr int kEach = 300;
  std::atomic<int> sent{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      const int tx = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      const Bytes hello = H("F1 30 00 00");
      // The threads add up each call's return value, so 1200 requires every call to count 1 with
      // this one-interface table.
      for (int i = 0; i < kEach; ++i) sent += BroadcastMessage(hello.data(), hello.size(), tx, port);
      close(tx);
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(sent.load(), kThreads * kEach);
  EXPECT_EQ(gMYIfNames[0], nullptr) << "each broadcast frees the table";
  close(rx);
}

// In IPv6 mode a destination outside the local network takes the form the
// network's resolver gives it (here ::1 stands in for a NAT64 address); one
// without such a form, or on the local network, goes as IPv4.
TEST_F(NetUtils, Ipv6ModeSendsThroughTheResolversNat64Form) {
  uint16_t port = 0;
  const int rx6 = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in6 any6{};
  any6.sin6_family = AF_INET6;
  any6.sin6_addr = in6addr_loopback;
  ASSERT_EQ(bind(rx6, reinterpret_cast<sockaddr*>(&any6), sizeof(any6)), 0);
  socklen_t len = sizeof(any6);
  getsockname(rx6, reinterpret_cast<sockaddr*>(&any6), &len);
  port = ntohs(any6.sin6_port);
  // rx4 is the local-network target: loopback on IPv4, with its address read back below.
  const int rx4 = BoundUdp("127.0.0.1", nullptr);
  sockaddr_in rx4_addr{};
  len = sizeof(rx4_addr);
  getsockname(rx4, reinterpret_cast<sockaddr*>(&rx4_addr), &len);

  std::vector<std::string> asked;
  NetSettings s = GetNetSettings();
  s.synthesize_ipv6 = [&asked](const std::string& dotted, in6_addr* out) {
    asked.push_back(dotted);
    if (dotted != "203.0.113.7") return false;
    *out = in6addr_loopback;
    return true;
  };
  SetNetSettings(s);

  sockaddr_in6 out{};
  sockaddr_in public_dest = MakeAddr("203.0.113.7", port);
  // The synthesised address is written with AF_INET6 and the original port.
  sockaddr_ip4to6(&public_dest, &out);
  EXPECT_EQ(out.sin6_family, AF_INET6);
  EXPECT_EQ(ntohs(out.sin6_port), port);
  EXPECT_EQ(std::memcmp(&out.sin6_addr, &in6addr_loopback, sizeof(in6_addr)), 0);
  sockaddr_in6 untouched{};
  sockaddr_in no_form = MakeAddr("198.51.100.1", port);
  sockaddr_ip4to6(&no_form, &untouched);
  EXPECT_EQ(untouched.sin6_family, 0) << "written only when the resolver has a form";

  g_isIPV6 = 1;
  const int tx = socket_setup();
  ASSERT_EQ(socket_family(tx), AF_INET6);
  const Bytes hello = H("F1 00 00 00");
  // In IPv6 mode a v6 socket sends to a public IPv4 destination through its synthesised address,
  // so the datagram arrives on rx6.
  EXPECT_EQ(SendMessage(hello.data(), hello.size(), tx, &public_dest), 4);
  uint8_t buf[16];
  sockaddr_in from{};
  EXPECT_EQ(over_time_receive(rx6, buf, sizeof(buf), &from, 1000), 4) << "sent to the synthesised address";
  // Loopback is on the local network: the resolver is not asked, IPv4 it is.
  asked.clear();
  // A loopback destination goes as IPv4 without asking the resolver, so asked stays empty.
  EXPECT_EQ(SendMessage(hello.data(), hello.size(), tx, &rx4_addr), 4);
  EXPECT_EQ(over_time_receive(rx4, buf, sizeof(buf), &from, 1000), 4);
  EXPECT_TRUE(asked.empty());
  close(tx);
  close(rx4);
  close(rx6);
}

TEST_F(NetUtils, TextToSocketAddressInEachFamily) {
  NetSettings s = GetNetSettings();
  s.resolve_host = [](const std::string& name, in_addr* out) {
    return name == "rendezvous.test" && inet_pton(AF_INET, "10.1.2.3", out) == 1;
  };
  SetNetSettings(s);
  sockaddr_storage st{};
  // Dotted text, resolvable names and IPv6 text all fill the storage with the matching family and
  // return 0.
  ASSERT_EQ(pppp_inet_pton(AF_INET, "192.168.1.20", &st), 0);
  EXPECT_EQ(st.ss_family, AF_INET);
  EXPECT_EQ(AddrText(*reinterpret_cast<sockaddr_in*>(&st)), "192.168.1.20");
  ASSERT_EQ(pppp_inet_pton(AF_INET, "rendezvous.test", &st), 0);
  EXPECT_EQ(AddrText(*reinterpret_cast<sockaddr_in*>(&st)), "10.1.2.3");
  ASSERT_EQ(pppp_inet_pton(AF_INET6, "2001:db8::7", &st), 0);
  EXPECT_EQ(st.ss_family, AF_INET6);
  char text[64];
  EXPECT_STREQ(pppp_inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&st)->sin6_addr, text, sizeof(text)),
               "2001:db8::7");
  // An unresolved name, an unsupported family such as AF_UNIX, or null text gives -1.
  EXPECT_EQ(pppp_inet_pton(AF_INET, "nowhere.test", &st), -1);
  EXPECT_EQ(pppp_inet_pton(AF_UNIX, "127.0.0.1", &st), -1);
  EXPECT_EQ(pppp_inet_pton(AF_INET, nullptr, &st), -1);
}

TEST_F(NetUtils, FamilyProbeSendsOneByteToTheConfiguredDestination) {
  uint16_t port = 0;
  const int rx = BoundUdp("127.0.0.1", &port);
  NetSettings s = GetNetSettings();
  s.probe_host_v4 = "127.0.0.1";
  s.probe_port = port;
  SetNetSettings(s);
  // -1 is also the result when the host has no IPv4 address besides loopback, so the test is
  // skipped then.
  const int result = detect_IPV6_4(4);
  if (result == -1) GTEST_SKIP() << "no configured IPv4 address besides loopback";
  ASSERT_EQ(result, 1);
  uint8_t buf[8];
  sockaddr_in from{};
  ASSERT_EQ(over_time_receive(rx, buf, sizeof(buf), &from, 1000), 1);
  // The probe is one byte, 'H', sent to probe_host_v4 at probe_port.
  EXPECT_EQ(buf[0], 'H');
  s.probe_host_v4 = "probe.invalid";  // never looked up: the probe takes addresses only
  SetNetSettings(s);
  // A name that is not an address text makes the probe fail with -1 without any lookup.
  EXPECT_EQ(detect_IPV6_4(4), -1);
  close(rx);
}

TEST_F(NetUtils, LocalAddressTowardADestination) {
  sockaddr_in dest = MakeAddr("127.0.0.3", 9);
  char text[64];
  EXPECT_STREQ(get_ipstr_from_sockaddr(reinterpret_cast<sockaddr*>(&dest), text, sizeof(text)), "127.0.0.1");
  sockaddr unknown{};
  unknown.sa_family = AF_UNIX;
  EXPECT_EQ(get_ipstr_from_sockaddr(&unknown, text, sizeof(text)), nullptr);
  // An unknown family returns null and writes a marker holding the family number, 1 for AF_UNIX.
  EXPECT_STREQ(text, "unknown.(fa=1)");
}

}  // namespace
}  // namespace norvale::p2p::test
