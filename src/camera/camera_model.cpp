/*
 * Derives a camera record's display answers from its shared sub-records. The Wi-Fi signal is
 * chosen by device type and graded into icon names and localised texts, while the link type
 * selects offline, Wi-Fi or cable icons. Records are never changed in place: the siren setter
 * copies down to the trigger.
 */
#include "camera/camera_model.h"

#include <utility>

#include "foundation/camera_utils.h"
#include "foundation/localization.h"

namespace norvale::camera {
namespace {

// The device list's type of the camera; none without a device id.
std::optional<DeviceModeType> deviceTypeOfBase(const Shared<BaseSetting>& base) {
  if (!base || !base->deviceId) return std::nullopt;
  return CameraUtils::getDeviceModeType(*base->deviceId);
}

// "null" and "" count as no link type, as absent does.
bool isEmptyLink(const Text& link) { return !link || link->empty() || *link == "null"; }

// Grades a signal into an icon name: below 0 gives none, 0..24 the low name, then level 1 up to
// 50, 2 up to 75 and 3 above. For example, 60 with the camera prefix gives
// "icon_camera-signal_2_".
std::optional<std::string> signalIcon(int64_t signal, std::string_view low, std::string_view prefix) {
  if (signal < 0) return std::nullopt;
  if (signal <= 24) return std::string(low);
  const char level = signal <= 50 ? '1' : (signal <= 75 ? '2' : '3');
  return std::string(prefix) + level + "_";
}

}  // namespace

int64_t CameraModel::signalValue() const {
  // Battery types read the base block's own signal instead; either path gives -1 when the value is
  // absent.
  int64_t signal = networkConfig && networkConfig->wifiSignal ? *networkConfig->wifiSignal : -1;
  if (CameraUtils::isBatteryType(deviceTypeOfBase(base))) signal = base->wifiSignal.value_or(-1);
  return signal;
}

bool CameraModel::isOffline() const { return base && base->status() == CameraStatus::offline; }

bool CameraModel::isWifiLink() const {
  if (!networkConfig || !networkConfig->netLinkType) return false;
  const std::string& link = *networkConfig->netLinkType;
  if (link.size() != 4) return false;
  static constexpr std::string_view kWifi = "WIFI";
  for (size_t i = 0; i < 4; ++i) {
    // Upper-casing is ASCII-only, so "wifi" and "Wifi" match while "WIFI " or "Wi-Fi" do not.
    const char c = link[i] >= 'a' && link[i] <= 'z' ? static_cast<char>(link[i] - 'a' + 'A') : link[i];
    if (c != kWifi[i]) return false;
  }
  return true;
}

bool CameraModel::isCloudEnable() const {
  const std::string deviceId = base && base->deviceId ? *base->deviceId : std::string();
  bool enabled = cloudStorConfig && cloudStorConfig->enable.value_or(false);
  // For battery types the motion-detection switch replaces the cloud-storage one entirely, even
  // when cloud storage is on.
  if (CameraUtils::isBatteryType(deviceId)) enabled = actionDetectConfig && actionDetectConfig->enable;
  return enabled;
}

std::optional<int64_t> CameraModel::batteryCapacity() const {
  // Without a device id the answer is 0, not none; only the doorbell-station path can yield none
  // for a missing sub-record.
  if (!base || !base->deviceId) return 0;
  if (CameraUtils::getDeviceModeType(*base->deviceId) == DeviceModeType::stationDoorbell) {
    if (!batteryConfig) return std::nullopt;
    return batteryConfig->quantity;
  }
  return base->batteryCapacity;
}

std::optional<std::string> CameraModel::settingWifiSignalImage() const {
  return signalIcon(signalValue(), "icon_camera-signal_0_", "icon_camera-signal_");
}

std::optional<std::string> CameraModel::homeWifiSignalImage() const {
  return signalIcon(signalValue(), "icon_camera-signal_0_", "icon_wifi-signal_");
}

std::optional<std::string> CameraModel::wifiSignalStrengthString() const {
  const int64_t signal = signalValue();
  if (signal < 0) return std::nullopt;
  // 33 lies between the low and medium bands; it is read as low.
  if (signal <= 33) return CameraLocalizedString("set_low");
  if (signal <= 66) return CameraLocalizedString("set_medium");
  return CameraLocalizedString("set_high");
}

std::optional<std::string> CameraModel::settingHeaderNetworkImage() const {
  if (isOffline()) return "icon_camera-signal_offline_";
  // An absent network record is treated like an absent link type.
  if (isEmptyLink(networkConfig ? networkConfig->netLinkType : std::nullopt)) return std::nullopt;
  if (isWifiLink()) return settingWifiSignalImage();
  return "icon_camera-signal_cable_1_";
}

std::optional<std::string> CameraModel::homeNetworkImage() const {
  if (isOffline()) return "icon_wifi-signal_offline_";
  if (isEmptyLink(networkConfig ? networkConfig->netLinkType : std::nullopt)) return std::nullopt;
  if (isWifiLink()) return homeWifiSignalImage();
  return "icon_cable-signal_1_";
}

std::optional<std::string> CameraModel::playerNetworkImage() const {
  // Unlike the other image getters, an empty link type falls through to the cable icon here.
  if (isOffline()) return std::nullopt;
  if (isWifiLink()) return homeWifiSignalImage();
  return "icon_cable-signal_1_";
}

std::optional<std::string> CameraModel::settingHeaderNetworkString() const {
  if (isOffline()) return CameraLocalizedString("home_offline");
  if (!isWifiLink()) return CameraLocalizedString("set_wire");
  auto strength = wifiSignalStrengthString();
  // A missing RSSI counts as 0, so the text carries no dBm part. Signal 40 with RSSI -45 gives the
  // medium text followed by " -45dBm".
  const int64_t rssi = networkConfig && networkConfig->wifiRssi ? *networkConfig->wifiRssi : 0;
  if (rssi < 0 && strength) return *strength + " " + std::to_string(rssi) + "dBm";
  return strength;
}

std::shared_ptr<const CameraModel> CameraModel::withSirenTriggerEnable(std::string enable) const {
  // Only the record, the siren block and its trigger are copied; every other sub-record pointer is
  // shared with this record.
  if (!sirenConfig || !sirenConfig->autoPolicy) return nullptr;
  auto trigger = std::make_shared<AutoPolicy>(*sirenConfig->autoPolicy);
  trigger->enable = std::move(enable);
  auto siren = std::make_shared<SirenConfig>(*sirenConfig);
  siren->autoPolicy = std::move(trigger);
  auto record = std::make_shared<CameraModel>(*this);
  record->sirenConfig = std::move(siren);
  return record;
}

std::shared_ptr<const CameraModel> cameraModelFromJson(const Json& info) {
  if (!info.is_object()) return nullptr;
  auto record = std::make_shared<CameraModel>();
  // Fields are filled from the object as present; a non-object yields nullptr before any
  // allocation.
  cloud::fill(*record, info);
  return record;
}

}  // namespace norvale::camera
