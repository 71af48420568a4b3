/*
 * Builds the cloud configuration by layering built-in defaults, settings files, an override file
 * and an environment domain, then keeps one process-wide copy behind an atomic pointer. host()
 * resolves a service to its explicit host or its prefix under the domain; apply() merges one
 * "CloudHosts" object so that only well-formed, non-empty values replace earlier ones. isCloudHost
 * compares host names with the domain for key pinning. readJsonFile and resourcesDirectory locate
 * and parse the files that load() reads.
 */
#include "cloud/cloud_config.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

namespace norvale::cloud {
namespace {

// Ties each service to its key under "hosts" and its default prefix.
struct HostName {
  CloudHost host;
  std::string_view key;     // key under "hosts"
  std::string_view prefix;  // first label under the cloud domain
};

// appStore has no prefix because host() answers it before any prefix is used.
constexpr std::array<HostName, 10> kHosts{{
    {CloudHost::sdcGlobal, "sdcGlobal", "sdc"},
    {CloudHost::sdcChina, "sdcChina", "sdc-cn"},
    {CloudHost::uac, "uac", "uac"},
    {CloudHost::emcPortal, "emcPortal", "emc-portal"},
    {CloudHost::storePortal, "storePortal", "store-portal"},
    {CloudHost::uacPortal, "uacPortal", "uac-portal"},
    {CloudHost::sdcPortal, "sdcPortal", "sdc-portal"},
    {CloudHost::faq, "faq", "faq"},
    {CloudHost::docs, "docs", "docs"},
    {CloudHost::appStore, "appStore", ""},
}};

constexpr std::string_view kBuiltInDomain = "norvale.example";
constexpr std::string_view kBuiltInAppStore = "apps.norvale.example";

// Every enumerator is in kHosts; the fall-back to the first entry only covers values outside the
// table.
const HostName& entry(CloudHost host) {
  for (const auto& h : kHosts)
    if (h.host == host) return h;
  return kHosts.front();
}

// Only a non-empty string replaces out, so a missing key, a number or "" leaves the earlier
// layer's value.
void takeText(const Json& object, std::string_view key, std::string& out) {
  auto it = object.find(key);
  if (it != object.end() && it->is_string() && !it->get_ref<const std::string&>().empty())
    out = it->get<std::string>();
}

// Folds ASCII letters only; other bytes are kept.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

std::string CloudConfig::host(CloudHost which) const {
  // An explicit host wins even after NORVALE_CLOUD_DOMAIN changed the domain.
  if (auto it = explicitHosts.find(which); it != explicitHosts.end()) return it->second;
  if (which == CloudHost::appStore) return std::string(kBuiltInAppStore);
  // With domain "norvale.example", uac gives "uac.norvale.example".
  return std::string(entry(which).prefix) + "." + domain;
}

std::string CloudConfig::origin(CloudHost which) const { return "https://" + host(which); }

bool isCloudHost(std::string_view host, std::string_view domain) {
  // An empty domain never matches, so it cannot cover every host.
  if (!domain.empty() && domain.back() == '.') domain.remove_suffix(1);
  if (domain.empty()) return false;
  // A colon is taken as a port only when there is no "]", so "host:8443" loses ":8443" while
  // bracketed address text is left whole.
  if (auto colon = host.rfind(':');
      colon != std::string_view::npos && host.find(']') == std::string_view::npos)
    host = host.substr(0, colon);
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  // "API.Norvale.Example.:443" against "norvale.example" becomes "api.norvale.example" and
  // matches.
  return lower(host).ends_with(lower(domain));
}

CloudConfig CloudConfig::builtIn() {
  CloudConfig c;
  c.domain = std::string(kBuiltInDomain);
  c.mobileAppStoreId = "1000000001";
  c.oldAppStoreId = "1000000002";
  c.b2OriginalDomain = "objects.storage.example";
  c.b2DelegateDomain = "objects.norvale.example";
  return c;
}

void CloudConfig::apply(const Json& cloudHosts) {
  if (!cloudHosts.is_object()) return;
  takeText(cloudHosts, "domain", domain);
  if (auto hosts = cloudHosts.find("hosts"); hosts != cloudHosts.end() && hosts->is_object()) {
    for (const auto& h : kHosts) {
      std::string value;
      takeText(*hosts, h.key, value);
      // Hosts a later layer omits keep the explicit value from an earlier one.
      if (!value.empty()) explicitHosts[h.host] = value;
    }
  }
  takeText(cloudHosts, "mobileAppStoreId", mobileAppStoreId);
  takeText(cloudHosts, "oldAppStoreId", oldAppStoreId);
  takeText(cloudHosts, "b2OriginalDomain", b2OriginalDomain);
  takeText(cloudHosts, "b2DelegateDomain", b2DelegateDomain);
  if (auto keys = cloudHosts.find("pinnedKeys"); keys != cloudHosts.end() && keys->is_array()) {
    std::vector<std::string> pins;
    for (const auto& k : *keys)
      if (k.is_string() && !k.get_ref<const std::string&>().empty()) pins.push_back(k.get<std::string>());
    // Any "pinnedKeys" array replaces the list whole; an array without usable strings clears it.
    pinnedKeys = std::move(pins);
  }
}

CloudConfig CloudConfig::load(const std::filesystem::path& resourcesDir,
                              const std::filesystem::path& userSettings) {
  CloudConfig c = builtIn();
  // The user's file is applied second, so its values win over the shipped settings.
  for (const auto& file : {settingsFile(resourcesDir), userSettings}) {
    if (file.empty()) continue;
    if (auto settings = readJsonFile(file); settings && settings->is_object())
      if (auto it = settings->find("CloudHosts"); it != settings->end()) c.apply(*it);
  }
  if (const char* file = std::getenv("NORVALE_CLOUD_CONFIG"); file && *file)
    if (auto override = readJsonFile(file); override && override->is_object()) {
      // The override file is either a whole settings file or the bare object.
      auto it = override->find("CloudHosts");
      c.apply(it != override->end() ? *it : *override);
    }
  // Applied last and changing only the domain, so explicit hosts are untouched.
  if (const char* d = std::getenv("NORVALE_CLOUD_DOMAIN"); d && *d) c.domain = d;
  return c;
}

namespace {
// Replaced configurations are kept: references to them may still be held.
std::atomic<const CloudConfig*> installedConfig{nullptr};
}  // namespace

const CloudConfig& CloudConfig::current() {
  if (const CloudConfig* installed = installedConfig.load()) return *installed;
  const CloudConfig* fresh = new CloudConfig(load(resourcesDirectory()));
  const CloudConfig* expected = nullptr;
  // If several threads load at once, only the first store is kept and every caller gets that one.
  if (installedConfig.compare_exchange_strong(expected, fresh)) return *fresh;
  delete fresh;  // another thread loaded or installed one first
  // After a failed exchange, expected holds the configuration that won.
  return *expected;
}

// The old pointer is left in place, so references from earlier current() calls stay valid.
void CloudConfig::install(CloudConfig config) { installedConfig.store(new CloudConfig(std::move(config))); }

std::filesystem::path resourcesDirectory() {
  if (const char* dir = std::getenv("NORVALE_RESOURCES_DIR"); dir && *dir) return dir;
  std::error_code ec;
  // On failure the current directory serves as the base.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  const auto base = ec ? std::filesystem::current_path(ec) : exe.parent_path();
  const std::array<std::filesystem::path, 3> candidates{base / "resources", base / ".." / "resources",
                                                        base / ".." / "share" / "norvale"};
  for (const auto& p : candidates)
    if (std::filesystem::is_directory(p, ec)) return p;
  // When no candidate exists the first one is returned, so the settings file simply fails to open.
  return candidates.front();
}

std::filesystem::path settingsFile(const std::filesystem::path& resourcesDir) {
  return resourcesDir / "settings.json";
}

std::optional<Json> readJsonFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  // Parses without exceptions; bad JSON comes back discarded and is reported as none.
  Json j = Json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

}  // namespace norvale::cloud
