// After start-up every seam the layers leave open is installed, and the
// configuration reached each library it is meant for.
#include "core/core.h"

#include <cstdlib>
#include <fstream>

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "cloud/cloud_config.h"
#include "cloud/net_api.h"
#include "cloud/session_defaults.h"
#include "foundation/dlog.h"
#include "p2p/net_settings.h"
#include "support/temp_dir.h"

namespace norvale::core {
namespace {

TEST(CoreStart, InstallsEverySeamAndAppliesTheConfiguration) {
  norvale::test::TempHome home;
  const auto file = userSettingsFile();
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << R"({
    "CloudHosts": {"domain": "cloud.test"},
    "Connection": {"caFile": "/tmp/core-ca.pem", "connectTo": ["::127.0.0.1:"]},
    "BaseUrls": {"sdcPortal": "https://sdc-portal.cloud.test:9443/api"},
    "P2P": {"probeHostV4": "127.0.0.1", "probeHostV6": "::1", "serverPort": 7000, "lanSearchPort": 7001,
            "multicastGroup": "127.0.0.1", "interfaces": "loopback"},
    "Log": {"level": "warning"}})";

  Core& core = Core::start();
  const auto seams = core.seams();
  EXPECT_GE(seams.size(), 8u);
  for (const auto& seam : seams) EXPECT_TRUE(seam.installed) << seam.name;
  EXPECT_FALSE(core.isRefreshingToken()) << "the token timer waits for a sign-in";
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
  ASSERT_TRUE(net.interfaces);
  const auto interfaces = net.interfaces();
  ASSERT_EQ(interfaces.size(), 1u);
  EXPECT_EQ(interfaces.front().addr.s_addr, htonl(INADDR_LOOPBACK))
      << "no directed broadcast leaves the machine";
  EXPECT_EQ(DLogThreshold(), DLogLevel::kWarning);
}

}  // namespace
}  // namespace norvale::core
