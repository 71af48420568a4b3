/*
 * Builds the core's settings from a table of rows, each naming a section and key of the user's
 * JSON file and an environment variable. For each row, a readable file value is applied first and
 * the variable, when set and non-empty, is applied over it. Each row's apply function parses the
 * text, and text that does not parse leaves the field as it was. The cloud hosts are loaded
 * separately through CloudConfig before the rows run.
 */
#include "core/core_settings.h"

#include <charconv>
#include <cstdlib>
#include <sstream>

namespace norvale::core {
namespace {

// Empty entries are skipped: "a,,b," gives {"a", "b"}, and an empty text gives no entries.
std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream list(text);
  std::string entry;
  while (std::getline(list, entry, ','))
    if (!entry.empty()) out.push_back(entry);
  return out;
}

std::optional<std::uint16_t> port(const std::string& text) {
  unsigned value = 0;
  // The whole text must be a decimal number from 1 to 65535. "60722" reads, while "0", "70000",
  // "12x" and "-1" all give nothing, and a value too large for unsigned fails in from_chars.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535)
    return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

std::optional<DLogLevel> level(const std::string& text) {
  // Matches the exact name DLogLevelName gives each level; any other spelling gives nothing.
  for (auto l : {DLogLevel::kDebug, DLogLevel::kInfo, DLogLevel::kWarning, DLogLevel::kError})
    if (text == DLogLevelName(l)) return l;
  return std::nullopt;
}

template <BaseUrl which>
void setBaseUrl(CoreSettings& s, const std::string& text) {
  // An empty text leaves any earlier value for this service in place.
  if (!text.empty()) s.baseUrls[which] = text;
}

void setText(std::optional<std::string>& field, const std::string& text) {
  if (!text.empty()) field = text;
}

void setPort(std::optional<std::uint16_t>& field, const std::string& text) {
  if (auto p = port(text)) field = p;
}

// A file value as the text its variable would hold; none for other kinds.
std::optional<std::string> asText(const cloud::Json& value) {
  if (value.is_string()) return value.get<std::string>();
  // Unsigned is tested before integer, so a non-negative number such as 60722 is read as unsigned.
  if (value.is_number_unsigned()) return std::to_string(value.get<std::uint64_t>());
  if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
  // An array must hold only texts and is joined with commas: ["a", "b"] becomes "a,b", which
  // splitList turns back into two entries. A single non-text item makes the whole array unusable.
  if (value.is_array()) {
    std::string joined;
    for (const auto& item : value) {
      if (!item.is_string()) return std::nullopt;
      if (!joined.empty()) joined += ",";
      joined += item.get<std::string>();
    }
    return joined;
  }
  // Booleans, floating-point numbers, null and objects give nothing, so the row keeps its earlier
  // value.
  return std::nullopt;
}

}  // namespace

// The rows run in this order, and a file value is followed at once by its variable, so the
// environment wins within each row.
const std::array<SettingRow, 19> kSettingRows{{
    {"Connection", "caFile", "NORVALE_CA_FILE",
     [](CoreSettings& s, const std::string& t) { setText(s.caFile, t); }},
    {"Connection", "connectTo", "NORVALE_CONNECT_TO",
     [](CoreSettings& s, const std::string& t) { s.connectTo = splitList(t); }},
    {"", "", "NORVALE_PINNED_KEYS",
     [](CoreSettings& s, const std::string& t) {
       // An empty or all-separator list leaves the pinned keys that CloudConfig loaded in place.
       if (auto pins = splitList(t); !pins.empty()) s.cloud.pinnedKeys = std::move(pins);
     }},
    {"BaseUrls", "sdc", "NORVALE_SDC_URL", setBaseUrl<BaseUrl::sdc>},
    {"BaseUrls", "sdcPortal", "NORVALE_SDC_PORTAL_URL", setBaseUrl<BaseUrl::sdcPortal>},
    {"BaseUrls", "uac", "NORVALE_UAC_URL", setBaseUrl<BaseUrl::uac>},
    {"BaseUrls", "uacPortal", "NORVALE_UAC_PORTAL_URL", setBaseUrl<BaseUrl::uacPortal>},
    {"BaseUrls", "cap", "NORVALE_CAP_URL", setBaseUrl<BaseUrl::cap>},
    {"BaseUrls", "emcPortal", "NORVALE_EMC_PORTAL_URL", setBaseUrl<BaseUrl::emcPortal>},
    {"BaseUrls", "storePortal", "NORVALE_STORE_PORTAL_URL", setBaseUrl<BaseUrl::storePortal>},
    {"P2P", "probeHostV4", "NORVALE_P2P_PROBE_V4",
     [](CoreSettings& s, const std::string& t) { setText(s.probeHostV4, t); }},
    {"P2P", "probeHostV6", "NORVALE_P2P_PROBE_V6",
     [](CoreSettings& s, const std::string& t) { setText(s.probeHostV6, t); }},
    {"P2P", "serverPort", "NORVALE_P2P_SERVER_PORT",
     [](CoreSettings& s, const std::string& t) { setPort(s.serverPort, t); }},
    {"P2P", "lanSearchPort", "NORVALE_P2P_LAN_PORT",
     [](CoreSettings& s, const std::string& t) { setPort(s.lanSearchPort, t); }},
    {"P2P", "multicastGroup", "NORVALE_P2P_MULTICAST_GROUP",
     [](CoreSettings& s, const std::string& t) { setText(s.multicastGroup, t); }},
    {"P2P", "interfaces", "NORVALE_P2P_INTERFACES",
     [](CoreSettings& s, const std::string& t) {
       // Only "loopback" or "system" set the field; any other text leaves it absent.
       if (t == "loopback" || t == "system") s.loopbackInterfacesOnly = t == "loopback";
     }},
    {"Log", "level", "NORVALE_LOG_LEVEL",
     [](CoreSettings& s, const std::string& t) {
       if (auto l = level(t)) s.logLevel = l;
     }},
    {"Demo", "account", "NORVALE_DEMO_ACCOUNT",
     [](CoreSettings& s, const std::string& t) { setText(s.demoAccount, t); }},
    {"Demo", "password", "NORVALE_DEMO_PASSWORD",
     [](CoreSettings& s, const std::string& t) { setText(s.demoPassword, t); }},
}};

std::filesystem::path userSettingsFile() {
  // A set but empty XDG_CONFIG_HOME is treated as unset.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
    return std::filesystem::path(xdg) / "norvale" / "settings.json";
  const char* home = std::getenv("HOME");
  // When HOME is unset or empty, the path is relative to the working directory.
  return std::filesystem::path(home && *home ? home : ".") / ".config" / "norvale" / "settings.json";
}

CoreSettings loadCoreSettings(const std::filesystem::path& resourcesDir,
                              const std::filesystem::path& userSettings) {
  CoreSettings s;
  s.userSettings = userSettings;
  // The cloud block is loaded from both files first, so pinned keys from the environment row can
  // replace what it gave.
  s.cloud = cloud::CloudConfig::load(resourcesDir, userSettings);
  const auto file = cloud::readJsonFile(userSettings);
  for (const auto& row : kSettingRows) {
    // A missing or unreadable file, or a section that is not an object, skips the file value for
    // this row but not its variable.
    if (file && file->is_object() && !row.section.empty()) {
      auto section = file->find(row.section);
      if (section != file->end() && section->is_object()) {
        auto value = section->find(row.key);
        if (value != section->end())
          if (auto text = asText(*value)) row.apply(s, *text);
      }
    }
    // An empty variable counts as unset, so it cannot clear a value from the file.
    if (const char* env = std::getenv(std::string(row.variable).c_str()); env && *env) row.apply(s, env);
  }
  return s;
}

}  // namespace norvale::core
