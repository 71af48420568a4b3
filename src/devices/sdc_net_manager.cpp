/*
 * Builds the data-centre requests and hands each to the shared operation sender, which delivers
 * one completion per call. devConfigData turns ids and their types into the request body,
 * fetchDevConfig routes that body by the first id, and the two wipeData overloads send either an
 * id list with empty routing ids or one id routed by itself.
 */
#include "devices/sdc_net_manager.h"

#include <utility>

#include "devices/devices_manager.h"

namespace norvale::devices {

SDCNetManager& SDCNetManager::sharedInstance() {
  static SDCNetManager* instance = new SDCNetManager(DevicesManager::sharedInstance());
  return *instance;
}

cloud::OrderedJson SDCNetManager::devConfigData(const std::vector<std::string>& deviceIds,
                                                const TypesDic& deviceTypesDic) {
  cloud::OrderedJson devices = cloud::OrderedJson::array();
  for (const auto& id : deviceIds) {
    auto it = deviceTypesDic.find(id);
    // Ids absent from the type map are dropped, so the array can be shorter than deviceIds: ids
    // {a, b} with only b typed give one entry.
    if (it == deviceTypesDic.end()) continue;
    cloud::OrderedJson device = cloud::OrderedJson::object();
    device["deviceId"] = id;
    device["deviceType"] = std::to_string(rawValue(it->second));
    devices.push_back(std::move(device));
  }
  cloud::OrderedJson data = cloud::OrderedJson::object();
  data["devices"] = std::move(devices);
  return data;
}

void SDCNetManager::fetchDevConfig(const std::vector<std::string>& deviceIds, const TypesDic& deviceTypesDic,
                                   RecordCompletion<CamerasSummaryModel> complete) {
  // With no first id to route by, the completion runs (none, none) at once on the calling thread.
  if (deviceIds.empty()) return complete(nullptr, std::nullopt);
  sender_.send<DeviceOp::fetchDevConfig>(deviceIds.front(), deviceIds.front(),
                                         devConfigData(deviceIds, deviceTypesDic), std::move(complete));
}

void SDCNetManager::wipeData(const std::vector<std::string>& deviceIds, StatusCompletion complete) {
  cloud::OrderedJson data = cloud::OrderedJson::object();
  data["dids"] = deviceIds;
  sender_.sendStatus<DeviceOp::wipeData>({}, {}, std::move(data), std::move(complete));
}

void SDCNetManager::wipeData(const std::string& deviceId, StatusCompletion complete) {
  cloud::OrderedJson data = cloud::OrderedJson::object();
  data["dids"] = cloud::OrderedJson::array({deviceId});
  sender_.sendStatus<DeviceOp::wipeDataOfDevice>(deviceId, deviceId, std::move(data), std::move(complete));
}

}  // namespace norvale::devices
