#pragma once
// Process-wide network seams of the P2P transport: every outside address the
// library would reach on its own (the address-family probe, the rendezvous
// server port, name resolution, the interface table used for LAN broadcast) is
// read from here, so tests and the demo can point all of it at loopback.
//
// Thread safety: GetNetSettings and SetNetSettings may be called from any
// thread; readers get a copy. Change settings while no connect or detection
// runs.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <netinet/in.h>

namespace norvale::p2p {

// One IPv4 address of a host interface.
struct NetInterface {
  std::string name;
  in_addr addr{};       // network order
  in_addr broadcast{};  // directed broadcast address, network order (valid with IFF_BROADCAST)
  unsigned flags = 0;   // IFF_* flags of the interface
};

struct NetSettings {
  // Destinations of the address-family probe (one 1-byte datagram each).
  std::string probe_host_v4 = "8.8.8.8";
  std::string probe_host_v6 = "2001:4860:4860::8888";
  uint16_t probe_port = 32200;
  // UDP port of every rendezvous server.
  uint16_t server_port = 60722;
  // Time budget of a network detection.
  uint32_t detect_budget_ms = 3500;
  // LAN search: devices answer on lan_search_port; multicast searches go to
  // the group on mcast_device_port (towards devices) and mcast_client_port
  // (towards clients).
  uint16_t lan_search_port = 32108;
  std::string multicast_group = "239.0.0.200";
  uint16_t mcast_device_port = 32107;
  uint16_t mcast_client_port = 32106;
  // The pause of one tick of the connect and listen schedules; null means a
  // real sleep. Tests step the schedules through it.
  std::function<void(uint32_t ms)> tick_sleep;
  // One receive pass of the super-device relay.
  uint32_t sdev_pass_ms = 100;
  // Host of the self-test's public-address probe (port 80 by default).
  std::string public_probe_host = "127.0.0.1";
  uint16_t public_probe_port = 80;
  // Host name → IPv4 address (network order); null means the system resolver.
  // Dotted addresses never reach it.
  std::function<bool(const std::string& name, in_addr* out)> resolve_host;
  // The IPv6 form the network's resolver synthesises for a dotted IPv4
  // address on an IPv6-only network (NAT64); null means the system
  // resolver. False when there is none.
  std::function<bool(const std::string& dotted, in6_addr* out)> synthesize_ipv6;
  // The host's IPv4 interfaces; null means the system's table.
  std::function<std::vector<NetInterface>()> interfaces;
};

// The current settings. The first call applies the environment overrides
// NORVALE_P2P_PROBE_V4 and NORVALE_P2P_PROBE_V6 (probe hosts) and
// NORVALE_P2P_SERVER_PORT, NORVALE_P2P_LAN_PORT and
// NORVALE_P2P_MULTICAST_GROUP.
NetSettings GetNetSettings();
void SetNetSettings(NetSettings settings);

}  // namespace norvale::p2p
