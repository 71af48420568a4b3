#pragma once
// Where the cloud is: the cloud domain, the host of every service, the store
// ids of the mobile apps, the object-storage domains and the pinned keys.
//
// Layers, each replacing what the one before gave:
// 1. built-in defaults (builtIn());
// 2. the "CloudHosts" object of the settings file (resources/settings.json),
//    then that of the user's settings file when one is given;
// 3. the "CloudHosts" object of the JSON file named by NORVALE_CLOUD_CONFIG;
// 4. NORVALE_CLOUD_DOMAIN, which moves every host that no layer named
//    explicitly under the given domain.
// A host may carry a port ("127.0.0.1:8443"); URLs are "https://" + host + path.
//
// Shape of a "CloudHosts" object (every key optional):
//   {"domain": "norvale.example",
//    "hosts": {"sdcGlobal": "...", "sdcChina": "...", "uac": "...",
//              "emcPortal": "...", "storePortal": "...", "uacPortal": "...",
//              "sdcPortal": "...", "faq": "...", "docs": "...", "appStore": "..."},
//    "mobileAppStoreId": "...", "oldAppStoreId": "...",
//    "b2OriginalDomain": "...", "b2DelegateDomain": "...",
//    "pinnedKeys": ["sha256//<Base64 of the SHA-256 of a SubjectPublicKeyInfo>", ...]}
// Values of the wrong kind are ignored. Loading never throws.
//
// Threads: current() is initialised once, safely from any thread; a
// CloudConfig is a plain value.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/json_mapping.h"

namespace norvale::cloud {

// The services and sites a host is configured for.
enum class CloudHost {
  sdcGlobal,    // global data centre
  sdcChina,     // China-region data centre
  uac,          // account service
  emcPortal,    // message-centre portal
  storePortal,  // cloud-storage store portal
  uacPortal,    // account-service portal (node queries)
  sdcPortal,    // data-centre portal (start-up call)
  faq,          // FAQ site
  docs,         // documents (agreements, guides)
  appStore,     // application store lookup and product pages (not under the cloud domain)
};

struct CloudConfig {
  std::string domain;
  // Hosts named explicitly by a layer; the others are derived from the domain.
  std::map<CloudHost, std::string> explicitHosts;
  std::string mobileAppStoreId;
  std::string oldAppStoreId;
  std::string b2OriginalDomain;
  std::string b2DelegateDomain;
  std::vector<std::string> pinnedKeys;

  // The host of a service: the explicit one, else its prefix under the domain
  // ("uac." + domain); the application store has its own default.
  std::string host(CloudHost which) const;
  // "https://" + host(which).
  std::string origin(CloudHost which) const;
  // The built-in defaults.
  static CloudConfig builtIn();
  // Applies one "CloudHosts" object over this configuration.
  void apply(const Json& cloudHosts);
  // Layers 1 to 4 with the settings file of `resourcesDir`, the user's
  // settings file (skipped when empty or unreadable) and the process environment.
  static CloudConfig load(const std::filesystem::path& resourcesDir,
                          const std::filesystem::path& userSettings = {});
  // The process-wide configuration: the one installed last, else loaded from
  // resourcesDirectory() on first use.
  static const CloudConfig& current();
  // Makes `config` what current() answers from now on. The process's
  // start-up installs it before anything reads current(); an answer handed
  // out earlier stays valid.
  static void install(CloudConfig config);
};

// The folder of the resources we ship (our counterpart of the main bundle):
// NORVALE_RESOURCES_DIR when set, else "resources" or "../share/norvale"
// beside the executable, whichever exists first (the first of them when none does).
std::filesystem::path resourcesDirectory();

// The settings file inside a resources folder.
std::filesystem::path settingsFile(const std::filesystem::path& resourcesDir);

// The JSON text of a file; none when it cannot be read or is not JSON.
std::optional<Json> readJsonFile(const std::filesystem::path& file);

// Whether `host` (no scheme; an optional port and final point) is a host of
// the cloud `domain`: its name ends in the domain's text, case aside. No point
// is needed before the domain, so a look-alike name is held to the cloud's
// pins too: the wider test only ever asks more of a server, while a narrower
// or case-sensitive one would let a cloud host escape its pins.
bool isCloudHost(std::string_view host, std::string_view domain);

}  // namespace norvale::cloud
