// After start-up every seam the layers leave open is installed, and the
// configuration reached each library it is meant for.
#include "core/core.h"

#include <cstdlib>
#include <fstream>

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "../devices/pipeline_test_support.h"
#include "cloud/cloud_config.h"
#include "cloud/net_api.h"
#include "cloud/session_defaults.h"
#include "foundation/dlog.h"
#include "p2p/net_settings.h"
#include "platform/clock.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"
#include "support/temp_dir.h"

namespace norvale::core {
namespace {

TEST(CoreStart, InstallsEverySeamAndAppliesTheConfiguration) {
  norvale::test::TempHome home;
  const auto file = userSettingsFile();
  std::filesystem::create_directories(file.parent_path());
  // The settings file is written into the temporary home before Core::start so that start-up reads
  // it; every host in it is a test domain or loopback.
  std::ofstream(file) << R"({
    "CloudHosts": {"domain": "cloud.test"},
    "Connection": {"caFile": "/tmp/core-ca.pem", "connectTo": ["::127.0.0.1:"]},
    "BaseUrls": {"sdcPortal": "https://sdc-portal.cloud.test:9443/api"},
    "P2P": {"probeHostV4": "127.0.0.1", "probeHostV6": "::1", "serverPort": 7000, "lanSearchPort": 7001,
            "multicastGroup": "127.0.0.1", "interfaces": "loopback"},
    "Log": {"level": "warning"}})";

  Core& core = Core::start();
  const auto seams = core.seams();
  // Only a lower bound on the seam count is checked; each seam's name goes into the failure
  // message so an uninstalled one is named.
  EXPECT_GE(seams.size(), 8u);
  for (const auto& seam : seams) EXPECT_TRUE(seam.installed) << seam.name;
  EXPECT_FALSE(core.isRefreshingToken()) << "the token timer waits for a sign-in";
  // A second start hands back the same Core rather than building another.
  EXPECT_EQ(&Core::start(), &core);

  EXPECT_EQ(cloud::CloudConfig::current().domain, "cloud.test");
  EXPECT_EQ(cloud::NetAPI::shared().sdcPortalUrl(), "https://sdc-portal.cloud.test:9443/api");
  const auto session = cloud::defaultSessionConfig();
  EXPECT_EQ(session.caFile, "/tmp/core-ca.pem");
  EXPECT_EQ(session.connectTo, std::vector<std::string>{"::127.0.0.1:"});
  const auto net = p2p::GetNetSettings();
  EXPECT_EQ(net.probe_host_v4, "127.0.0.1");
  EXPECT_EQ(net.probe_host_v6, "::1");
  EXPECT_EQ(net.server_port, 7000);
  EXPECT_EQ(net.lan_search_port, 7001);
  EXPECT_EQ(net.multicast_group, "127.0.0.1");
  // interfaces is a callable and is checked before being called; the "loopback" setting yields
  // exactly one interface, the loopback address in network byte order.
  ASSERT_TRUE(net.interfaces);
  const auto interfaces = net.interfaces();
  ASSERT_EQ(interfaces.size(), 1u);
  EXPECT_EQ(interfaces.front().addr.s_addr, htonl(INADDR_LOOPBACK))
      << "no directed broadcast leaves the machine";
  EXPECT_EQ(DLogThreshold(), DLogLevel::kWarning);
}

// The token timer ticks on the main queue's clock: a refresh every 300 s
// once begun, none once stopped; a refresh the cloud refuses with 1011
// announces the sign-in elsewhere with the server's text.
TEST(CoreTokenTimer, RefreshesOnTheQueueClockAndAnnouncesASignInElsewhere) {
  norvale::test::TempHome home;
  auto& queue = platform::MainQueue::shared();
  auto clock = std::make_shared<platform::ManualClock>();
  // The manual clock replaces real time, so runFor advances it at once; the clock is reset to null
  // at the end so later tests get the queue's own again.
  queue.setClock(clock);
  Core& core = Core::start();
  devices::testing::ScriptedCloud cloud;
  cloud.on("v1/refresh-token", [](const auto&) {
    return devices::testing::ScriptedCloud::fail(1011, "Signed in on another computer");
  });
  std::vector<std::string> notices;
  auto watch = platform::NotificationCenter::defaultCenter().addObserver(
      kAccountLoginOtherDeviceNotificationName, std::nullopt,
      [&](const platform::Notification& note) { notices.push_back(note.object.value_or("")); });

  queue.runFor(std::chrono::seconds(600));
  EXPECT_TRUE(cloud.sentTo("v1/refresh-token").empty()) << "nobody is signed in yet";

  core.beginRefreshToken();
  EXPECT_TRUE(core.isRefreshingToken());
  // After 299 s nothing is queued; the 300th second queues exactly one refresh, which reaches the
  // scripted cloud only when pump runs.
  queue.runFor(std::chrono::seconds(299));
  EXPECT_EQ(cloud.queued(), 0u);
  queue.runFor(std::chrono::seconds(1));
  ASSERT_EQ(cloud.queued(), 1u);
  cloud.pump();
  // runUntilIdle lets the work posted by the failed reply run, so the notification is delivered
  // before notices is checked.
  queue.runUntilIdle();
  ASSERT_EQ(notices.size(), 1u);
  // rfind at position 0 only tests that the text starts with the server's message; more may follow
  // it.
  EXPECT_EQ(notices[0].rfind("Signed in on another computer", 0), 0u) << notices[0];
  queue.runFor(std::chrono::seconds(300));
  // The timer keeps running after the 1011 refusal: 300 s more sends a second refresh.
  EXPECT_EQ(cloud.sentTo("v1/refresh-token").size(), 2u);

  core.stopRefreshToken();
  // pump first delivers the reply still queued; then 900 s, three periods, must send nothing more.
  cloud.pump();
  queue.runFor(std::chrono::seconds(900));
  EXPECT_EQ(cloud.sentTo("v1/refresh-token").size(), 2u);
  EXPECT_FALSE(core.isRefreshingToken());
  queue.setClock(nullptr);
}

}  // namespace
}  // namespace norvale::core
