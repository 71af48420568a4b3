#pragma once
// CameraModel: a camera's whole configuration and status record, as the
// device gateway's device-information call returns it, with the derived
// answers camera lists, players and settings headers show (cloud recording,
// battery level, network icons and texts).
//
// Ownership and threads: a record is filled once and then only read. Its
// sub-records are shared (Shared<T>), so a reader keeps what it took. The
// holder stores the record as std::shared_ptr<const CameraModel> and replaces
// it whole with each new reply; readers on other threads see the old record
// or the new one, never a mix. The operations that need the camera's device
// type ask the device list through CameraUtils (its installed
// DeviceTypeSource) on the calling thread, so they must not be called from
// inside that source (for instance on the device list's own queue).
//
// Images are returned as names for the windows to resolve; texts are
// localised through CameraLocalizedString.
#include <cstdint>

#include "camera/access_records.h"
#include "camera/base_setting.h"
#include "camera/detection_records.h"
#include "camera/feed_records.h"
#include "camera/lighting_records.h"
#include "camera/network_records.h"
#include "camera/plan_records.h"
#include "camera/power_records.h"
#include "camera/record_base.h"
#include "camera/storage_records.h"
#include "camera/stream_records.h"

namespace norvale::camera {

struct CameraModel : ResultModel {
  Shared<AutoHibernateConfig> autoHibernateConfig;
  Shared<BaseSetting> base;
  // The camera model's capability record belongs to the device layer, which
  // reads it from this JSON value as the reply gave it.
  Shared<Json> capability;
  Shared<StreamConfig> streamConfig;
  Shared<LivePolicy> livePolicy;
  Shared<LocalAccountConfig> localAccountConfig;
  Shared<NetworkConfig> networkConfig;
  Shared<ViewAnglesConfig> viewAnglesConfig;
  Shared<LocalStorConfig> localStorConfig;
  Shared<MonitorConfig> moveMonitorConfig;
  Shared<MonitorConfig> soundMonitorConfig;
  Shared<CloudStorConfig> cloudStorConfig;
  Shared<CloudStorPlan> cloudStorPlan;
  Shared<AudioConfig> audioConfig;
  Shared<PictureConfig> pictureConfig;
  Shared<TimeConfig> timeConfig;
  Shared<TfCardConfig> tfcardConfig;
  Shared<IndicatorLightConfig> indicatorLightConfig;
  Shared<OnvifConfig> onvifConfig;
  Shared<NewFwversionModel> newFwversion;
  Shared<ActionDetectConfig> actionDetectConfig;
  Shared<LightingFreqConfig> lightingFreqConfig;
  Shared<HibernateConfig> hibernateConfig;
  Shared<PelcoConfig> pelcoConfig;
  Shared<DetectionsConfig> detectionsConfig;
  Shared<RtspConfig> rtspConfig;
  Shared<BatteryConfig> batteryConfig;
  Shared<PirConfig> pirConfig;
  Shared<FloodlightConfig> floodlightConfig;
  Shared<SirenConfig> sirenConfig;
  Shared<ProtectionPlan> protectionPlan;
  Shared<camera::feedTimingConfig> feedTimingConfig;
  Shared<PrivateRegionConfig> privateRegionConfig;

  static constexpr auto fields() {
    using C = CameraModel;
    return std::make_tuple(
        field("autoHibernateConfig", &C::autoHibernateConfig), field("base", &C::base),
        field("capability", &C::capability), field("streamConfig", &C::streamConfig),
        field("livePolicy", &C::livePolicy), field("localAccountConfig", &C::localAccountConfig),
        field("networkConfig", &C::networkConfig), field("viewAnglesConfig", &C::viewAnglesConfig),
        field("localStorConfig", &C::localStorConfig), field("moveMonitorConfig", &C::moveMonitorConfig),
        field("soundMonitorConfig", &C::soundMonitorConfig), field("cloudStorConfig", &C::cloudStorConfig),
        field("cloudStorPlan", &C::cloudStorPlan), field("audioConfig", &C::audioConfig),
        field("pictureConfig", &C::pictureConfig), field("timeConfig", &C::timeConfig),
        field("tfcardConfig", &C::tfcardConfig), field("indicatorLightConfig", &C::indicatorLightConfig),
        field("onvifConfig", &C::onvifConfig), field("newFwversion", &C::newFwversion),
        field("actionDetectConfig", &C::actionDetectConfig),
        field("lightingFreqConfig", &C::lightingFreqConfig), field("hibernateConfig", &C::hibernateConfig),
        field("pelcoConfig", &C::pelcoConfig), field("detectionsConfig", &C::detectionsConfig),
        field("rtspConfig", &C::rtspConfig), field("batteryConfig", &C::batteryConfig),
        field("pirConfig", &C::pirConfig), field("floodlightConfig", &C::floodlightConfig),
        field("sirenConfig", &C::sirenConfig), field("protectionPlan", &C::protectionPlan),
        field("feedTimingConfig", &C::feedTimingConfig),
        field("privateRegionConfig", &C::privateRegionConfig));
  }

  // Cloud recording: cloudStorConfig.enable, or for battery cameras (device
  // types 3 to 6) actionDetectConfig.enable; absent reads as off.
  bool isCloudEnable() const;
  // 0 without a device id; for device type 6 batteryConfig.quantity, for any
  // other type base.batteryCapacity; none when that value is absent.
  std::optional<int64_t> batteryCapacity() const;

  // Signal icons ("icon_camera-signal_N_" / "icon_wifi-signal_N_"); none
  // below 0.
  std::optional<std::string> settingWifiSignalImage() const;
  std::optional<std::string> homeWifiSignalImage() const;
  // "set_low" (0..33), "set_medium" (34..66), "set_high" (67..); none below 0.
  std::optional<std::string> wifiSignalStrengthString() const;

  // Link icons: offline, no link type, Wi-Fi (the signal icon) or cable.
  std::optional<std::string> settingHeaderNetworkImage() const;
  std::optional<std::string> homeNetworkImage() const;
  std::optional<std::string> playerNetworkImage() const;
  // "home_offline", the Wi-Fi strength (with " -45dBm" when the RSSI is
  // negative), or "set_wire".
  std::optional<std::string> settingHeaderNetworkString() const;

  // The Wi-Fi signal the icons and texts grade: base.wifiSignal for battery
  // device types 3 to 6, otherwise networkConfig.wifiSignal; -1 when absent.
  int64_t signalValue() const;
  // base present and its status offline (any code but 2, 4 and 8).
  bool isOffline() const;
  // The link type upper-cases to "WIFI".
  bool isWifiLink() const;

  // A new record whose siren trigger holds `enable`, sharing every other
  // sub-record; nullptr when the siren has no trigger. The gateway's siren
  // setting stores this in place of the held record instead of writing into
  // a record other threads may be reading.
  std::shared_ptr<const CameraModel> withSirenTriggerEnable(std::string enable) const;
};

// A record from a device-information "info" object; nullptr for any other
// kind. Never throws.
std::shared_ptr<const CameraModel> cameraModelFromJson(const Json& info);

}  // namespace norvale::camera
