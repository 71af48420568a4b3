// The configuration layers: the user's settings file over the shipped one,
// the environment over both, and values that do not read leaving the layer
// below in place.
#include "core/core_settings.h"

#include <cstdlib>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace norvale::core {
namespace {

// One layering scenario; check receives the loaded settings and makes its assertions on them.
struct LayerCase {
  const char* name;
  const char* userFile;  // JSON text, or null for no file
  std::vector<std::pair<const char*, const char*>> environment;
  std::function<void(const CoreSettings&)> check;
};

// gtest prints a parameter through PrintTo; printing only the name keeps failure messages
// readable, since the std::function member has no useful printed form.
void PrintTo(const LayerCase& c, std::ostream* os) { *os << c.name; }

class CoreSettingsLayers : public ::testing::TestWithParam<LayerCase> {
 protected:
  // Unsets each variable this case set, so its overrides do not leak into the next case; the
  // variables are cleared, not restored to any earlier value.
  void TearDown() override {
    for (const auto& [name, value] : GetParam().environment) unsetenv(name);
  }
  // Gives each case its own home folder, so userSettingsFile points into a fresh directory.
  norvale::test::TempHome home_;
};

TEST_P(CoreSettingsLayers, Load) {
  const auto& c = GetParam();
  const auto file = userSettingsFile();
  if (c.userFile) {
    // The config folder does not exist in a fresh home, so it is created before writing.
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream is flushed and closed at the end of this statement, before
    // loadCoreSettings reads the file.
    std::ofstream(file) << c.userFile;
  }
  for (const auto& [name, value] : c.environment) setenv(name, value, 1);
  // A resources folder without a settings file: the built-in defaults below.
  c.check(loadCoreSettings(home_.path() / "no-resources", file));
}

// Shared user file that fills every section. lanSearchPort is written as text and serverPort as a
// number, and interfaces "loopback" selects loopback-only interfaces.
const char kFile[] = R"({
  "CloudHosts": {"domain": "cloud.test", "hosts": {"uac": "uac.cloud.test:9443"},
                 "pinnedKeys": ["sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="]},
  "Connection": {"caFile": "/tmp/ca.pem", "connectTo": ["::127.0.0.1:", "a:1:127.0.0.1:2"]},
  "BaseUrls": {"sdcPortal": "https://sdc-portal.cloud.test:9443/api", "cap": "https://cap.cloud.test/c"},
  "P2P": {"probeHostV4": "127.0.0.1", "probeHostV6": "::1", "serverPort": 7000, "lanSearchPort": "7001",
          "multicastGroup": "127.0.0.1", "interfaces": "loopback"},
  "Log": {"level": "debug"}
})";

INSTANTIATE_TEST_SUITE_P(
    Layers, CoreSettingsLayers,
    ::testing::Values(
        LayerCase{"BuiltInWithoutFileOrEnvironment",
                  nullptr,
                  {},
                  [](const CoreSettings& s) {
                    // With no file and no environment, only the built-in cloud config is filled;
                    // every optional value stays unset and every list stays empty.
                    EXPECT_EQ(s.cloud.domain, cloud::CloudConfig::builtIn().domain);
                    EXPECT_FALSE(s.caFile);
                    EXPECT_TRUE(s.connectTo.empty());
                    EXPECT_TRUE(s.baseUrls.empty());
                    EXPECT_FALSE(s.serverPort);
                    EXPECT_FALSE(s.logLevel);
                  }},
        LayerCase{"UserFile",
                  kFile,
                  {},
                  [](const CoreSettings& s) {
                    EXPECT_EQ(s.cloud.domain, "cloud.test");
                    EXPECT_EQ(s.cloud.host(cloud::CloudHost::uac), "uac.cloud.test:9443");
                    EXPECT_EQ(s.cloud.pinnedKeys.size(), 1u);
                    EXPECT_EQ(s.caFile, "/tmp/ca.pem");
                    EXPECT_EQ(s.connectTo, (std::vector<std::string>{"::127.0.0.1:", "a:1:127.0.0.1:2"}));
                    EXPECT_EQ(s.baseUrls.at(BaseUrl::sdcPortal), "https://sdc-portal.cloud.test:9443/api");
                    EXPECT_EQ(s.baseUrls.at(BaseUrl::cap), "https://cap.cloud.test/c");
                    EXPECT_EQ(s.probeHostV4, "127.0.0.1");
                    EXPECT_EQ(s.probeHostV6, "::1");
                    EXPECT_EQ(s.serverPort, 7000);
                    EXPECT_EQ(s.lanSearchPort, 7001) << "a port may be written as text";
                    EXPECT_EQ(s.multicastGroup, "127.0.0.1");
                    EXPECT_EQ(s.loopbackInterfacesOnly, true);
                    EXPECT_EQ(s.logLevel, DLogLevel::kDebug);
                  }},
        LayerCase{"EnvironmentOverFile",
                  kFile,
                  {{"NORVALE_CLOUD_DOMAIN", "other.test"},
                   {"NORVALE_PINNED_KEYS", "sha256//x,sha256//y"},
                   {"NORVALE_CONNECT_TO", "::127.0.0.2:"},
                   {"NORVALE_SDC_PORTAL_URL", "https://sdc-portal.other.test/p"},
                   {"NORVALE_P2P_SERVER_PORT", "7100"},
                   {"NORVALE_P2P_INTERFACES", "system"},
                   {"NORVALE_LOG_LEVEL", "warning"}},
                  [](const CoreSettings& s) {
                    EXPECT_EQ(s.cloud.domain, "other.test");
                    EXPECT_EQ(s.cloud.pinnedKeys, (std::vector<std::string>{"sha256//x", "sha256//y"}));
                    EXPECT_EQ(s.connectTo, std::vector<std::string>{"::127.0.0.2:"});
                    EXPECT_EQ(s.baseUrls.at(BaseUrl::sdcPortal), "https://sdc-portal.other.test/p");
                    EXPECT_EQ(s.baseUrls.at(BaseUrl::cap), "https://cap.cloud.test/c")
                        << "untouched by the environment";
                    EXPECT_EQ(s.serverPort, 7100);
                    // The environment's "system" replaces the file's "loopback".
                    EXPECT_EQ(s.loopbackInterfacesOnly, false);
                    // Keys that have no environment variable in this case keep their file values.
                    EXPECT_EQ(s.lanSearchPort, 7001);
                    EXPECT_EQ(s.logLevel, DLogLevel::kWarning);
                  }},
        LayerCase{
            "UnreadableValuesKeepTheLayerBelow",
            R"({"P2P": {"serverPort": 70000, "lanSearchPort": 7001, "probeHostV4": true},
                      "Log": {"level": "error"}, "Connection": {"connectTo": ["ok", 3]}})",
            {{"NORVALE_P2P_LAN_PORT", "0"}, {"NORVALE_LOG_LEVEL", "loud"}, {"NORVALE_P2P_PROBE_V6", ""}},
            [](const CoreSettings& s) {
              // 70000 is outside the 16-bit port range, so the file value is dropped, and because
              // there is no built-in port the result stays unset.
              EXPECT_FALSE(s.serverPort) << "no such port";
              // The environment's "0" is rejected as a port, so the file's 7001 stands.
              EXPECT_EQ(s.lanSearchPort, 7001);
              EXPECT_FALSE(s.probeHostV4) << "a Boolean is no host";
              EXPECT_FALSE(s.probeHostV6) << "an empty variable is no override";
              // "loud" is not a log level, so the file's "error" stays.
              EXPECT_EQ(s.logLevel, DLogLevel::kError);
              EXPECT_TRUE(s.connectTo.empty()) << "a list with a number in it";
            }},
        LayerCase{"FileThatIsNoJson",
                  "{not json",
                  {{"NORVALE_CA_FILE", "/ca.pem"}},
                  [](const CoreSettings& s) {
                    // A file that does not parse is ignored as a whole, while the environment
                    // still applies on top of the built-in values.
                    EXPECT_EQ(s.cloud.domain, cloud::CloudConfig::builtIn().domain);
                    EXPECT_EQ(s.caFile, "/ca.pem");
                  }}),
    [](const auto& test) { return std::string(test.param.name); });

// userSettingsFile reads the environment on each call: XDG_CONFIG_HOME is used when set, otherwise
// the .config folder under the home path, and removing the variable switches back.
TEST(UserSettingsFile, XdgConfigHomeElseHome) {
  norvale::test::TempHome home;
  EXPECT_EQ(userSettingsFile(), home.path() / ".config" / "norvale" / "settings.json");
  setenv("XDG_CONFIG_HOME", "/elsewhere", 1);
  EXPECT_EQ(userSettingsFile(), std::filesystem::path("/elsewhere/norvale/settings.json"));
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(userSettingsFile(), home.path() / ".config" / "norvale" / "settings.json");
}

}  // namespace
}  // namespace norvale::core
