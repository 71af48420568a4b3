#pragma once
// What the end-to-end tests hand a device program they run as a child: the
// environment that keeps its P2P traffic on loopback, and the simulated
// camera's command line.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <arpa/inet.h>

namespace norvale::e2e {

// Rendezvous servers on `serverPort`, LAN search on `lanPort`, address probes
// to loopback, and the LAN-search group on loopback too: a device joining
// the real group would send membership reports out of the machine.
inline std::vector<std::string> loopbackP2PEnvironment(std::uint16_t serverPort, std::uint16_t lanPort) {
  return {"NORVALE_P2P_SERVER_PORT=" + std::to_string(serverPort),
          "NORVALE_P2P_LAN_PORT=" + std::to_string(lanPort), "NORVALE_P2P_PROBE_V4=127.0.0.1",
          "NORVALE_P2P_PROBE_V6=::1", "NORVALE_P2P_MULTICAST_GROUP=127.0.0.1"};
}

// The interfaces other than loopback on which this machine is a member of
// the IPv4 multicast group `group` (dotted), from the kernel's membership
// table: membership reports for the group leave through each of them.
inline std::vector<std::string> groupMembersOutsideLoopback(const char* group) {
  in_addr addr{};
  inet_pton(AF_INET, group, &addr);
  char wanted[9];
  std::snprintf(wanted, sizeof(wanted), "%08X", addr.s_addr);  // the table's form
  std::vector<std::string> members;
  std::ifstream table("/proc/net/igmp");
  std::string line;
  std::string device;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string first;
    fields >> first;
    if (!line.empty() && line[0] != '\t' && line[0] != ' ') {
      fields >> device;  // "<index>\t<device> : ..." starts an interface
    } else if (first == wanted && device != "lo") {
      members.push_back(device);
    }
  }
  return members;
}

// The simulated camera server of the build as `id` with its access key,
// meeting through `servers`; `timeoutAndFlags` is its third argument.
inline std::vector<std::string> simCameraArguments(const std::string& id, const std::string& servers,
                                                   const std::string& timeoutAndFlags,
                                                   const std::string& key) {
  return {std::string(NORVALE_BINARY_DIR) + "/tools/simcamera/norvale_simcamera_server",
          id,
          servers,
          timeoutAndFlags,
          "--key",
          key};
}

}  // namespace norvale::e2e
