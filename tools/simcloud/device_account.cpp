/*
 * Generates a synthetic device account and installs the simulated cloud's routes for it.
 * makeDeviceAccount builds ids, types, revocation flags and the device-list JSON in blocks of
 * eight kinds. serveDeviceAccount copies the account into a shared, read-only object that the
 * handlers capture. It then registers the list route, the dev-config route that points each device
 * at its gateway, and for every gateway index a mounted prefix with its own fetch-infos,
 * live-token, pan-tilt and wake-up routes. gatewayOf ties the two together: dev-config hands out
 * the same "<gatewayBase>/g<k>" addresses that the per-gateway routes serve.
 */
#include "simcloud/device_account.h"

#include <memory>
#include <utility>

namespace norvale::simcloud {
namespace {

// The path part of "https://host:port/api/g1".
std::string pathOf(const std::string& url) {
  auto scheme = url.find("://");
  auto slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  return slash == std::string::npos ? "" : url.substr(slash);
}

}  // namespace

std::string DeviceAccount::gatewayOf(const std::string& id) const {
  // The gateway index is the std::hash of the id modulo the gateway count. It is stable within one
  // build, but the standard does not fix its value, so tests should call gatewayOf rather than
  // predict k.
  std::size_t hash = std::hash<std::string>{}(id);
  return gatewayBase + "/g" + std::to_string(hash % static_cast<std::size_t>(gateways));
}

DeviceAccount makeDeviceAccount(int cameras, std::string gatewayBase, int gateways) {
  static const int kTypes[] = {1, 1, 1, 4, 5, 8, 3, 6};
  DeviceAccount a;
  a.gatewayBase = std::move(gatewayBase);
  a.gateways = gateways;
  nlohmann::json con = nlohmann::json::array(), generals = nlohmann::json::array();
  std::string gateway;
  for (int i = 0; i < cameras; ++i) {
    // Example: i = 5 gives kind 5 and type 8, a base station with slaves DEV6 and DEV7. Those are
    // kinds 6 and 7 (types 3 and 6), and each gets master DEV5.
    int kind = i % 8;
    std::string id = "DEV" + std::to_string(i);
    int type = kTypes[kind];
    nlohmann::json entry{
        {"deviceId", id}, {"deviceType", type}, {"aliasName", "Camera " + std::to_string(i)}};
    // Kinds 1 and 2 are shares ("1"), kinds 6 and 7 are children ("2"), all others are own devices
    // ("0"). Only shares carry conStatus.
    entry["conType"] = kind == 1 || kind == 2 ? "1" : (kind >= 6 ? "2" : "0");
    if (kind == 1) entry["conStatus"] = "1";
    if (kind == 2) entry["conStatus"] = "0";
    con.push_back(entry);
    nlohmann::json general{{"deviceId", id}, {"deviceType", type}};
    if (type == 8) {
      gateway = id;
      general["slaves"] = {"DEV" + std::to_string(i + 1), "DEV" + std::to_string(i + 2)};
    }
    // gateway holds the most recent base-station id, so each child links to the base station
    // earlier in its block of eight.
    if ((type == 3 || type == 6) && !gateway.empty()) general["master"] = gateway;
    generals.push_back(general);
    a.ids.push_back(id);
    a.types.push_back(type);
    a.revoked.push_back(kind == 2);
  }
  a.list = {{"conDevices", con}, {"devGenerals", generals}};
  return a;
}

void serveDeviceAccount(SimCloud& cloud, const DeviceAccount& account, const std::string& listPath,
                        const std::string& devConfigPath) {
  // The copy makes the handlers independent of the caller's account object, which may go out of
  // scope after this call.
  auto shared = std::make_shared<const DeviceAccount>(account);
  cloud.route(listPath, [shared](const Recorded&) { return Reply::ok(shared->list); });
  cloud.route(devConfigPath, [shared](const Recorded& r) {
    nlohmann::json devices = nlohmann::json::array();
    for (const auto& d : r.json["data"]["devices"]) {
      std::string id = d.value("deviceId", "");
      std::string gw = shared->gatewayOf(id);
      nlohmann::json s{
          {"deviceId", id}, {"gatewayUrl", gw}, {"stunServers", "stun.cloud.test"}, {"appKeepAliveUrl", gw}};
      // Only requests whose deviceType is the string "8" get child-gateway settings, both pointing
      // at the base station's own gateway.
      if (d.value("deviceType", "") == "8")
        s["subDevConfigs"] = {{"3.appGatewayUrl", gw}, {"6.appGatewayUrl", gw}};
      devices.push_back(s);
    }
    return Reply::ok({{"devices", devices}});
  });
  for (int k = 0; k < account.gateways; ++k) {
    std::string base = pathOf(account.gatewayBase) + "/g" + std::to_string(k);
    // Mounting "/api/g<k>" onto the base path makes signature checks see, for example,
    // "/api/g2/v1/wakeup" as "/api/v1/wakeup".
    cloud.mount(base, pathOf(account.gatewayBase));
    cloud.route(base + "/v1/fetch-infos", [](const Recorded& r) {
      nlohmann::json infos = nlohmann::json::array();
      for (const auto& d : r.json["data"]["devices"])
        infos.push_back({{"did", d.value("did", "")}, {"info", {{"base", {{"onlineStatus", 2}}}}}});
      return Reply::ok({{"infos", infos}});
    });
    cloud.route(base + "/v1/live-sec-token", [](const Recorded&) {
      return Reply::ok({{"reqServer", "relay.cloud.test"}, {"stream", {{"localUrl", "rtsp://lan"}}}});
    });
    // Pan-tilt answers with a bare {"ok":1} rather than the usual status/result wrapper.
    cloud.route(base + "/v1/ptz-control", [](const Recorded&) { return Reply::json({{"ok", 1}}); });
    cloud.route(base + "/v1/wakeup", [](const Recorded&) { return Reply::ok({{"value", true}}); });
  }
}

}  // namespace norvale::simcloud
