#pragma once
// DeviceNetManager: the client of each device's cloud gateway. Every
// operation is one POST to an address from the device's data-centre summary
// (the gateway address; the keep-alive address for the wake-up), built from
// its row of the operation table (cloud/cloud_operations.h): the path, the body
// form, the reply, and the data keys its arguments fill in that order.
// Arguments are sent as given: nothing is trimmed, checked or left out
// because it is empty.
//
// Results: each operation ends in at most one completion: a reply record (or
// none when the server succeeds without one) and an error, or only an error
// for status operations. A device without a usable address fails at once,
// on the calling thread before the call returns, with code -1 and "camera
// info error", and nothing is sent. A usable address is a non-empty https
// URL: an empty or plain-text address is missing, never a request to
// "/v1/...". Completions of sent requests run where the sender calls them
// (the main thread); a session-ending reply (1008) completes nothing.
//
// Threads: any; the client keeps no state and reads the device list manager
// through its locked accessors.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "camera/feed_records.h"
#include "camera/lighting_records.h"
#include "camera/policy.h"
#include "camera/stream_records.h"
#include "cloud/json_mapping.h"
#include "cloud/result_model.h"
#include "devices/device_operation_sender.h"
#include "devices/gateway_records.h"
#include "devices/operation_data.h"
#include "foundation/product_catalog.h"

namespace norvale::devices {

class DevicesManager;

// One time policy of a settings operation: the camera's "policies" carry
// three, numbered "1" (whole day), "2" and "3". `format` goes out for local
// recording only.
struct ScheduleWindow {
  std::string enable;
  std::string startTime;
  std::string endTime;
  std::vector<std::string> weekDays;
  std::string format;
};

class DeviceNetManager {
 public:
  using TypesDic = std::map<std::string, DeviceModeType>;
  using Windows = std::array<ScheduleWindow, 3>;
  template <class Reply>
  using Completion = RecordCompletion<Reply>;
  using Success = RecordCompletion<cloud::SuccessResultModel>;

  // The one client, over DevicesManager::sharedInstance().
  static DeviceNetManager& sharedInstance();
  // A client over another manager (tests, tools); `devices` must outlive it.
  explicit DeviceNetManager(DevicesManager& devices) : sender_(devices) {}

  // Settings records of cameras that share the first id's gateway: one entry
  // {"did", "dtype", "scopes", "isShare"} per id with a type (the table's,
  // else the list entry's). An empty list completes (none, none) at once.
  void fetchCamerasInfos(const std::vector<std::string>& deviceIds, const TypesDic& deviceTypesDic,
                         const std::vector<std::string>& scopes, RecordCompletion<CamerasModel> complete);
  // The same query with the caller's object as the whole body.
  void fetchDevicesInfos(const std::vector<std::string>& deviceIds, cloud::OrderedJson params,
                         RecordCompletion<CamerasModel> complete);
  // A live security token: {"reqType", "quality"}.
  void getSecToken(const std::string& deviceId, const std::string& reqType, const std::string& quality,
                   RecordCompletion<camera::LiveSecToken> complete);
  // Pan-tilt: {"action"}; status reply.
  void ptzControl(const std::string& deviceId, const std::string& action, StatusCompletion complete);
  // Battery wake-up to the keep-alive address: {"deviceId"}.
  void BatterySingleWakeUp(const std::string& deviceId, RecordCompletion<cloud::SuccessResultModel> complete);

  // Camera settings; status replies. The two naming operations carry the id
  // in the data block and not in the meta block.
  void setAliasName(const std::string& deviceId, const std::string& aliasName, StatusCompletion complete);
  void setLabelConfigName(const std::string& deviceId, const std::string& aliasName,
                          StatusCompletion complete);
  // "genAlarmThumb" goes out as the text's integer, 0 when it is not one.
  void setMoveMonitorSetting(const std::string& deviceId, const std::string& enable,
                             const std::string& susceptiveness, const std::string& genAlarmThumb,
                             const Windows& windows, StatusCompletion complete);
  void nightVisionSetting(const std::string& deviceId, const std::string& nightMode,
                          StatusCompletion complete);
  void microphoneSetting(const std::string& deviceId, const std::string& micEnable,
                         const std::string& speakerVolume, StatusCompletion complete);
  void orientationSetting(const std::string& deviceId, const std::string& orientationValue,
                          StatusCompletion complete);
  void localStorageSetting(const std::string& deviceId, const std::string& enable, const std::string& nasPath,
                           const std::string& playUrlRoot, const std::string& quality,
                           const std::string& storageType, const std::string& triggerMode,
                           const std::string& writeMode, const Windows& windows, StatusCompletion complete);
  void cloudStorageSetting(const std::string& deviceId, const std::string& enable, const Windows& windows,
                           const std::string& expireAt, StatusCompletion complete);

  // Snapshot and camera resource uploads.
  void setCameraSnapshot(const std::string& deviceId, StatusCompletion complete);
  void getUploadToken(const std::string& deviceId, const std::string& resourceType,
                      Completion<RscUploadTokenModel> complete);
  void uploadNotify(const std::string& deviceId, const std::string& resourceType,
                    const std::string& resourceId, const std::string& fileName, const std::string& viewAngle,
                    const std::string& context, const std::string& storageMode, StatusCompletion complete);

  // View angles, maintenance and storage; status replies unless a record is named.
  void viewAngleConfig(const std::string& deviceId, const std::string& viewAngle, const std::string& name,
                       StatusCompletion complete);
  void viewAngleRemove(const std::string& deviceId, const std::vector<std::string>& viewAngles,
                       StatusCompletion complete);
  void viewAngleTurn(const std::string& deviceId, const std::string& viewAngle, StatusCompletion complete);
  void removeCamera(const std::string& deviceId, StatusCompletion complete);
  void restartCamera(const std::string& deviceId, StatusCompletion complete);
  void resetCamera(const std::string& deviceId, StatusCompletion complete);
  // "tzDistrict" only when given.
  void setTimezone(const std::string& deviceId, const std::string& tzName, const std::string& tzValue,
                   const std::string& autoAdjust, const std::optional<std::string>& tzDistrict,
                   Completion<TimeConfigModel> complete);
  void firmwareUpgrade(const std::string& deviceId, const std::string& version,
                       Completion<FwVersionUpgradeModel> complete);
  // The caller's object is the data block.
  void syncCloudStorPlan(const std::string& deviceId, cloud::OrderedJson params, StatusCompletion complete);
  void formatTfCard(const std::string& deviceId, StatusCompletion complete);
  void unmountTfCard(const std::string& deviceId, const std::string& label, StatusCompletion complete);
  void onvifConfig(const std::string& deviceId, const std::string& enable, const std::string& port,
                   const std::string& verify, StatusCompletion complete);
  // The password goes out as the caller gives it beside "_encode": "base64"
  // (the cameras read it so); it is never logged.
  void localAccountConfig(const std::string& deviceId, const std::string& username,
                          const std::string& password, StatusCompletion complete);

  // Lighting, detection, power, network and feeding.
  void lightingFreqConfig(const std::string& deviceId, std::int64_t freqValue,
                          Completion<LightingFreqModel> complete);
  void snapshotResourceReauth(const std::string& deviceId, const std::string& snapshotUrl,
                              const std::string& resourceType, const std::string& storageMode,
                              Completion<SnapshotUrlReauthModel> complete);
  void subsetPairingMode(const std::string& deviceId, StatusCompletion complete);
  // The caller's object is the data block.
  void actionDetectConfig(const std::string& deviceId, cloud::OrderedJson params,
                          Completion<ActionDetectModel> complete);
  void indicatorLightConfig(const std::string& deviceId, const std::string& enable, Success complete);
  void hibernateConfig(const std::string& deviceId, const std::string& enable, Success complete);
  // The password goes out as given; it is never logged.
  void wlanOlineSet(const std::string& deviceId, const std::string& ssid, const std::string& password,
                    Success complete);
  void wlanOnlineResult(const std::string& deviceId, const std::string& ssid,
                        Completion<WlanOnlineResultModel> complete);
  void pelcoConfig(const std::string& deviceId, const std::string& protocolStr, const std::string& baudRate,
                   Success complete);
  void whiteLightConfig(const std::string& deviceId, std::int64_t lightMode, Success complete);
  void sirenControl(const std::string& deviceId, bool isOn, Success complete);
  // Sends the cached siren setting with its automatic trigger's enable set
  // to `isOn`. The cached record changes only once the gateway accepts it;
  // a failure, or a device without a gateway, leaves it as it was.
  void sirenAutoControl(const std::string& deviceId, const std::string& isOn, Success complete);
  void FeedTimingConfig(const std::string& deviceId, const std::vector<camera::timingsModel>& timings,
                        Success complete);
  void FeedManuallyCtrl(const std::string& deviceId, const std::string& feedQuantity, Success complete);
  void floodlightControl(const std::string& deviceId, bool isOn, const std::string& brightness,
                         Success complete);
  void rtspConfig(const std::string& deviceId, const std::string& enable, const std::string& port,
                  const std::string& verify, Success complete);
  void pirConfig(const std::string& deviceId, const std::string& level, std::int64_t lingerDuration,
                 std::int64_t detectionRange, Success complete);
  // "areas" only when given; an empty list goes out empty.
  void detectionsConfig(const std::string& deviceId, std::int64_t susceptiveness,
                        const std::string& fullViewport, const std::optional<std::vector<std::string>>& areas,
                        Success complete);
  // "autoPolicy" and "timePolicies" only when given.
  void floodlightConfig(const std::string& deviceId, const std::string& toggle, const std::string& brightness,
                        const std::optional<camera::AutoPolicy>& autoPolicy,
                        const std::optional<std::vector<camera::TimePolicy>>& timePolices, Success complete);
  void privateRegionConfig(const std::string& deviceId, const std::string& enable,
                           const std::optional<std::vector<std::string>>& areas, Success complete);
  // Always three windows numbered "1" to "3", from the first three policies
  // given; a missing policy (none given, or fewer than three) is a disabled
  // window with its defaults.
  void autoHibernateConfig(const std::string& deviceId, const std::string& enable,
                           const std::optional<std::vector<camera::Policy>>& timePolices, Success complete);

  // The skeleton every operation runs (device_operation_sender.h).
  DeviceOperationSender& sender() { return sender_; }

 private:
  // The keyed operation `Op` for one device: its data block from `values`,
  // then the row's send.
  template <DeviceOp Op, class Complete, class... Values>
  void run(const std::string& deviceId, Complete complete, const Values&... values);

  DeviceOperationSender sender_;
};

template <DeviceOp Op, class Complete, class... Values>
void DeviceNetManager::run(const std::string& deviceId, Complete complete, const Values&... values) {
  auto data = operationData<Op>(values...);
  if constexpr (cloud::cloudOperation(Op).reply == ReplyKind::status)
    sender_.sendStatus<Op>(deviceId, deviceId, std::move(data), std::move(complete));
  else
    sender_.send<Op>(deviceId, deviceId, std::move(data), std::move(complete));
}

}  // namespace norvale::devices
