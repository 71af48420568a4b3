// The gateway's snapshot, upload, view-angle, maintenance and storage
// operations.
#include <utility>

#include "devices/device_net_manager.h"

namespace norvale::devices {

// The id fills the data block as its one value as well as addressing the request.
void DeviceNetManager::setCameraSnapshot(const std::string& deviceId, StatusCompletion complete) {
  run<DeviceOp::setCameraSnapshot>(deviceId, std::move(complete), deviceId);
}

void DeviceNetManager::getUploadToken(const std::string& deviceId, const std::string& resourceType,
                                      Completion<RscUploadTokenModel> complete) {
  // The run helper picks the record send from the row's reply kind, so the completion's record
  // type must match that row.
  run<DeviceOp::getUploadToken>(deviceId, std::move(complete), resourceType);
}

void DeviceNetManager::uploadNotify(const std::string& deviceId, const std::string& resourceType,
                                    const std::string& resourceId, const std::string& fileName,
                                    const std::string& viewAngle, const std::string& context,
                                    const std::string& storageMode, StatusCompletion complete) {
  // Values go in the row's key order, not the parameter order: storageMode comes before fileName,
  // and swapping them would fill the wrong keys.
  run<DeviceOp::uploadNotify>(deviceId, std::move(complete), resourceType, resourceId, storageMode, fileName,
                              viewAngle, context);
}

void DeviceNetManager::viewAngleConfig(const std::string& deviceId, const std::string& viewAngle,
                                       const std::string& name, StatusCompletion complete) {
  // The view angle, then the name, in the row's key order.
  run<DeviceOp::viewAngleConfig>(deviceId, std::move(complete), viewAngle, name);
}

void DeviceNetManager::viewAngleRemove(const std::string& deviceId,
                                       const std::vector<std::string>& viewAngles,
                                       StatusCompletion complete) {
  // The whole list is one value, filling one key.
  run<DeviceOp::viewAngleRemove>(deviceId, std::move(complete), viewAngles);
}

void DeviceNetManager::viewAngleTurn(const std::string& deviceId, const std::string& viewAngle,
                                     StatusCompletion complete) {
  run<DeviceOp::viewAngleTurn>(deviceId, std::move(complete), viewAngle);
}

void DeviceNetManager::removeCamera(const std::string& deviceId, StatusCompletion complete) {
  // No data values: only the id the run helper passes identifies the camera.
  run<DeviceOp::removeCamera>(deviceId, std::move(complete));
}

void DeviceNetManager::restartCamera(const std::string& deviceId, StatusCompletion complete) {
  run<DeviceOp::restartCamera>(deviceId, std::move(complete));
}

void DeviceNetManager::resetCamera(const std::string& deviceId, StatusCompletion complete) {
  run<DeviceOp::resetCamera>(deviceId, std::move(complete));
}

void DeviceNetManager::setTimezone(const std::string& deviceId, const std::string& tzName,
                                   const std::string& tzValue, const std::string& autoAdjust,
                                   const std::optional<std::string>& tzDistrict,
                                   Completion<TimeConfigModel> complete) {
  // The optional goes to operationData as it is, which leaves "tzDistrict" out when no value is
  // given.
  run<DeviceOp::setTimezone>(deviceId, std::move(complete), tzName, tzValue, autoAdjust, tzDistrict);
}

void DeviceNetManager::firmwareUpgrade(const std::string& deviceId, const std::string& version,
                                       Completion<FwVersionUpgradeModel> complete) {
  // The reply is a FwVersionUpgradeModel record rather than a status.
  run<DeviceOp::firmwareUpgrade>(deviceId, std::move(complete), version);
}

void DeviceNetManager::syncCloudStorPlan(const std::string& deviceId, cloud::OrderedJson params,
                                         StatusCompletion complete) {
  // Skips the run helper because the caller's object already is the data block; calling sendStatus
  // directly means the row must be a status row, and no operationData mapping applies.
  sender_.sendStatus<DeviceOp::syncCloudStorPlan>(deviceId, deviceId, std::move(params), std::move(complete));
}

void DeviceNetManager::formatTfCard(const std::string& deviceId, StatusCompletion complete) {
  // No data values, as with restart and reset.
  run<DeviceOp::formatTfCard>(deviceId, std::move(complete));
}

void DeviceNetManager::unmountTfCard(const std::string& deviceId, const std::string& label,
                                     StatusCompletion complete) {
  run<DeviceOp::unmountTfCard>(deviceId, std::move(complete), label);
}

void DeviceNetManager::onvifConfig(const std::string& deviceId, const std::string& enable,
                                   const std::string& port, const std::string& verify,
                                   StatusCompletion complete) {
  // Enable, port and verify fill the row's keys in this order, each sent as given.
  run<DeviceOp::onvifConfig>(deviceId, std::move(complete), enable, port, verify);
}

void DeviceNetManager::localAccountConfig(const std::string& deviceId, const std::string& username,
                                          const std::string& password, StatusCompletion complete) {
  // The id and the literal "base64" join the values in the row's key order, the last one filling
  // "_encode"; the password passes through unchanged, so the caller supplies it already encoded.
  run<DeviceOp::localAccountConfig>(deviceId, std::move(complete), deviceId, username, password,
                                    std::string("base64"));
}

}  // namespace norvale::devices
