#pragma once
// What the end-to-end tests hand a device program they run as a child: the
// environment that keeps its P2P traffic on loopback, and the simulated
// camera's command line.
#include <cstdint>
#include <string>
#include <vector>

namespace norvale::e2e {

// Rendezvous servers on `serverPort`, LAN search on `lanPort`, address probes
// to loopback; with `loopbackGroup`, the LAN-search group is 127.0.0.1 too.
inline std::vector<std::string> loopbackP2PEnvironment(std::uint16_t serverPort, std::uint16_t lanPort,
                                                       bool loopbackGroup) {
  std::vector<std::string> env{"NORVALE_P2P_SERVER_PORT=" + std::to_string(serverPort),
                               "NORVALE_P2P_LAN_PORT=" + std::to_string(lanPort), "NORVALE_P2P_PROBE_V4=127.0.0.1",
                               "NORVALE_P2P_PROBE_V6=::1"};
  if (loopbackGroup) env.push_back("NORVALE_P2P_MULTICAST_GROUP=127.0.0.1");
  return env;
}

// The simulated camera server of the build as `id` with its access key,
// meeting through `servers`; `timeoutAndFlags` is its third argument.
inline std::vector<std::string> simCameraArguments(const std::string& id, const std::string& servers,
                                                   const std::string& timeoutAndFlags, const std::string& key) {
  return {std::string(NORVALE_BINARY_DIR) + "/tools/simcamera/norvale_simcamera_server",
          id,
          servers,
          timeoutAndFlags,
          "--key",
          key};
}

}  // namespace norvale::e2e
