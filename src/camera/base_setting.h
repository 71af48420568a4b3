#pragma once
// BaseSetting: the base block of a camera record (identity, cloud online
// state, firmware versions, access key, public address, battery and Wi-Fi
// readings), and CameraStatus, the online state derived from it.
//
// A plain value filled once by the mapping; safe to read from any thread.
#include <cstdint>

#include "camera/record_base.h"

namespace norvale::camera {

// The cloud online code. Every online test compares with `online`.
enum class CameraStatus : int64_t { offline = 1, online = 2, upgrading = 4, hibernating = 8 };

// The case of a raw code; none for any value but 1, 2, 4 and 8.
std::optional<CameraStatus> cameraStatusFromRaw(int64_t raw);

struct BaseSetting : ResultModel {
  Text whiteBalance;
  Text freqValue;
  Text nightMode;
  std::string lightMode = "0";
  Text orientationValue;
  Text aliasName;
  Text deviceId;    // the derived operations of the camera record look the device type up by it
  Text deviceMode;  // model text of the camera's row
  Text endpoint;
  Text fwVersion;
  Text newFwVersion;
  Text onlineModified;
  int64_t onlineStatus = 1;  // raw CameraStatus; missing reads as offline
  Text remoteAddr;           // public address as the cloud sees it
  Text tunnelSyncTime;
  Text vendorCode;
  Text snapshotTs;
  Text snapshotUrl;
  Text accessKey;  // the device session's key; a secret, never logged
  std::optional<int64_t> batteryCapacity;
  std::optional<int64_t> wifiSignal;
  Text batteryCapacityTs;
  Text channelId;
  std::optional<int64_t> chargeStatus;  // 1 while charging
  Text chargeStatusTs;
  Text wifiSignalTs;
  Text lastPingTime;
  Text masterUid;
  Text continent;
  Text country;
  std::optional<int64_t> deviceType;  // carried; the device list's type is the one used
  Text prodName;

  static constexpr auto fields() {
    using B = BaseSetting;
    return std::make_tuple(
        field("whiteBalance", &B::whiteBalance), field("freqValue", &B::freqValue),
        field("nightMode", &B::nightMode), field("lightMode", &B::lightMode),
        field("orientationValue", &B::orientationValue), field("aliasName", &B::aliasName),
        field("deviceId", &B::deviceId), field("deviceMode", &B::deviceMode), field("endpoint", &B::endpoint),
        field("fwVersion", &B::fwVersion), field("newFwVersion", &B::newFwVersion),
        field("onlineModified", &B::onlineModified), field("onlineStatus", &B::onlineStatus),
        field("remoteAddr", &B::remoteAddr), field("tunnelSyncTime", &B::tunnelSyncTime),
        field("vendorCode", &B::vendorCode), field("snapshotTs", &B::snapshotTs),
        field("snapshotUrl", &B::snapshotUrl), field("accessKey", &B::accessKey),
        field("batteryCapacity", &B::batteryCapacity), field("wifiSignal", &B::wifiSignal),
        field("batteryCapacityTs", &B::batteryCapacityTs), field("channelId", &B::channelId),
        field("chargeStatus", &B::chargeStatus), field("chargeStatusTs", &B::chargeStatusTs),
        field("wifiSignalTs", &B::wifiSignalTs), field("lastPingTime", &B::lastPingTime),
        field("masterUid", &B::masterUid), field("continent", &B::continent), field("country", &B::country),
        field("deviceType", &B::deviceType), field("prodName", &B::prodName));
  }

  // The online state; offline for any code but 1, 2, 4 and 8.
  CameraStatus status() const;
  // True exactly when chargeStatus is 1.
  bool isCharging() const;
  // True when the camera is online and the offered firmware is newer than the
  // running one, comparing the versions' numeric parts (1.10 is newer than 1.9).
  bool fwHaveNewVersion() const;
};

}  // namespace norvale::camera
