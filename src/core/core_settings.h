#pragma once
// The client's configuration, read in one place at start-up.
//
// Layers, each replacing what the one before gave:
// 1. built-in defaults of each library;
// 2. the settings file we ship (resources/settings.json);
// 3. the user's settings file, userSettingsFile(): $XDG_CONFIG_HOME/norvale/
//    settings.json, or ~/.config/norvale/settings.json without that variable;
// 4. the environment.
//
// The cloud's hosts, domain and pinned keys come from the "CloudHosts" object
// of either file and NORVALE_CLOUD_CONFIG / NORVALE_CLOUD_DOMAIN, as
// cloud/cloud_config.h describes. Everything else is one row of
// kSettingRows: a key of the user's file (section, key) and the variable
// that overrides it. A file value may be text, a number or (for lists) an
// array of texts; a variable holds the same as text, lists comma-separated.
//
//   {"Connection": {"caFile": "/path/ca.pem", "connectTo": ["::127.0.0.1:"]},
//    "BaseUrls": {"sdcPortal": "https://sdc-portal.cloud.test:8443/api", ...},
//    "P2P": {"probeHostV4": "127.0.0.1", "serverPort": 60722, "interfaces": "loopback", ...},
//    "Log": {"level": "debug"}, "Demo": {"account": "demo@example.test", "password": "..."}}
//
// A value that does not read (a port outside 1..65535, an unknown level)
// leaves the layer below in place. Loading never throws.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/cloud_config.h"
#include "foundation/dlog.h"

namespace norvale::core {

// Services whose base URL (scheme, host and path) the configuration may set.
enum class BaseUrl { sdc, sdcPortal, uac, uacPortal, cap, emcPortal, storePortal };

struct CoreSettings {
  std::filesystem::path userSettings;  // the user's settings file looked at
  cloud::CloudConfig cloud;
  std::optional<std::string> caFile;   // trust store for the cloud's chain
  std::vector<std::string> connectTo;  // curl CONNECT_TO entries
  std::map<BaseUrl, std::string> baseUrls;
  std::optional<std::string> probeHostV4;
  std::optional<std::string> probeHostV6;
  std::optional<std::uint16_t> serverPort;  // rendezvous servers' UDP port
  std::optional<std::uint16_t> lanSearchPort;
  std::optional<std::string> multicastGroup;  // LAN-search group
  // "loopback": LAN search sees the loopback interface alone, so no directed
  // broadcast leaves the machine (the demo and tests); "system": every interface.
  std::optional<bool> loopbackInterfacesOnly;
  std::optional<DLogLevel> logLevel;
  // The local demo's account, which the sign-in window names in its placeholders.
  std::optional<std::string> demoAccount;
  std::optional<std::string> demoPassword;
};

struct SettingRow {
  std::string_view section;  // empty: the environment only
  std::string_view key;
  std::string_view variable;
  void (*apply)(CoreSettings& settings, const std::string& text);
};

extern const std::array<SettingRow, 19> kSettingRows;

// $XDG_CONFIG_HOME/norvale/settings.json, else $HOME/.config/norvale/settings.json.
std::filesystem::path userSettingsFile();

// The layers above, from the shipped resources folder, the user's settings
// file and the process environment.
CoreSettings loadCoreSettings(const std::filesystem::path& resourcesDir = cloud::resourcesDirectory(),
                              const std::filesystem::path& userSettings = userSettingsFile());

}  // namespace norvale::core
