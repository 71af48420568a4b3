#pragma once
// Every cloud operation of the account, device, capability, message-centre
// and diagnosis clients as one descriptor table: its path, body form,
// address, reply kind, method and, for rows whose caller passes only values,
// its data keys in wire order. The reply record type of a record or list row
// is bound at compile time by a specialisation of OperationReply in the layer
// that owns the record (account/uac_operations.h, devices/device_operations.h,
// messages/message_operations.h); a status row needs
// none. OperationSender (operation_sender.h) runs every row; an operation's
// own code only builds its data block. Each path is written here once.
#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>

#include "cloud/net_http_method.h"
#include "cloud/result_model.h"

namespace norvale::cloud {

// Paths the gate and the sender compare request paths against.
inline constexpr std::string_view RefreshTokenApi = "v1/refresh-token";
inline constexpr std::string_view ChallenageApi = "v3/outer-challenge";
inline constexpr std::string_view SignInApi = "v1/signin";
inline constexpr std::string_view DeviceListApi = "v3/device-list";
inline constexpr std::string_view SmsSignUpApi = "v2/sms-signup";
inline constexpr std::string_view SignUpApi = "v2/signup";
inline constexpr std::string_view AppStartupApi = "v1/app-startup";
inline constexpr std::string_view TimezonesApi = "v1/timezones";
inline constexpr std::string_view SignoutApi = "v3/signout";
inline constexpr std::string_view LogoutApi = "v3/logout";
inline constexpr std::string_view ResetPassword = "v2/reset-password";
inline constexpr std::string_view SmsResetPassword = "v2/sms-reset-password";
inline constexpr std::string_view AccountActiveApi = "v2/account-active";
inline constexpr std::string_view FastSignInApi = "v1/fast-signin";
inline constexpr std::string_view AccountNodeQueryApi = "v1/account-node-query";
inline constexpr std::string_view DevConfigApi = "v1/dev-config";
inline constexpr std::string_view FetchInfosApi = "v1/fetch-infos";

// How the data block becomes the body.
enum class BodyForm {
  deviceMeta,  // {"meta": meta + "deviceId", "data": data}
  plain,       // {"meta": meta, "data": data}
  caller,      // the caller's object is the whole body
  none,        // no body at all
};

// Where the request goes.
enum class AddressKind {
  accountService,     // the account service's base URL (a switch to "-acc." holds for the run)
  accountPortal,      // the account-service portal
  dataCentrePortal,   // the data-centre portal
  gateway,            // the device summary's gatewayUrl
  keepAlive,          // the device summary's appKeepAliveUrl
  deviceDataCentre,   // the device's own data centre (its context), else the portal
  dataCentreService,  // the data-centre service's base URL
  capabilityService,  // the capability service's base URL
  storePortal,        // the cloud-storage store portal's base URL
  cloudRecording,     // the device's cloud-recording service, resolved per call
  memoryCard,         // the camera's own memory-card service: outside the cloud, never signed
  emcPortal,          // the message-centre portal's base URL
  emcCentre,          // a camera's event message centre (its summary's emcUrl)
  probe,              // the caller's whole address, as given
};

// What the caller gets back.
enum class ReplyKind {
  record,  // one record and the error
  status,  // only the error
  list,    // the "result" list and the error
};

enum class CloudOp : std::size_t {
  // account service
  challenge,
  innerChallenge,
  auth,
  refreshAccessToken,
  baseNode,
  accountNode,
  fetchDeviceList,
  getCameraBindToken,
  getCameraBindStatus,
  checkBindStatus,
  changeNickname,
  unbindCamera,
  deleteAccount,
  regist,
  smsSignup,
  signupCheck,
  verifyCode,
  accountActive,
  emailCheck,
  emailBindRequest,
  emailBindVerify,
  changePassword,
  resetPassword,
  smsResetPassword,
  logout,
  fastSignin,
  fastLogout,
  shareCamera,
  getShareInvitesInfo,
  bindInviteCamera,
  unbindInvitedCamera,
  deleteShareEntry,
  deleteShareAll,
  disableShareEntry,
  enableShareEntry,
  createNewShare,
  modifyNewShare,
  delNewShare,
  receiveNewShare,
  delReceiveNewShare,
  getShareSendInfo,
  getShareReceiveInfo,
  addQuadGroup,
  deleQuadGroup,
  syncQuadGroup,
  renameQuadGroup,
  QuadGroupaddDevice,
  QuadGroupDeleDevice,
  pinnerAdd,
  pinnerDel,
  // device gateway, data centre and capability services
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
  // cloud recording (per device) and the camera's memory card
  getVideoList,
  getVideoList_ex,
  getGroupVideoCalendar,
  getGroupVideoCalendar_ex,
  deleteVideoList,
  getLocalVideoList,
  getLocalGroupVideoCalendar,
  deleteLocalVideoList,
  deleteBatteryCamLocalVideoList,
  // cloud-storage store portal
  fetchCloudPlanList,
  fetchOrderList_ex,
  orderRelevanceDevice,
  orderUnrelevanceDevice,
  requireOrder,
  cancelOrder,
  cancelContext,
  returnContext,
  deleteOrder,
  fetchTransactionList,
  orderReqnewAP,
  trialOrderReqnewAP,
  // message-centre portal
  fetchSystemMessageStatus,
  fetchSystemMessageList,
  fetchAlarmsSummary,
  fetchAlarmsSurvey,
  systemMessageGotone,
  // a camera's event message centre
  fetchAlarmsCalendar,
  fetchAlarmList,
  deleteAlarmsMessage,
  fetchFeedLogs,
  removeShareRel,
  // network diagnosis
  diagnoseUrl,
  count,
};

inline constexpr std::size_t kMaxDataKeys = 8;
// The data block's keys in wire order, for rows whose caller passes only the
// values; none where the caller builds the block or it is empty.
using DataKeys = std::array<std::string_view, kMaxDataKeys>;

struct CloudOperation {
  CloudOp op;
  std::string_view path;
  BodyForm body;
  AddressKind address;
  ReplyKind reply;
  NetHTTPMethod method = NetHTTPMethod::post;
  DataKeys keys{};
  // The path while the region switch is on, when it differs; read at every send.
  std::string_view regionPath{};
  // The path goes through the device-type rewrite of its device (apiAdapter).
  bool devicePath = false;
};

constexpr std::size_t dataKeyCount(const CloudOperation& row) {
  std::size_t n = 0;
  while (n < row.keys.size() && !row.keys[n].empty()) ++n;
  return n;
}

namespace rows {
using enum CloudOp;
using enum BodyForm;
using enum AddressKind;
using enum ReplyKind;
using enum NetHTTPMethod;
// clang-format off
inline constexpr std::array<CloudOperation, static_cast<std::size_t>(CloudOp::count)> kTable{{
    {challenge, ChallenageApi, plain, accountService, record},
    {innerChallenge, "v3/inner-challenge", plain, accountService, record},
    {auth, SignInApi, plain, accountService, record},
    {refreshAccessToken, RefreshTokenApi, plain, accountService, record},
    {baseNode, "v1/base-node-query", plain, accountPortal, record},
    {accountNode, AccountNodeQueryApi, plain, accountPortal, record},
    {fetchDeviceList, DeviceListApi, plain, accountService, record},
    {getCameraBindToken, "v3/req-bind", plain, accountService, record},
    {getCameraBindStatus, "v3/bind-status", plain, accountService, record},
    {checkBindStatus, "v3/check-bind", plain, accountService, record},
    {changeNickname, "v3/change-alias-name", plain, accountService, status},
    {unbindCamera, "v3/unbind", plain, accountService, status},
    {deleteAccount, LogoutApi, plain, accountService, status},
    {regist, SignUpApi, plain, accountService, status},
    {smsSignup, SmsSignUpApi, plain, accountService, status},
    {signupCheck, "v2/signup-check", plain, accountService, status},
    {verifyCode, "v2/verifycode", plain, accountService, status},
    {accountActive, AccountActiveApi, plain, accountService, status},
    {emailCheck, "v3/email-bind-check", plain, accountService, record},
    {emailBindRequest, "v3/email-bind-req", plain, accountService, record},
    {emailBindVerify, "v3/email-bind-verify", plain, accountService, record},
    {changePassword, "v3/change-password", plain, accountService, status},
    {resetPassword, ResetPassword, plain, accountService, status},
    {smsResetPassword, SmsResetPassword, plain, accountService, status},
    {logout, SignoutApi, plain, accountService, status},
    {fastSignin, FastSignInApi, plain, accountService, record},
    {fastLogout, "v3/fast-logout", plain, accountService, status},
    {shareCamera, "v3/share-camera", plain, accountService, record},
    {getShareInvitesInfo, "v1/get-share-info", plain, accountService, record},
    {bindInviteCamera, "v3/bind-invite-camera", plain, accountService, status},
    {unbindInvitedCamera, "v3/unbind-invite-camera", plain, accountService, status},
    {deleteShareEntry, "v1/delete-share-entry", plain, accountService, status},
    {deleteShareAll, "v3/delete-share-all", plain, accountService, status},
    {disableShareEntry, "v3/disable-share-entry", plain, accountService, status},
    {enableShareEntry, "v3/enable-share-entry", plain, accountService, status},
    {createNewShare, "v3/add-share-entry", plain, accountService, record},
    {modifyNewShare, "v1/set-share-entry", plain, accountService, status},
    {delNewShare, "v3/del-share-entry", plain, accountService, status},
    {receiveNewShare, "v3/receive-sharing", plain, accountService, status},
    {delReceiveNewShare, "v3/delete-sharing", plain, accountService, status},
    {getShareSendInfo, "v3/share-sending-info", plain, accountService, list},
    {getShareReceiveInfo, "v3/share-receiving-info", plain, accountService, list},
    {addQuadGroup, "v1/group/add", plain, accountService, status},
    {deleQuadGroup, "v1/group/del", plain, accountService, status},
    {syncQuadGroup, "v1/group/sync", plain, accountService, status},
    {renameQuadGroup, "v1/group/rename", plain, accountService, status},
    {QuadGroupaddDevice, "v1/group/add-entry", plain, accountService, status},
    {QuadGroupDeleDevice, "v1/group/del-entry", plain, accountService, status},
    {pinnerAdd, "v1/pinner/add", plain, accountService, status},
    {pinnerDel, "v1/pinner/del", plain, accountService, status},
    {fetchCamerasInfos, FetchInfosApi, plain, gateway, record, post, {"devices"}},
    {fetchDevicesInfos, FetchInfosApi, caller, gateway, record},
    {setAliasName, "v1/alias-name", plain, gateway, status, post, {"aliasName", "deviceId"}},
    {setLabelConfigName, "v1/label-config", plain, gateway, status, post, {"alias", "deviceId"}},
    {setMoveMonitorSetting, "v1/move-monitor-config", deviceMeta, gateway, status, post, {"enable", "genAlarmThumb", "susceptiveness", "policies"}},
    {nightVisionSetting, "v1/night-vision-config", deviceMeta, gateway, status, post, {"nightMode"}},
    {microphoneSetting, "v1/audio-config", deviceMeta, gateway, status, post, {"micEnable", "speakerVolume"}},
    {orientationSetting, "v1/orientation-config", deviceMeta, gateway, status, post, {"orientationValue"}},
    {localStorageSetting, "v1/local-stor-config", deviceMeta, gateway, status, post, {"enable", "nasPath", "playUrlRoot", "quality", "storageType", "triggerMode", "writeMode", "policies"}},
    {cloudStorageSetting, "v1/cloud-stor-config", deviceMeta, gateway, status, post, {"enable", "expireAt", "policies"}},
    {setCameraSnapshot, "v1/snapshot", deviceMeta, gateway, status, post, {"deviceId"}},
    {getUploadToken, "v1/upload-token", deviceMeta, gateway, record, post, {"resourceType"}},
    {uploadNotify, "v1/upload-notify", deviceMeta, gateway, status, post, {"resourceType", "resourceId", "storageMode", "fileName", "viewAngle", "context"}},
    {getSecToken, "v1/live-sec-token", deviceMeta, gateway, record, post, {"reqType", "quality"}},
    {ptzControl, "v1/ptz-control", deviceMeta, gateway, status, post, {"action"}},
    {viewAngleConfig, "v1/view-angle-config", deviceMeta, gateway, status, post, {"viewAngle", "name"}},
    {viewAngleRemove, "v1/view-angle-removal", deviceMeta, gateway, status, post, {"viewAngles"}},
    {viewAngleTurn, "v1/view-angle-turn", deviceMeta, gateway, status, post, {"viewAngle"}},
    {removeCamera, "v1/remove", deviceMeta, gateway, status},
    {restartCamera, "v1/restart", deviceMeta, gateway, status},
    {resetCamera, "v1/reset", deviceMeta, gateway, status},
    {setTimezone, "v1/time-config", deviceMeta, gateway, record, post, {"tzName", "tzValue", "autoAdjust", "tzDistrict"}},
    {firmwareUpgrade, "v1/upgrade-confirm", deviceMeta, gateway, record, post, {"version"}},
    {syncCloudStorPlan, "v1/cloud-stor-plan", deviceMeta, gateway, status},
    {formatTfCard, "v1/tfcard-format", deviceMeta, gateway, status},
    {unmountTfCard, "v1/tfcard-unmount", deviceMeta, gateway, status, post, {"label"}},
    {onvifConfig, "v1/onvif-config", deviceMeta, gateway, status, post, {"enable", "port", "verify"}},
    {localAccountConfig, "v1/local-account-config", deviceMeta, gateway, status, post, {"deviceId", "username", "password", "_encode"}},
    {lightingFreqConfig, "v1/lighting-freq-config", deviceMeta, gateway, record, post, {"freqValue"}},
    {snapshotResourceReauth, "v1/resource-reauth", deviceMeta, gateway, record, post, {"did", "url", "resourceType", "storageMode"}},
    {subsetPairingMode, "v1/sub-pairing-mode", deviceMeta, gateway, status},
    {actionDetectConfig, "v1/action-detect-config", deviceMeta, gateway, record},
    {indicatorLightConfig, "v1/indicator-light-config", deviceMeta, gateway, record, post, {"enable"}},
    {hibernateConfig, "v1/hibernate-config", deviceMeta, gateway, record, post, {"enable"}},
    {wlanOlineSet, "v1/wlan-online-set", deviceMeta, gateway, record, post, {"ssid", "password"}},
    {wlanOnlineResult, "v1/wlan-online-result", deviceMeta, gateway, record, post, {"ssid"}},
    {pelcoConfig, "v1/pelco-config", deviceMeta, gateway, record, post, {"protocol", "baudRate"}},
    {whiteLightConfig, "v1/white-light-config", deviceMeta, gateway, record, post, {"lightMode"}},
    {sirenControl, "v1/siren-control", deviceMeta, gateway, record, post, {"toggle"}},
    {sirenAutoControl, "v1/siren-config", deviceMeta, gateway, record, post, {"toggle", "autoPolicy"}},
    {FeedTimingConfig, "v1/feed-timing-config", deviceMeta, gateway, record, post, {"timings"}},
    {FeedManuallyCtrl, "v1/feed-manual-ctrl", deviceMeta, gateway, record, post, {"feedQuantity"}},
    {floodlightControl, "v1/floodlight-control", deviceMeta, gateway, record, post, {"toggle", "brightness"}},
    {rtspConfig, "v1/rtsp-config", deviceMeta, gateway, record, post, {"enable", "port", "verify"}},
    {pirConfig, "v1/pir-config", deviceMeta, gateway, record, post, {"lingerDuration", "detectionRange", "level"}},
    {detectionsConfig, "v1/detections-config", deviceMeta, gateway, record, post, {"susceptiveness", "fullViewport", "areas"}},
    {floodlightConfig, "v1/floodlight-config", deviceMeta, gateway, record, post, {"toggle", "brightness", "autoPolicy", "timePolicies"}},
    {privateRegionConfig, "v1/private-region-config", deviceMeta, gateway, record, post, {"enable", "areas"}},
    {autoHibernateConfig, "v1/auto-hibernate-config", deviceMeta, gateway, record, post, {"enable", "timePolicies"}},
    {batterySingleWakeUp, "v1/wakeup", deviceMeta, keepAlive, record, post, {"deviceId"}},
    {fetchDevConfig, DevConfigApi, plain, deviceDataCentre, record},
    {wipeData, "v1/wipe-data", plain, dataCentreService, status},
    {wipeDataOfDevice, "v1/wipe-data", plain, deviceDataCentre, status},
    {getCapability, "v1/capability", plain, capabilityService, record},
    {getVideoList, "v1/group-list", plain, cloudRecording, record, post, {"deviceId", "accessKey", "tzValue", "dayStartTs", "dayEndTs"}, {}, true},
    {getVideoList_ex, "v1/group-list-ex", plain, cloudRecording, record, post, {"masterUid", "deviceId", "accessKey", "tzValue", "dayStartTs", "dayEndTs"}, {}, true},
    {getGroupVideoCalendar, "v1/group-calendar", plain, cloudRecording, record, post, {"deviceId", "accessKey", "tzValue"}, {}, true},
    {getGroupVideoCalendar_ex, "v1/group-calendar-ex", plain, cloudRecording, record, post, {"masterUid", "deviceId", "accessKey", "tzValue"}, {}, true},
    {deleteVideoList, "v1/remove-groups", plain, cloudRecording, status, post, {"deviceId", "accessKey", "start", "end", "tzValue", "relDays"}, {}, true},
    {getLocalVideoList, "v1/group-list", plain, memoryCard, record, post, {"deviceId", "accessKey", "dayStartTs", "dayEndTs"}},
    {getLocalGroupVideoCalendar, "v1/group-calendar", plain, memoryCard, record, post, {"deviceId", "accessKey"}},
    {deleteLocalVideoList, "v1/remove-groups", plain, memoryCard, status, post, {"deviceId", "accessKey", "start", "end", "tzValue", "relDays"}},
    {deleteBatteryCamLocalVideoList, "v1/remove-groups", plain, memoryCard, status, post, {"deviceId", "accessKey", "deleteList", "tzValue"}},
    {fetchCloudPlanList, "v4/plan-list-ext", plain, storePortal, record, post, {"supportDevTypeName", "saleRegion"}, "v1/plan-list-ext"},
    {fetchOrderList_ex, "v4/order-list-ex", plain, storePortal, record},
    {orderRelevanceDevice, "v4/order-rel-device", plain, storePortal, record},
    {orderUnrelevanceDevice, "v4/order-unrel-device", plain, storePortal, status, post, {"orderId", "did"}},
    {requireOrder, "v4/order-reqnew", plain, storePortal, record, post, {}, "v1/order-reqnew"},
    {cancelOrder, "v2/order-cancel", plain, storePortal, record, post, {"orderId"}, "v1/order-cancel"},
    {cancelContext, "v2/paypal-cancel", plain, storePortal, record, post, {"context", "orderId"}},
    {returnContext, "v2/paypal-return", plain, storePortal, record, post, {"context", "orderId"}},
    {deleteOrder, "v1/order-remove", plain, storePortal, record, post, {"orderId"}},
    {fetchTransactionList, "v1/transaction-list", plain, storePortal, record, post, {"orderId", "refresh"}},
    {orderReqnewAP, "v1/order-reqnew-chn", plain, storePortal, record},
    {trialOrderReqnewAP, "v1/trial-order-reqnew-chn", plain, storePortal, record},
    {fetchSystemMessageStatus, "v1/sysmsg-status", plain, emcPortal, record, post, {"appVendorCode"}},
    {fetchSystemMessageList, "v1/sysmsg-list", plain, emcPortal, record, post, {"appVendorCode"}},
    {fetchAlarmsSummary, "v1/alarms-summary", plain, emcPortal, record},
    {fetchAlarmsSurvey, "v1/alarms-survey", plain, emcPortal, record},
    {systemMessageGotone, "v1/sysmsg-gotone", plain, emcPortal, record, post, {"msgid"}},
    {fetchAlarmsCalendar, "v1/alarms-calendar", plain, emcCentre, record, post, {"tzValue", "deviceId", "accessKey"}, {}, true},
    {fetchAlarmList, "v1/alarms-list", plain, emcCentre, record, post, {"deviceId", "accessKey", "tzValue", "cdate", "limit", "today", "todayFirst", "ctime"}, {}, true},
    {deleteAlarmsMessage, "v1/alarms-remove", plain, emcCentre, record, post, {"deviceId", "accessKey", "cdate", "ctss", "devTzName"}, {}, true},
    {fetchFeedLogs, "v1/feedlogs-list", plain, emcCentre, record, post, {"ctime", "deviceId"}, {}, true},
    {removeShareRel, "v1/remove-share-rel", plain, emcCentre, record, post, {"deviceId", "slaveUid"}},
    {diagnoseUrl, "", none, probe, status, get},
}};
// clang-format on
}  // namespace rows

inline constexpr const auto& kCloudOperations = rows::kTable;

constexpr const CloudOperation& cloudOperation(CloudOp op) {
  return kCloudOperations[static_cast<std::size_t>(op)];
}

constexpr bool cloudOperationsInOrder() {
  for (std::size_t i = 0; i < kCloudOperations.size(); ++i)
    if (static_cast<std::size_t>(kCloudOperations[i].op) != i) return false;
  return true;
}
static_assert(cloudOperationsInOrder(), "rows follow the order of CloudOp");

// The declared reply of a status row: a record without fields, only the
// envelope's verdict counts.
struct StatusReply : ResultModel {
  static constexpr auto fields() { return std::tuple<>(); }
};

// The reply record of a record or list row; the owning layer specialises it.
// Left undefined so that a row without its binding does not compile.
template <CloudOp Op>
struct OperationReply;

// Binds a record row's reply record; written inside namespace norvale::cloud
// by the layer that owns the record.
#define NORVALE_OPERATION_REPLY(Op, Record) \
  template <>                               \
  struct OperationReply<CloudOp::Op> {      \
    using type = Record;                    \
  };

namespace detail {
template <CloudOp Op, bool Status = cloudOperation(Op).reply == ReplyKind::status>
struct ReplyOf {
  using type = typename OperationReply<Op>::type;
};
template <CloudOp Op>
struct ReplyOf<Op, true> {
  using type = StatusReply;
};
}  // namespace detail

template <CloudOp Op>
using OperationReplyT = typename detail::ReplyOf<Op>::type;

}  // namespace norvale::cloud
