/*
 * Builds the HTTP settings for the shared cloud clients from the cloud configuration, the
 * certificate directory, the strict switch and two environment variables, unless a test has
 * installed a replacement, which is then returned as a copy.
 */
#include "cloud/session_defaults.h"

#include <cstdlib>
#include <mutex>
#include <sstream>

#include "cloud/cloud_config.h"
#include "cloud/cloud_environment.h"

namespace norvale::cloud {

namespace {
std::mutex overrideMutex;
std::optional<HttpSessionConfig> overridden;
}  // namespace

HttpSessionConfig defaultSessionConfig() {
  {
    std::lock_guard lock(overrideMutex);
    // The lock is released before the default is built, so it guards only the read of the
    // replacement.
    if (overridden) return *overridden;
  }
  HttpSessionConfig config;
  const bool strict = cloudEnvironment()->boolValue(kCertificateCheckKey);
  const CloudConfig& cloud = CloudConfig::current();
  config.trust = RizavidarServerTrustPolicyManager::forCloud(
      cloud.domain, resourcesDirectory() / "certificates", strict, cloud.pinnedKeys);
  if (const char* ca = std::getenv("NORVALE_CA_FILE"); ca && *ca) config.caFile = ca;
  if (const char* to = std::getenv("NORVALE_CONNECT_TO"); to && *to) {
    std::stringstream list(to);
    std::string entry;
    // Empty items are skipped, so "a,,b," yields two entries.
    while (std::getline(list, entry, ','))
      if (!entry.empty()) config.connectTo.push_back(entry);
  }
  return config;
}

void overrideDefaultSessionConfig(std::optional<HttpSessionConfig> config) {
  std::lock_guard lock(overrideMutex);
  overridden = std::move(config);
}

}  // namespace norvale::cloud
