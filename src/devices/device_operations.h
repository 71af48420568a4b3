#pragma once
// The reply records of the device-gateway, data-centre and capability rows
// of the operation table (cloud/cloud_operations.h). Status rows decode
// nothing and need no entry. DeviceOperationSender resolves a row's device
// address and sends it through the one OperationSender.
#include "camera/stream_records.h"
#include "cloud/cloud_operations.h"
#include "cloud/result_model.h"
#include "devices/gateway_records.h"
#include "devices/summary_records.h"
#include "devices/w_capability.h"

namespace norvale::cloud {

template <>
struct OperationReply<CloudOp::fetchCamerasInfos> {
  using type = devices::CamerasModel;
};
template <>
struct OperationReply<CloudOp::fetchDevicesInfos> {
  using type = devices::CamerasModel;
};
template <>
struct OperationReply<CloudOp::getSecToken> {
  using type = camera::LiveSecToken;
};
template <>
struct OperationReply<CloudOp::batterySingleWakeUp> {
  using type = SuccessResultModel;
};
template <>
struct OperationReply<CloudOp::fetchDevConfig> {
  using type = devices::CamerasSummaryModel;
};
template <>
struct OperationReply<CloudOp::getCapability> {
  using type = devices::CapabilityModel;
};

}  // namespace norvale::cloud

namespace norvale::devices {

using DeviceOp = cloud::CloudOp;
using cloud::AddressKind;
using cloud::BodyForm;
using cloud::ReplyKind;
using cloud::StatusReply;

template <DeviceOp Op>
struct OperationReply {
  using type = cloud::OperationReplyT<Op>;
};

}  // namespace norvale::devices
