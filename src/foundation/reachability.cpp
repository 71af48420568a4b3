/*
 * Answers whether this machine has a default route, and over which kind of interface, by reading
 * the kernel's IPv4 and IPv6 route tables as text. ipv4Defaults and ipv6Defaults each return the
 * names of interfaces whose route covers every destination, has kRouteUp set and has kRouteReject
 * clear. currentStatus merges the two sets and then sorts each name other than "lo" into cellular
 * or other by reading that interface's uevent file. An unreadable IPv4 table, or a flags field
 * that stoul cannot parse, makes the whole status unknown.
 */
#include "foundation/reachability.h"

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace norvale {
namespace {

constexpr unsigned long kRouteUp = 0x0001;
constexpr unsigned long kRouteReject = 0x0200;

// Interfaces with an IPv4 default route; none when the table cannot be read.
std::optional<std::set<std::string>> ipv4Defaults(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  std::set<std::string> names;
  std::string line;
  // The first line of the IPv4 table holds column titles, not a route.
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string iface, destination, gateway, flags_hex, refcnt, use, metric, mask;
    if (!(fields >> iface >> destination >> gateway >> flags_hex >> refcnt >> use >> metric >> mask))
      continue;
    const unsigned long flags = std::stoul(flags_hex, nullptr, 16);
    if (destination == "00000000" && mask == "00000000" && (flags & kRouteUp) && !(flags & kRouteReject))
      names.insert(iface);
  }
  return names;
}

std::set<std::string> ipv6Defaults(const std::filesystem::path& file) {
  std::set<std::string> names;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string destination, prefix, source, source_prefix, next_hop, metric, refcnt, use, flags_hex, iface;
    if (!(fields >> destination >> prefix >> source >> source_prefix >> next_hop >> metric >> refcnt >> use >>
          flags_hex >> iface))
      continue;
    const unsigned long flags = std::stoul(flags_hex, nullptr, 16);
    // In this table's hex form, 32 zeros with prefix length "00" is the ::/0 default route.
    if (destination == std::string(32, '0') && prefix == "00" && iface != "lo" && (flags & kRouteUp) &&
        !(flags & kRouteReject))
      names.insert(iface);
  }
  return names;
}

bool isCellular(const std::filesystem::path& sys_root, const std::string& iface) {
  // A name containing '/' or starting with a dot could leave the single directory under class/net,
  // so such a name counts as not cellular.
  if (iface.empty() || iface.find('/') != std::string::npos || iface[0] == '.') return false;
  std::ifstream in(sys_root / "class/net" / iface / "uevent");
  std::string line;
  while (std::getline(in, line))
    if (line == "DEVTYPE=wwan") return true;
  return false;
}

}  // namespace

RouteTableReachability::RouteTableReachability(std::filesystem::path proc_root,
                                               std::filesystem::path sys_root)
    : proc_root_(std::move(proc_root)), sys_root_(std::move(sys_root)) {}

std::optional<ReachabilityStatus> RouteTableReachability::currentStatus() const {
  std::optional<std::set<std::string>> names;
  try {
    names = ipv4Defaults(proc_root_ / "net/route");
    if (!names) return std::nullopt;
    // A missing IPv6 table yields an empty set, so only the IPv4 table can make the status
    // unknown.
    names->merge(ipv6Defaults(proc_root_ / "net/ipv6_route"));
  } catch (const std::exception&) {  // a malformed flags field
    return std::nullopt;
  }
  ReachabilityStatus status;
  for (const auto& iface : *names) {
    if (iface == "lo") continue;
    (isCellular(sys_root_, iface) ? status.wwan : status.ethernetOrWiFi) = true;
  }
  return status;
}

}  // namespace norvale
