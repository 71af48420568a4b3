#pragma once
// The per-device cloud operations of the device-gateway, data-centre and
// capability services as one descriptor table: each operation's path, body
// form, address and reply kind, with its reply record type bound at compile
// time (OperationReply). DeviceOperationSender runs every row through one
// skeleton; an operation's own code only builds its data block.
#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>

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
  getSecToken,
  ptzControl,
  batterySingleWakeUp,
  fetchDevConfig,
  wipeData,
  wipeDataOfDevice,
  getCapability,
  count,
};

struct DeviceOperation {
  DeviceOp op;
  std::string_view path;
  BodyForm body;
  AddressKind address;
  ReplyKind reply;
};

inline constexpr std::string_view FetchInfosApi = "v1/fetch-infos";
inline constexpr std::string_view DevConfigApi = "v1/dev-config";

inline constexpr std::array<DeviceOperation, static_cast<std::size_t>(DeviceOp::count)> kDeviceOperations{{
    {DeviceOp::fetchCamerasInfos, FetchInfosApi, BodyForm::plain, AddressKind::gateway, ReplyKind::record},
    {DeviceOp::fetchDevicesInfos, FetchInfosApi, BodyForm::caller, AddressKind::gateway, ReplyKind::record},
    {DeviceOp::getSecToken, "v1/live-sec-token", BodyForm::deviceMeta, AddressKind::gateway,
     ReplyKind::record},
    {DeviceOp::ptzControl, "v1/ptz-control", BodyForm::deviceMeta, AddressKind::gateway, ReplyKind::status},
    {DeviceOp::batterySingleWakeUp, "v1/wakeup", BodyForm::deviceMeta, AddressKind::keepAlive,
     ReplyKind::record},
    {DeviceOp::fetchDevConfig, DevConfigApi, BodyForm::plain, AddressKind::deviceDataCentre,
     ReplyKind::record},
    {DeviceOp::wipeData, "v1/wipe-data", BodyForm::plain, AddressKind::dataCentreService, ReplyKind::status},
    {DeviceOp::wipeDataOfDevice, "v1/wipe-data", BodyForm::plain, AddressKind::deviceDataCentre,
     ReplyKind::status},
    {DeviceOp::getCapability, "v1/capability", BodyForm::plain, AddressKind::capabilityService,
     ReplyKind::record},
}};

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

// The reply record each operation decodes; status operations bind StatusReply.
template <DeviceOp Op>
struct OperationReply {
  using type = StatusReply;
};
template <>
struct OperationReply<DeviceOp::fetchCamerasInfos> {
  using type = CamerasModel;
};
template <>
struct OperationReply<DeviceOp::fetchDevicesInfos> {
  using type = CamerasModel;
};
template <>
struct OperationReply<DeviceOp::getSecToken> {
  using type = camera::LiveSecToken;
};
template <>
struct OperationReply<DeviceOp::batterySingleWakeUp> {
  using type = cloud::SuccessResultModel;
};
template <>
struct OperationReply<DeviceOp::fetchDevConfig> {
  using type = CamerasSummaryModel;
};
template <>
struct OperationReply<DeviceOp::getCapability> {
  using type = CapabilityModel;
};

}  // namespace norvale::devices
