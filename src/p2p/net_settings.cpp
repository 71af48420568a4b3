/*
 * Keeps one process-wide NetSettings, built on first use from the struct's defaults plus
 * environment overrides, and hands out copies under a mutex. SetNetSettings replaces the whole
 * value, so fields that came from the environment are overwritten too.
 */
#include "p2p/net_settings.h"

#include <cstdlib>
#include <mutex>

namespace norvale::p2p {
namespace {

std::mutex g_settings_mutex;

NetSettings& Settings() {
  static NetSettings settings = [] {
    NetSettings s;
    if (const char* v4 = std::getenv("NORVALE_P2P_PROBE_V4")) s.probe_host_v4 = v4;
    if (const char* v6 = std::getenv("NORVALE_P2P_PROBE_V6")) s.probe_host_v6 = v6;
    if (const char* group = std::getenv("NORVALE_P2P_MULTICAST_GROUP")) s.multicast_group = group;
    // Takes a port only when strtol gives 1..65535: "abc" parses to 0 and "70000" is out of range,
    // so both keep the default, while "123x" yields 123.
    auto port_from = [](const char* name, uint16_t* out) {
      if (const char* text = std::getenv(name)) {
        const long value = std::strtol(text, nullptr, 10);
        if (value > 0 && value < 65536) *out = static_cast<uint16_t>(value);
      }
    };
    port_from("NORVALE_P2P_SERVER_PORT", &s.server_port);
    port_from("NORVALE_P2P_LAN_PORT", &s.lan_search_port);
    return s;
  }();
  return settings;
}

}  // namespace

NetSettings GetNetSettings() {
  std::lock_guard lock(g_settings_mutex);
  return Settings();
}

void SetNetSettings(NetSettings settings) {
  std::lock_guard lock(g_settings_mutex);
  Settings() = std::move(settings);
}

}  // namespace norvale::p2p
