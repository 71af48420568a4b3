#pragma once
// The per-device cloud operations of the device-gateway, data-centre and
// capability services as one descriptor table: each operation's path, body
// form, address, reply kind and data keys in wire order, with its reply
// record type bound at compile time (OperationReply). Every request is a
// POST. DeviceOperationSender runs every row through one skeleton; an
// operation's own code only passes the values of its data keys.
#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "camera/stream_records.h"
#include "cloud/result_model.h"
#include "devices/gateway_records.h"
#include "devices/summary_records.h"
#include "devices/w_capability.h"

namespace norvale::devices {

// How the data block becomes the body.
enum class BodyForm {
  deviceMeta,  // {"meta": meta + "deviceId", "data": data}
  plain,       // {"meta": meta, "data": data}
  caller,      // the caller's object is the whole body
};

// Where the request goes.
enum class AddressKind {
  gateway,            // the device summary's gatewayUrl
  keepAlive,          // the device summary's appKeepAliveUrl
  deviceDataCentre,   // the device's own data centre (its context), else the portal
  dataCentreService,  // the data-centre service's base URL
  capabilityService,  // the capability service's base URL
};

// Record replies hand the record on; status replies only the error.
enum class ReplyKind { record, status };

enum class DeviceOp : std::size_t {
  fetchCamerasInfos,
  fetchDevicesInfos,
  // Camera settings.
  setAliasName,
  setLabelConfigName,
  setMoveMonitorSetting,
  nightVisionSetting,
  microphoneSetting,
  orientationSetting,
  localStorageSetting,
  cloudStorageSetting,
  // Snapshot and uploads.
  setCameraSnapshot,
  getUploadToken,
  uploadNotify,
  getSecToken,
  ptzControl,
  // View angles, maintenance, storage.
  viewAngleConfig,
  viewAngleRemove,
  viewAngleTurn,
  removeCamera,
  restartCamera,
  resetCamera,
  setTimezone,
  firmwareUpgrade,
  syncCloudStorPlan,
  formatTfCard,
  unmountTfCard,
  onvifConfig,
  localAccountConfig,
  // Lighting, detection, power, network, feeding.
  lightingFreqConfig,
  snapshotResourceReauth,
  subsetPairingMode,
  actionDetectConfig,
  indicatorLightConfig,
  hibernateConfig,
  wlanOlineSet,
  wlanOnlineResult,
  pelcoConfig,
  whiteLightConfig,
  sirenControl,
  sirenAutoControl,
  FeedTimingConfig,
  FeedManuallyCtrl,
  floodlightControl,
  rtspConfig,
  pirConfig,
  detectionsConfig,
  floodlightConfig,
  privateRegionConfig,
  autoHibernateConfig,
  batterySingleWakeUp,
  fetchDevConfig,
  wipeData,
  wipeDataOfDevice,
  getCapability,
  count,
};

inline constexpr std::size_t kMaxDataKeys = 8;
// The data block's keys in wire order; none where the block is the caller's
// object or empty.
using DataKeys = std::array<std::string_view, kMaxDataKeys>;

struct DeviceOperation {
  DeviceOp op;
  std::string_view path;
  BodyForm body;
  AddressKind address;
  ReplyKind reply;
  DataKeys keys{};
};

constexpr std::size_t dataKeyCount(const DeviceOperation& row) {
  std::size_t n = 0;
  while (n < row.keys.size() && !row.keys[n].empty()) ++n;
  return n;
}

inline constexpr std::string_view FetchInfosApi = "v1/fetch-infos";
inline constexpr std::string_view DevConfigApi = "v1/dev-config";

// clang-format off
inline constexpr std::array<DeviceOperation, static_cast<std::size_t>(DeviceOp::count)> kDeviceOperations{{
    {DeviceOp::fetchCamerasInfos, FetchInfosApi, BodyForm::plain, AddressKind::gateway, ReplyKind::record, {"devices"}},
    {DeviceOp::fetchDevicesInfos, FetchInfosApi, BodyForm::caller, AddressKind::gateway, ReplyKind::record},
    {DeviceOp::setAliasName, "v1/alias-name", BodyForm::plain, AddressKind::gateway, ReplyKind::status, {"aliasName", "deviceId"}},
    {DeviceOp::setLabelConfigName, "v1/label-config", BodyForm::plain, AddressKind::gateway, ReplyKind::status, {"alias", "deviceId"}},
    {DeviceOp::setMoveMonitorSetting, "v1/move-monitor-config", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::status, {"enable", "genAlarmThumb", "susceptiveness", "policies"}},
    {DeviceOp::nightVisionSetting, "v1/night-vision-config", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::status, {"nightMode"}},
    {DeviceOp::microphoneSetting, "v1/audio-config", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::status, {"micEnable", "speakerVolume"}},
    {DeviceOp::orientationSetting, "v1/orientation-config", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::status, {"orientationValue"}},
    {DeviceOp::localStorageSetting, "v1/local-stor-config", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::status, {"enable", "nasPath", "playUrlRoot", "quality", "storageType", "triggerMode", "writeMode", "policies"}},
    {DeviceOp::cloudStorageSetting, "v1/cloud-stor-config", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::status, {"enable", "expireAt", "policies"}},
    {DeviceOp::setCameraSnapshot, "v1/snapshot", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::status, {"deviceId"}},
    {DeviceOp::getUploadToken, "v1/upload-token", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::record, {"resourceType"}},
    {DeviceOp::uploadNotify, "v1/upload-notify", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::status, {"resourceType", "resourceId", "storageMode", "fileName", "viewAngle", "context"}},
    {DeviceOp::getSecToken, "v1/live-sec-token", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::record, {"reqType", "quality"}},
    {DeviceOp::ptzControl, "v1/ptz-control", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::status, {"action"}},
    {DeviceOp::viewAngleConfig, "v1/view-angle-config", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::status, {"viewAngle", "name"}},
    {DeviceOp::viewAngleRemove, "v1/view-angle-removal", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::status, {"viewAngles"}},
    {DeviceOp::viewAngleTurn, "v1/view-angle-turn", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::status, {"viewAngle"}},
    {DeviceOp::removeCamera, "v1/remove", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::status},
    {DeviceOp::restartCamera, "v1/restart", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::status},
    {DeviceOp::resetCamera, "v1/reset", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::status},
    {DeviceOp::setTimezone, "v1/time-config", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::record, {"tzName", "tzValue", "autoAdjust", "tzDistrict"}},
    {DeviceOp::firmwareUpgrade, "v1/upgrade-confirm", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::record, {"version"}},
    {DeviceOp::syncCloudStorPlan, "v1/cloud-stor-plan", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::status},
    {DeviceOp::formatTfCard, "v1/tfcard-format", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::status},
    {DeviceOp::unmountTfCard, "v1/tfcard-unmount", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::status, {"label"}},
    {DeviceOp::onvifConfig, "v1/onvif-config", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::status, {"enable", "port", "verify"}},
    {DeviceOp::localAccountConfig, "v1/local-account-config", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::status, {"deviceId", "username", "password", "_encode"}},
    {DeviceOp::lightingFreqConfig, "v1/lighting-freq-config", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::record, {"freqValue"}},
    {DeviceOp::snapshotResourceReauth, "v1/resource-reauth", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::record, {"did", "url", "resourceType", "storageMode"}},
    {DeviceOp::subsetPairingMode, "v1/sub-pairing-mode", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::status},
    {DeviceOp::actionDetectConfig, "v1/action-detect-config", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::record},
    {DeviceOp::indicatorLightConfig, "v1/indicator-light-config", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::record, {"enable"}},
    {DeviceOp::hibernateConfig, "v1/hibernate-config", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::record, {"enable"}},
    {DeviceOp::wlanOlineSet, "v1/wlan-online-set", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::record, {"ssid", "password"}},
    {DeviceOp::wlanOnlineResult, "v1/wlan-online-result", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::record, {"ssid"}},
    {DeviceOp::pelcoConfig, "v1/pelco-config", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::record, {"protocol", "baudRate"}},
    {DeviceOp::whiteLightConfig, "v1/white-light-config", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::record, {"lightMode"}},
    {DeviceOp::sirenControl, "v1/siren-control", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::record, {"toggle"}},
    {DeviceOp::sirenAutoControl, "v1/siren-config", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::record, {"toggle", "autoPolicy"}},
    {DeviceOp::FeedTimingConfig, "v1/feed-timing-config", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::record, {"timings"}},
    {DeviceOp::FeedManuallyCtrl, "v1/feed-manual-ctrl", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::record, {"feedQuantity"}},
    {DeviceOp::floodlightControl, "v1/floodlight-control", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::record, {"toggle", "brightness"}},
    {DeviceOp::rtspConfig, "v1/rtsp-config", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::record, {"enable", "port", "verify"}},
    {DeviceOp::pirConfig, "v1/pir-config", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::record, {"lingerDuration", "detectionRange", "level"}},
    {DeviceOp::detectionsConfig, "v1/detections-config", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::record, {"susceptiveness", "fullViewport", "areas"}},
    {DeviceOp::floodlightConfig, "v1/floodlight-config", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::record, {"toggle", "brightness", "autoPolicy", "timePolicies"}},
    {DeviceOp::privateRegionConfig, "v1/private-region-config", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::record, {"enable", "areas"}},
    {DeviceOp::autoHibernateConfig, "v1/auto-hibernate-config", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::record, {"enable", "timePolicies"}},
    {DeviceOp::batterySingleWakeUp, "v1/wakeup", BodyForm::deviceMeta, AddressKind::keepAlive, ReplyKind::record, {"deviceId"}},
    {DeviceOp::fetchDevConfig, DevConfigApi, BodyForm::plain, AddressKind::deviceDataCentre, ReplyKind::record},
    {DeviceOp::wipeData, "v1/wipe-data", BodyForm::plain, AddressKind::dataCentreService, ReplyKind::status},
    {DeviceOp::wipeDataOfDevice, "v1/wipe-data", BodyForm::plain, AddressKind::deviceDataCentre, ReplyKind::status},
    {DeviceOp::getCapability, "v1/capability", BodyForm::plain, AddressKind::capabilityService, ReplyKind::record},
}};
// clang-format on

constexpr const DeviceOperation& deviceOperation(DeviceOp op) {
  return kDeviceOperations[static_cast<std::size_t>(op)];
}

constexpr bool tableInOrder() {
  for (std::size_t i = 0; i < kDeviceOperations.size(); ++i)
    if (static_cast<std::size_t>(kDeviceOperations[i].op) != i) return false;
  return true;
}
static_assert(tableInOrder(), "kDeviceOperations rows follow DeviceOp");

// The reply of a status operation: a record without fields, whose content is dropped.
struct StatusReply : cloud::ResultModel {
  static constexpr auto fields() { return std::tuple<>(); }
};

// The reply record each operation decodes: StatusReply for status
// operations, SuccessResultModel for record operations not bound below.
template <DeviceOp Op>
struct OperationReply {
  using type = std::conditional_t<deviceOperation(Op).reply == ReplyKind::status, StatusReply,
                                  cloud::SuccessResultModel>;
};
#define NORVALE_OPERATION_REPLY(Op, Record) \
  template <>                               \
  struct OperationReply<DeviceOp::Op> {     \
    using type = Record;                    \
  };
NORVALE_OPERATION_REPLY(fetchCamerasInfos, CamerasModel)
NORVALE_OPERATION_REPLY(fetchDevicesInfos, CamerasModel)
NORVALE_OPERATION_REPLY(getSecToken, camera::LiveSecToken)
NORVALE_OPERATION_REPLY(getUploadToken, RscUploadTokenModel)
NORVALE_OPERATION_REPLY(setTimezone, TimeConfigModel)
NORVALE_OPERATION_REPLY(firmwareUpgrade, FwVersionUpgradeModel)
NORVALE_OPERATION_REPLY(lightingFreqConfig, LightingFreqModel)
NORVALE_OPERATION_REPLY(snapshotResourceReauth, SnapshotUrlReauthModel)
NORVALE_OPERATION_REPLY(actionDetectConfig, ActionDetectModel)
NORVALE_OPERATION_REPLY(wlanOnlineResult, WlanOnlineResultModel)
NORVALE_OPERATION_REPLY(fetchDevConfig, CamerasSummaryModel)
NORVALE_OPERATION_REPLY(getCapability, CapabilityModel)
#undef NORVALE_OPERATION_REPLY

}  // namespace norvale::devices
