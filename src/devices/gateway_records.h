#pragma once
// Reply records of the device gateway: the settings queries ("v1/fetch-infos":
// {"infos": [{"did": ..., "info": {camera settings record}}, ...]}) and the
// records of the settings, maintenance, storage, lighting and network
// operations. Keys are the field names; nothing is renamed or converted.
// Filled once by the field mapping; read from any thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "camera/camera_model.h"
#include "cloud/json_mapping.h"
#include "cloud/result_model.h"

namespace norvale::devices {

struct CameraInfoModel : cloud::ResultModel {
  std::optional<std::string> did;
  std::shared_ptr<const camera::CameraModel> info;
  static constexpr auto fields() {
    return std::make_tuple(cloud::field("did", &CameraInfoModel::did),
                           cloud::field("info", &CameraInfoModel::info));
  }
};

struct CamerasModel : cloud::ResultModel {
  std::optional<std::vector<CameraInfoModel>> infos;
  static constexpr auto fields() { return std::make_tuple(cloud::field("infos", &CamerasModel::infos)); }
};

// An upload grant for one camera resource ("v1/upload-token").
struct RscUploadTokenModel : cloud::ResultModel {
  std::optional<std::string> resourceType;
  std::optional<std::string> resourceId;
  std::optional<std::string> storageMode;
  std::optional<std::string> context;
  std::optional<std::string> uploadToken;
  std::optional<std::string> uploadUrl;
  std::optional<std::string> viewAngle;
  std::optional<std::int64_t> uploadTokenExpire;
  static constexpr auto fields() {
    using U = RscUploadTokenModel;
    return std::make_tuple(
        cloud::field("resourceType", &U::resourceType), cloud::field("resourceId", &U::resourceId),
        cloud::field("storageMode", &U::storageMode), cloud::field("context", &U::context),
        cloud::field("uploadToken", &U::uploadToken), cloud::field("uploadUrl", &U::uploadUrl),
        cloud::field("viewAngle", &U::viewAngle), cloud::field("uploadTokenExpire", &U::uploadTokenExpire));
  }
};

// An object-storage upload credential; no operation decodes one yet.
struct OssUploadToken : cloud::ResultModel {
  std::optional<std::string> region;
  std::optional<std::string> name;
  std::optional<std::string> id;
  std::optional<std::string> accessKeyId;
  std::optional<std::string> accessKeySecret;
  std::optional<std::string> stsToken;
  std::optional<std::string> endpoint;
  static constexpr auto fields() {
    using O = OssUploadToken;
    return std::make_tuple(cloud::field("region", &O::region), cloud::field("name", &O::name),
                           cloud::field("id", &O::id), cloud::field("accessKeyId", &O::accessKeyId),
                           cloud::field("accessKeySecret", &O::accessKeySecret),
                           cloud::field("stsToken", &O::stsToken), cloud::field("endpoint", &O::endpoint));
  }
};

struct TimeZoneDataModel : cloud::ResultModel {
  std::optional<std::string> autoAdjust;
  std::optional<std::string> tzName;
  std::optional<std::string> tzValue;
  static constexpr auto fields() {
    using T = TimeZoneDataModel;
    return std::make_tuple(cloud::field("autoAdjust", &T::autoAdjust), cloud::field("tzName", &T::tzName),
                           cloud::field("tzValue", &T::tzValue));
  }
};

// The reply of the time-zone setting ("v1/time-config").
struct TimeConfigModel : cloud::ResultModel {
  std::optional<std::string> value;
  std::optional<TimeZoneDataModel> data;
  static constexpr auto fields() {
    return std::make_tuple(cloud::field("value", &TimeConfigModel::value),
                           cloud::field("data", &TimeConfigModel::data));
  }
};

// The reply of the firmware-upgrade confirmation ("v1/upgrade-confirm").
struct FwVersionUpgradeModel : cloud::ResultModel {
  bool success = false;
  static constexpr auto fields() {
    return std::make_tuple(cloud::field("success", &FwVersionUpgradeModel::success));
  }
};

struct LightingFreqModel : cloud::ResultModel {
  bool value = false;
  static constexpr auto fields() { return std::make_tuple(cloud::field("value", &LightingFreqModel::value)); }
};

struct ActionDetectModel : cloud::ResultModel {
  bool value = false;
  static constexpr auto fields() { return std::make_tuple(cloud::field("value", &ActionDetectModel::value)); }
};

// A stored snapshot's re-authorised address ("v1/resource-reauth").
struct SnapshotUrlReauthModel : cloud::ResultModel {
  std::optional<std::string> url;
  std::optional<std::string> did;
  std::optional<std::string> resourceType;
  static constexpr auto fields() {
    using S = SnapshotUrlReauthModel;
    return std::make_tuple(cloud::field("url", &S::url), cloud::field("did", &S::did),
                           cloud::field("resourceType", &S::resourceType));
  }
};

// The outcome of a Wi-Fi change as the camera reported it.
enum class OnlineSetResult : std::int64_t {
  NotDefine = 0,
  Success = 1,
  ErrorPassword = 2,
  NoneSsid = 3,
  OtherError = 9,
};
// None for any other integer.
std::optional<OnlineSetResult> onlineSetResultFromRaw(std::int64_t raw);

// The reply of the Wi-Fi change query ("v1/wlan-online-result").
struct WlanOnlineResultModel : cloud::ResultModel {
  std::optional<std::string> ssid;
  std::optional<std::int64_t> result;
  std::optional<std::string> setTs;
  std::optional<std::string> notifyTs;
  static constexpr auto fields() {
    using W = WlanOnlineResultModel;
    return std::make_tuple(cloud::field("ssid", &W::ssid), cloud::field("result", &W::result),
                           cloud::field("setTs", &W::setTs), cloud::field("notifyTs", &W::notifyTs));
  }

  // `result` read as a case (0 when absent); NotDefine for a code with no case.
  OnlineSetResult onlineSetResult() const;
};

}  // namespace norvale::devices
