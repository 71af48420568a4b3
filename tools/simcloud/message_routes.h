#pragma once
// The event message centre as the simulated cloud serves it: the portal's
// system messages and alarm summaries under "/api" (the portal's host), and
// each camera's centre under "/api/e0" (mounted as a service under "/api"),
// whose alarm and feeding paths may carry a camera type ("v1/5/alarms-list").
//
// The centre keeps state: removing alarms takes them out of later lists and
// calendars. A camera's requests must name the camera and carry its access
// key where the operation takes one; otherwise the centre refuses with 1100.
// Handlers run on the server's threads; the state has its own lock.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "simcloud/sim_cloud.h"

namespace norvale::simcloud {

struct CentreCamera {
  std::string id;
  std::string accessKey;
  nlohmann::json alarms = nlohmann::json::array();    // alarm objects; "cdate" and "cts" pick them
  nlohmann::json feedLogs = nlohmann::json::array();  // feeding records
};

struct SystemMessage {
  std::string msgid;
  nlohmann::json message;  // the message object; its "appVendorCode" picks the vendor
};

class MessageCentre {
 public:
  MessageCentre(std::vector<CentreCamera> cameras, std::vector<SystemMessage> messages);
  // Installs the portal's and the cameras' routes.
  void serve(SimCloud& cloud);
  // "<origin>/api/e0": what a camera's summary names as its emcUrl.
  static std::string centreUrl(const std::string& origin) { return origin + "/api/e0"; }

  // The alarms the centre still holds for a camera.
  nlohmann::json alarmsOf(const std::string& deviceId) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace norvale::simcloud
