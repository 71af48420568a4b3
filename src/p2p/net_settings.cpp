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
    if (const char* port = std::getenv("NORVALE_P2P_SERVER_PORT")) {
      const long value = std::strtol(port, nullptr, 10);
      if (value > 0 && value < 65536) s.server_port = static_cast<uint16_t>(value);
    }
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
