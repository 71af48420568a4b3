/*
 * Tests CloudConfig: how host names come from a domain unless a host is named explicitly, how
 * apply merges a JSON object while skipping values of the wrong kind or empty ones, and how load
 * layers the built-in values, a settings file in a directory, an override file named by an
 * environment variable and a domain environment variable. ScopedEnv changes one environment
 * variable for a test's scope and puts the old state back when it is destroyed.
 */
#include "cloud/cloud_config.h"

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace norvale::cloud {
namespace {

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
 public:
  // The old value is saved before setenv overwrites it (the final 1 allows the overwrite), so the
  // destructor can restore it.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  // A variable that existed before gets its old value back, and one that did not is removed, so
  // later tests see the environment unchanged.
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  // Empty when the variable was unset before construction.
  std::optional<std::string> old_;
};

// Hosts without an explicit entry are "<prefix>.<domain>", e.g. sdcChina with domain "cloud.test"
// gives "sdc-cn.cloud.test"; origin adds the https scheme.
TEST(CloudConfigTest, HostsLieUnderTheDomainUnlessNamed) {
  CloudConfig c = CloudConfig::builtIn();
  c.domain = "cloud.test";
  EXPECT_EQ(c.host(CloudHost::sdcGlobal), "sdc.cloud.test");
  EXPECT_EQ(c.host(CloudHost::sdcChina), "sdc-cn.cloud.test");
  EXPECT_EQ(c.origin(CloudHost::uacPortal), "https://uac-portal.cloud.test");
  // Mixed input: uac is a nonempty string and is taken, faq (a number) and docs (empty) are
  // skipped, pinnedKeys keeps only the nonempty strings, and a numeric mobileAppStoreId leaves the
  // built-in value.
  c.apply(
      Json::parse(R"({"hosts":{"uac":"127.0.0.1:9443","faq":7,"docs":""},"pinnedKeys":["sha256//AAA=",3,""],
                          "mobileAppStoreId":12})"));
  EXPECT_EQ(c.host(CloudHost::uac), "127.0.0.1:9443");
  EXPECT_EQ(c.host(CloudHost::faq), "faq.cloud.test");    // wrong kind ignored
  EXPECT_EQ(c.host(CloudHost::docs), "docs.cloud.test");  // empty ignored
  EXPECT_EQ(c.pinnedKeys, std::vector<std::string>{"sha256//AAA="});
  EXPECT_EQ(c.mobileAppStoreId, CloudConfig::builtIn().mobileAppStoreId);
  c.apply(Json::parse("[1,2]"));  // not an object: nothing changes
  // The explicit host set by the earlier apply survives the rejected array.
  EXPECT_EQ(c.host(CloudHost::uac), "127.0.0.1:9443");
}

TEST(CloudConfigTest, LayersApplyInOrder) {
  test::TempDir dir;
  // The settings file nests the configuration under "CloudHosts", while the override file below is
  // the bare object.
  std::ofstream(dir.path() / "settings.json")
      << R"({"CloudHosts":{"domain":"settings.test","hosts":{"faq":"faq.settings.test"}}})";
  // uac is not named in the settings file, so it derives from the settings domain.
  EXPECT_EQ(CloudConfig::load(dir.path()).host(CloudHost::uac), "uac.settings.test");

  std::ofstream(dir.path() / "override.json") << R"({"hosts":{"sdcPortal":"127.0.0.1:4443"}})";
  ScopedEnv file("NORVALE_CLOUD_CONFIG", (dir.path() / "override.json").string());
  ScopedEnv domain("NORVALE_CLOUD_DOMAIN", "localhost.test");
  // The domain variable replaces the settings file's domain, but hosts named by either file keep
  // their explicit values.
  const auto c = CloudConfig::load(dir.path());
  EXPECT_EQ(c.domain, "localhost.test");
  EXPECT_EQ(c.host(CloudHost::uac), "uac.localhost.test");    // moved by the domain
  EXPECT_EQ(c.host(CloudHost::faq), "faq.settings.test");     // named by the settings file
  EXPECT_EQ(c.host(CloudHost::sdcPortal), "127.0.0.1:4443");  // named by the override file
}

TEST(CloudConfigTest, UnreadableFilesLeaveTheBuiltInDefaults) {
  test::TempDir dir;
  // A malformed settings file and a missing override file are both tolerated; load falls back to
  // the built-in domain and no explicit hosts.
  std::ofstream(dir.path() / "settings.json") << "{ not json";
  ScopedEnv file("NORVALE_CLOUD_CONFIG", (dir.path() / "missing.json").string());
  const auto c = CloudConfig::load(dir.path());
  EXPECT_EQ(c.domain, CloudConfig::builtIn().domain);
  EXPECT_TRUE(c.explicitHosts.empty());
}

TEST(CloudConfigTest, ShippedSettingsFileParsesAndRegistersTheCertificateSwitch) {
  // Reads the settings file shipped in the source tree's resources directory; at() throws if an
  // entry lacks the key.
  const auto settings = readJsonFile(settingsFile(std::filesystem::path(NORVALE_SOURCE_DIR) / "resources"));
  ASSERT_TRUE(settings.has_value());
  bool found = false;
  for (const auto& entry : settings->at("PreferenceSpecifiers"))
    if (entry.value("Key", "") == "sd_certificate_enabled") found = entry.at("DefaultValue").is_boolean();
  EXPECT_TRUE(found);
  const auto c = CloudConfig::load(std::filesystem::path(NORVALE_SOURCE_DIR) / "resources");
  EXPECT_FALSE(c.domain.empty());
}

}  // namespace
}  // namespace norvale::cloud
