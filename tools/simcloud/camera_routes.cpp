/*
 * Installs fixed routes that describe the given cameras: the device list is built once, and the
 * data-centre and gateway handlers capture copies of the camera list, so later changes to the
 * caller's vector do not reach them. Each camera's server string goes out unchanged as
 * stunServers, and one gateway URL serves as both gatewayUrl and appKeepAliveUrl.
 */
#include "simcloud/camera_routes.h"

namespace norvale::simcloud {

void serveCameras(SimCloud& cloud, const std::vector<PlainCamera>& cameras, const std::string& origin) {
  const std::string gateway = origin + "/api/g0";
  nlohmann::json list = nlohmann::json::array();
  nlohmann::json generals = nlohmann::json::array();
  for (const auto& c : cameras) {
    // The id doubles as the alias name shown in the list.
    list.push_back({{"deviceId", c.id}, {"deviceType", 1}, {"aliasName", c.id}, {"conType", "0"}});
    generals.push_back({{"deviceId", c.id}, {"deviceType", 1}});
  }
  cloud.route("/api/v3/device-list", [list, generals](const Recorded&) {
    return Reply::ok({{"conDevices", list}, {"devGenerals", generals}});
  });
  cloud.route("/api/v1/dev-config", [cameras, gateway](const Recorded&) {
    nlohmann::json devices = nlohmann::json::array();
    for (const auto& c : cameras)
      devices.push_back({{"deviceId", c.id},
                         {"gatewayUrl", gateway},
                         {"stunServers", c.servers},
                         {"appKeepAliveUrl", gateway}});
    return Reply::ok({{"devices", devices}});
  });
  cloud.mount("/api/g0", "/api");
  cloud.route("/api/g0/v1/fetch-infos", [cameras](const Recorded&) {
    nlohmann::json infos = nlohmann::json::array();
    for (const auto& c : cameras)
      infos.push_back({{"did", c.id},
                       {"info",
                        {{"base", {{"onlineStatus", 2}, {"accessKey", c.accessKey}}},
                         {"capability", {{"privLiveStream", "1"}}}}}});
    return Reply::ok({{"infos", infos}});
  });
}

}  // namespace norvale::simcloud
