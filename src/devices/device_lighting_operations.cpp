// The gateway's lighting, detection, power, network, siren and feeding
// operations.
#include <array>
#include <string_view>
#include <utility>

#include "devices/camera_infomation.h"
#include "devices/device_net_manager.h"
#include "devices/devices_manager.h"

namespace norvale::devices {
namespace {

// The text the gateway takes for a switch; sirenControl and floodlightControl send it.
std::string toggleText(bool isOn) { return isOn ? "on" : "off"; }

// The automatic hibernation windows "1", "2" and "3": each from the policy
// at its place, or disabled with its defaults when there is none there.
cloud::OrderedJson hibernationWindows(const std::optional<std::vector<camera::Policy>>& sources) {
  // Each window's fallback values, used when no policy stands at its place.
  struct Default {
    std::string_view startTime, endTime;
    std::vector<std::string> weekDays;
  };
  // Fallbacks apply field by field. For example, a policy with only an endTime keeps the default
  // startTime and weekDays of its window.
  static const std::array<Default, 3> kDefaults{{
      {"000000", "235959", {"1", "2", "3", "4", "5", "6", "7"}},
      {"090000", "170000", {"1"}},
      {"090000", "170000", {"1"}},
  }};
  cloud::OrderedJson out = cloud::OrderedJson::array();
  for (std::size_t i = 0; i < kDefaults.size(); ++i) {
    // Policies past the third are ignored, and a shorter list leaves the later windows to their
    // defaults. For example, two policies give windows 1 and 2 from them and window 3 from
    // kDefaults[2].
    const camera::Policy* source = sources && i < sources->size() ? &(*sources)[i] : nullptr;
    const auto& fallback = kDefaults[i];
    cloud::OrderedJson window = cloud::OrderedJson::object();
    // Window numbers are 1-based text: index 0 goes out as "1".
    window["no"] = std::to_string(i + 1);
    // A window without a policy always goes out with enable "0".
    window["enable"] = source && source->enable ? "1" : "0";
    window["startTime"] = source && source->startTime ? *source->startTime : std::string(fallback.startTime);
    window["endTime"] = source && source->endTime ? *source->endTime : std::string(fallback.endTime);
    window["weekDays"] = source && source->weekDays ? *source->weekDays : fallback.weekDays;
    out.push_back(std::move(window));
  }
  return out;
}

}  // namespace

// Like most operations here, this passes the device id and the completion to run, followed by the
// operation's own arguments; how they are laid out in the body is up to
// DeviceOp::lightingFreqConfig.
void DeviceNetManager::lightingFreqConfig(const std::string& deviceId, std::int64_t freqValue,
                                          Completion<LightingFreqModel> complete) {
  run<DeviceOp::lightingFreqConfig>(deviceId, std::move(complete), freqValue);
}

void DeviceNetManager::snapshotResourceReauth(const std::string& deviceId, const std::string& snapshotUrl,
                                              const std::string& resourceType, const std::string& storageMode,
                                              Completion<SnapshotUrlReauthModel> complete) {
  // deviceId appears twice: once as the target for run and once among the operation's own
  // arguments.
  run<DeviceOp::snapshotResourceReauth>(deviceId, std::move(complete), deviceId, snapshotUrl, resourceType,
                                        storageMode);
}

// Takes no arguments beyond the device id, and the reply carries only a status.
void DeviceNetManager::subsetPairingMode(const std::string& deviceId, StatusCompletion complete) {
  run<DeviceOp::subsetPairingMode>(deviceId, std::move(complete));
}

void DeviceNetManager::actionDetectConfig(const std::string& deviceId, cloud::OrderedJson params,
                                          Completion<ActionDetectModel> complete) {
  // Goes straight to sender_ rather than through run, passing the caller-built params on as they
  // are.
  sender_.send<DeviceOp::actionDetectConfig>(deviceId, deviceId, std::move(params), std::move(complete));
}

void DeviceNetManager::indicatorLightConfig(const std::string& deviceId, const std::string& enable,
                                            Success complete) {
  run<DeviceOp::indicatorLightConfig>(deviceId, std::move(complete), enable);
}

void DeviceNetManager::hibernateConfig(const std::string& deviceId, const std::string& enable,
                                       Success complete) {
  run<DeviceOp::hibernateConfig>(deviceId, std::move(complete), enable);
}

void DeviceNetManager::wlanOlineSet(const std::string& deviceId, const std::string& ssid,
                                    const std::string& password, Success complete) {
  run<DeviceOp::wlanOlineSet>(deviceId, std::move(complete), ssid, password);
}

void DeviceNetManager::wlanOnlineResult(const std::string& deviceId, const std::string& ssid,
                                        Completion<WlanOnlineResultModel> complete) {
  run<DeviceOp::wlanOnlineResult>(deviceId, std::move(complete), ssid);
}

void DeviceNetManager::pelcoConfig(const std::string& deviceId, const std::string& protocolStr,
                                   const std::string& baudRate, Success complete) {
  run<DeviceOp::pelcoConfig>(deviceId, std::move(complete), protocolStr, baudRate);
}

void DeviceNetManager::whiteLightConfig(const std::string& deviceId, std::int64_t lightMode,
                                        Success complete) {
  run<DeviceOp::whiteLightConfig>(deviceId, std::move(complete), lightMode);
}

void DeviceNetManager::sirenControl(const std::string& deviceId, bool isOn, Success complete) {
  // The bool is sent as the text "on" or "off".
  run<DeviceOp::sirenControl>(deviceId, std::move(complete), toggleText(isOn));
}

void DeviceNetManager::sirenAutoControl(const std::string& deviceId, const std::string& isOn,
                                        Success complete) {
  // The held settings record is read once. A device with no record, or no siren config, sends
  // toggle "off" and no trigger.
  auto record = sender_.devices().cameraInfomation(deviceId);
  const auto held = record->camera();
  const auto* siren = held ? held->sirenConfig.get() : nullptr;
  const std::string toggle = siren ? siren->toggle : "off";
  // The trigger goes out changed, but the held record is shared with every
  // reader: it is replaced only once the gateway has taken the change.
  std::optional<camera::AutoPolicy> trigger;
  // The trigger is a copy of the held auto policy with only enable changed. Without a held policy,
  // no trigger is sent and the held record is never touched.
  if (siren && siren->autoPolicy) {
    trigger = *siren->autoPolicy;
    trigger->enable = isOn;
  }
  Success done = std::move(complete);
  // The completion is wrapped only when a trigger goes out, so the held record is updated after
  // the gateway reports success.
  if (trigger)
    done = [record, isOn, complete = std::move(done)](std::shared_ptr<cloud::SuccessResultModel> reply,
                                                      std::optional<cloud::ErrorModel> error) {
      if (!error)
        record->updateCamera([&isOn](const std::shared_ptr<const camera::CameraModel>& current) {
          return current ? current->withSirenTriggerEnable(isOn) : nullptr;
        });
      // The caller's completion runs in every case, after any update, with the gateway's reply and
      // error.
      complete(std::move(reply), std::move(error));
    };
  // toggle is the held switch state, sent back unchanged next to the trigger.
  run<DeviceOp::sirenAutoControl>(deviceId, std::move(done), toggle, trigger);
}

void DeviceNetManager::FeedTimingConfig(const std::string& deviceId,
                                        const std::vector<camera::timingsModel>& timings, Success complete) {
  run<DeviceOp::FeedTimingConfig>(deviceId, std::move(complete), timings);
}

void DeviceNetManager::FeedManuallyCtrl(const std::string& deviceId, const std::string& feedQuantity,
                                        Success complete) {
  run<DeviceOp::FeedManuallyCtrl>(deviceId, std::move(complete), feedQuantity);
}

void DeviceNetManager::floodlightControl(const std::string& deviceId, bool isOn,
                                         const std::string& brightness, Success complete) {
  run<DeviceOp::floodlightControl>(deviceId, std::move(complete), toggleText(isOn), brightness);
}

void DeviceNetManager::rtspConfig(const std::string& deviceId, const std::string& enable,
                                  const std::string& port, const std::string& verify, Success complete) {
  run<DeviceOp::rtspConfig>(deviceId, std::move(complete), enable, port, verify);
}

void DeviceNetManager::pirConfig(const std::string& deviceId, const std::string& level,
                                 std::int64_t lingerDuration, std::int64_t detectionRange, Success complete) {
  // The order here differs from the parameter order: lingerDuration and detectionRange go ahead of
  // level.
  run<DeviceOp::pirConfig>(deviceId, std::move(complete), lingerDuration, detectionRange, level);
}

void DeviceNetManager::detectionsConfig(const std::string& deviceId, std::int64_t susceptiveness,
                                        const std::string& fullViewport,
                                        const std::optional<std::vector<std::string>>& areas,
                                        Success complete) {
  // areas may be absent and is passed on as an optional.
  run<DeviceOp::detectionsConfig>(deviceId, std::move(complete), susceptiveness, fullViewport, areas);
}

void DeviceNetManager::floodlightConfig(const std::string& deviceId, const std::string& toggle,
                                        const std::string& brightness,
                                        const std::optional<camera::AutoPolicy>& autoPolicy,
                                        const std::optional<std::vector<camera::TimePolicy>>& timePolices,
                                        Success complete) {
  // autoPolicy and timePolices go through as optionals, so an absent one is left to the operation
  // to handle.
  run<DeviceOp::floodlightConfig>(deviceId, std::move(complete), toggle, brightness, autoPolicy, timePolices);
}

void DeviceNetManager::privateRegionConfig(const std::string& deviceId, const std::string& enable,
                                           const std::optional<std::vector<std::string>>& areas,
                                           Success complete) {
  run<DeviceOp::privateRegionConfig>(deviceId, std::move(complete), enable, areas);
}

void DeviceNetManager::autoHibernateConfig(const std::string& deviceId, const std::string& enable,
                                           const std::optional<std::vector<camera::Policy>>& timePolices,
                                           Success complete) {
  // timePolices is not sent as given: hibernationWindows always turns it into exactly three
  // windows.
  run<DeviceOp::autoHibernateConfig>(deviceId, std::move(complete), enable, hibernationWindows(timePolices));
}

}  // namespace norvale::devices
