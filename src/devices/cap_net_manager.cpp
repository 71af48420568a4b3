/*
 * Gives a process-wide CapNetManager bound to the shared DevicesManager and builds its one
 * request: each optional id that is present goes into a JSON data object, which
 * DeviceOperationSender sends as getCapability, passing the completion through.
 */
#include "devices/cap_net_manager.h"

#include <utility>

#include "devices/devices_manager.h"

namespace norvale::devices {

CapNetManager& CapNetManager::shared() {
  static CapNetManager* instance = new CapNetManager(DevicesManager::sharedInstance());
  return *instance;
}

void CapNetManager::getCapability(const std::optional<std::string>& deviceId,
                                  const std::optional<std::string>& deviceMode,
                                  RecordCompletion<CapabilityModel> complete) {
  cloud::OrderedJson data = cloud::OrderedJson::object();
  if (deviceId) data["deviceId"] = *deviceId;
  if (deviceMode) data["deviceMode"] = *deviceMode;
  sender_.send<DeviceOp::getCapability>({}, {}, std::move(data), std::move(complete));
}

}  // namespace norvale::devices
