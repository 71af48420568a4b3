/*
 * Holds the process-wide gateway client and the operations that build their own request data. The
 * batch settings query builds one entry per typed device from the device list manager, and the
 * rest pass their values to the run helper or straight to the sender.
 */
#include "devices/device_net_manager.h"

#include <utility>

#include "devices/devices_manager.h"

namespace norvale::devices {

DeviceNetManager& DeviceNetManager::sharedInstance() {
  // Allocated once and never deleted, so the client stays usable during static destruction; the
  // function-local static is initialised once even under concurrent first calls.
  static DeviceNetManager* instance = new DeviceNetManager(DevicesManager::sharedInstance());
  return *instance;
}

void DeviceNetManager::fetchCamerasInfos(const std::vector<std::string>& deviceIds,
                                         const TypesDic& deviceTypesDic,
                                         const std::vector<std::string>& scopes,
                                         RecordCompletion<CamerasModel> complete) {
  cloud::OrderedJson devices = cloud::OrderedJson::array();
  for (const auto& id : deviceIds) {
    auto record = sender_.devices().cameraInfomation(id);
    auto entry = record->conDevice();
    std::optional<DeviceModeType> type;
    // The caller's table overrides the list entry's type: an id present in both goes out with the
    // table's.
    if (auto it = deviceTypesDic.find(id); it != deviceTypesDic.end())
      type = it->second;
    else
      type = record->deviceType();
    // Ids with no type in either source are left out of the body, but they still count for the
    // empty check and the addressing below.
    if (!type) continue;
    cloud::OrderedJson device = cloud::OrderedJson::object();
    device["did"] = id;
    device["dtype"] = std::to_string(rawValue(*type));
    device["scopes"] = scopes;
    device["isShare"] = entry && entry->isShareDevice();
    devices.push_back(std::move(device));
  }
  if (deviceIds.empty()) return complete(nullptr, std::nullopt);
  // The whole batch goes to the first id's gateway, so every id should share it.
  run<DeviceOp::fetchCamerasInfos>(deviceIds.front(), std::move(complete), devices);
}

void DeviceNetManager::fetchDevicesInfos(const std::vector<std::string>& deviceIds, cloud::OrderedJson params,
                                         RecordCompletion<CamerasModel> complete) {
  if (deviceIds.empty()) return complete(nullptr, std::nullopt);
  sender_.send<DeviceOp::fetchDevicesInfos>(deviceIds.front(), deviceIds.front(), std::move(params),
                                            std::move(complete));
}

void DeviceNetManager::getSecToken(const std::string& deviceId, const std::string& reqType,
                                   const std::string& quality,
                                   RecordCompletion<camera::LiveSecToken> complete) {
  run<DeviceOp::getSecToken>(deviceId, std::move(complete), reqType, quality);
}

void DeviceNetManager::ptzControl(const std::string& deviceId, const std::string& action,
                                  StatusCompletion complete) {
  run<DeviceOp::ptzControl>(deviceId, std::move(complete), action);
}

void DeviceNetManager::BatterySingleWakeUp(const std::string& deviceId,
                                           RecordCompletion<cloud::SuccessResultModel> complete) {
  // The id also fills the data block as its one value.
  run<DeviceOp::batterySingleWakeUp>(deviceId, std::move(complete), deviceId);
}

}  // namespace norvale::devices
