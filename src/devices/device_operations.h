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

NORVALE_OPERATION_REPLY(fetchCamerasInfos, devices::CamerasModel)
NORVALE_OPERATION_REPLY(fetchDevicesInfos, devices::CamerasModel)
NORVALE_OPERATION_REPLY(getSecToken, camera::LiveSecToken)
NORVALE_OPERATION_REPLY(getUploadToken, devices::RscUploadTokenModel)
NORVALE_OPERATION_REPLY(setTimezone, devices::TimeConfigModel)
NORVALE_OPERATION_REPLY(firmwareUpgrade, devices::FwVersionUpgradeModel)
NORVALE_OPERATION_REPLY(lightingFreqConfig, devices::LightingFreqModel)
NORVALE_OPERATION_REPLY(snapshotResourceReauth, devices::SnapshotUrlReauthModel)
NORVALE_OPERATION_REPLY(actionDetectConfig, devices::ActionDetectModel)
NORVALE_OPERATION_REPLY(wlanOnlineResult, devices::WlanOnlineResultModel)
NORVALE_OPERATION_REPLY(fetchDevConfig, devices::CamerasSummaryModel)
NORVALE_OPERATION_REPLY(getCapability, devices::CapabilityModel)
// Rows whose reply carries no data beyond the envelope.
NORVALE_OPERATION_REPLY(indicatorLightConfig, SuccessResultModel)
NORVALE_OPERATION_REPLY(hibernateConfig, SuccessResultModel)
NORVALE_OPERATION_REPLY(wlanOlineSet, SuccessResultModel)
NORVALE_OPERATION_REPLY(pelcoConfig, SuccessResultModel)
NORVALE_OPERATION_REPLY(whiteLightConfig, SuccessResultModel)
NORVALE_OPERATION_REPLY(sirenControl, SuccessResultModel)
NORVALE_OPERATION_REPLY(sirenAutoControl, SuccessResultModel)
NORVALE_OPERATION_REPLY(FeedTimingConfig, SuccessResultModel)
NORVALE_OPERATION_REPLY(FeedManuallyCtrl, SuccessResultModel)
NORVALE_OPERATION_REPLY(floodlightControl, SuccessResultModel)
NORVALE_OPERATION_REPLY(rtspConfig, SuccessResultModel)
NORVALE_OPERATION_REPLY(pirConfig, SuccessResultModel)
NORVALE_OPERATION_REPLY(detectionsConfig, SuccessResultModel)
NORVALE_OPERATION_REPLY(floodlightConfig, SuccessResultModel)
NORVALE_OPERATION_REPLY(privateRegionConfig, SuccessResultModel)
NORVALE_OPERATION_REPLY(autoHibernateConfig, SuccessResultModel)
NORVALE_OPERATION_REPLY(batterySingleWakeUp, SuccessResultModel)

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
