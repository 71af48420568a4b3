#pragma once
// WCapability: the capability flags of one camera model, the "capability"
// object of a camera's settings record and of the capability service's
// reply (CapabilityModel). Keys are the field names. Text fields start
// absent; Bool fields start false except mic, speaker and manualNightVersion,
// which start true. Filled once by the field mapping, then only read: safe to
// read from any thread.
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "camera/camera_model.h"
#include "camera/quality_model.h"
#include "cloud/json_mapping.h"
#include "cloud/result_model.h"

namespace norvale::devices {

struct WCapability : cloud::ResultModel {
  using Text = std::optional<std::string>;
  Text audioSample, autoTrack, battery, diagnose, duplexVoice, encryptMode, localStorRmt, localStorageTypes,
      networkConfig, pirDetect, ptz, cognitiveTypes, whiteLightCtl, opticalZoom, variFocus, qualities,
      streams, voiceDetect, privLiveStream;
  bool onvif = false;
  bool mic = true;
  bool speaker = true;
  bool indicatorLightCtl = false;
  bool hibernate = false;
  bool wlanOnlineSet = false;
  bool pelco = false;
  bool newtz = false;
  Text pirDetectionRanges;
  bool localRtsp = false;
  bool detectEnhance = false;
  bool manualNightVersion = true;
  bool floodlight = false;
  bool floodlightBrightCtrl = false;
  bool siren = false;
  bool feeding = false;
  bool genAlarmThumb = false;
  bool localStorFullDay = false;
  bool cloudStorFullDay = false;
  bool privateBase = false;

  static constexpr auto fields() {
    using M = WCapability;
    using cloud::field;
    return std::tuple_cat(
        std::make_tuple(field("audioSample", &M::audioSample), field("autoTrack", &M::autoTrack),
                        field("battery", &M::battery), field("diagnose", &M::diagnose),
                        field("duplexVoice", &M::duplexVoice), field("encryptMode", &M::encryptMode),
                        field("localStorRmt", &M::localStorRmt),
                        field("localStorageTypes", &M::localStorageTypes),
                        field("networkConfig", &M::networkConfig), field("pirDetect", &M::pirDetect),
                        field("ptz", &M::ptz), field("cognitiveTypes", &M::cognitiveTypes),
                        field("whiteLightCtl", &M::whiteLightCtl), field("opticalZoom", &M::opticalZoom),
                        field("variFocus", &M::variFocus), field("qualities", &M::qualities),
                        field("streams", &M::streams), field("voiceDetect", &M::voiceDetect),
                        field("privLiveStream", &M::privLiveStream)),
        std::make_tuple(
            field("onvif", &M::onvif), field("mic", &M::mic), field("speaker", &M::speaker),
            field("indicatorLightCtl", &M::indicatorLightCtl), field("hibernate", &M::hibernate),
            field("wlanOnlineSet", &M::wlanOnlineSet), field("pelco", &M::pelco), field("newtz", &M::newtz),
            field("pirDetectionRanges", &M::pirDetectionRanges), field("localRtsp", &M::localRtsp),
            field("detectEnhance", &M::detectEnhance), field("manualNightVersion", &M::manualNightVersion),
            field("floodlight", &M::floodlight), field("floodlightBrightCtrl", &M::floodlightBrightCtrl),
            field("siren", &M::siren), field("feeding", &M::feeding),
            field("genAlarmThumb", &M::genAlarmThumb), field("localStorFullDay", &M::localStorFullDay),
            field("cloudStorFullDay", &M::cloudStorFullDay), field("privateBase", &M::privateBase)));
  }

  // The selectable qualities of "qualities" ("2:SD,1:HD": number first,
  // label second), in item order; items that are not exactly two
  // colon-separated parts are skipped; blanks and tabs around each part go.
  // Built anew on every call; empty for an absent text.
  std::vector<camera::QualityModel> qualitiesArr() const;
  // networkConfig contains "eth" (case-sensitive).
  bool isEthernetCamera() const;
  // localStorageTypes contains "tf" (case-sensitive).
  bool supportTf() const;
};

// The capability record of a camera's settings record; none when the record
// or its "capability" object is absent.
std::shared_ptr<const WCapability> capabilityOf(const camera::CameraModel* camera);

// Reply of the capability service ("v1/capability").
struct CapabilityModel : cloud::ResultModel {
  std::optional<WCapability> capability;
  std::optional<std::string> deviceMode;
  std::optional<std::string> vendorCode;
  static constexpr auto fields() {
    using M = CapabilityModel;
    using cloud::field;
    return std::make_tuple(field("capability", &M::capability), field("deviceMode", &M::deviceMode),
                           field("vendorCode", &M::vendorCode));
  }
};

}  // namespace norvale::devices
