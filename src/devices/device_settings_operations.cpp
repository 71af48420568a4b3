// The gateway's camera settings operations: names, monitoring, night vision,
// audio, orientation, local and cloud recording.
#include <utility>

#include "devices/device_net_manager.h"
#include "foundation/string_helpers.h"

namespace norvale::devices {
namespace {

// What a schedule window carries besides its number and times.
enum class WindowKeys { monitor, localRecording, cloudRecording };

// The three policies "1", "2", "3" from the windows, in that order.
cloud::OrderedJson policies(const DeviceNetManager::Windows& windows, WindowKeys keys) {
  // Each window's position sets its number, so the first window becomes policy "1"; no windows
  // give an empty array.
  cloud::OrderedJson out = cloud::OrderedJson::array();
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const auto& w = windows[i];
    cloud::OrderedJson policy = cloud::OrderedJson::object();
    // The number is sent as text, not as an integer.
    policy["no"] = std::to_string(i + 1);
    policy["enable"] = w.enable;
    // Monitor and local recording policies always carry respondMode "0"; cloud recording policies
    // carry none.
    if (keys != WindowKeys::cloudRecording) policy["respondMode"] = "0";
    policy["startTime"] = w.startTime;
    policy["endTime"] = w.endTime;
    policy["weekDays"] = w.weekDays;
    // Only local recording policies carry a format, taken from the window.
    if (keys == WindowKeys::localRecording) policy["format"] = w.format;
    out.push_back(std::move(policy));
  }
  return out;
}

}  // namespace

void DeviceNetManager::setAliasName(const std::string& deviceId, const std::string& aliasName,
                                    StatusCompletion complete) {
  // deviceId both picks the device the operation runs for and appears again among the body values,
  // after the alias name.
  run<DeviceOp::setAliasName>(deviceId, std::move(complete), aliasName, deviceId);
}

void DeviceNetManager::setLabelConfigName(const std::string& deviceId, const std::string& aliasName,
                                          StatusCompletion complete) {
  // Takes the same values as setAliasName and differs only in the operation row.
  run<DeviceOp::setLabelConfigName>(deviceId, std::move(complete), aliasName, deviceId);
}

void DeviceNetManager::setMoveMonitorSetting(const std::string& deviceId, const std::string& enable,
                                             const std::string& susceptiveness,
                                             const std::string& genAlarmThumb, const Windows& windows,
                                             StatusCompletion complete) {
  // genAlarmThumb arrives as text but is sent as an integer. Example: "1" gives 1, while empty or
  // non-numeric text gives 0.
  const std::int64_t thumb = toInt(genAlarmThumb).value_or(0);
  // The body values follow the order enable, thumb, susceptiveness, policies, which is not the
  // parameter order.
  run<DeviceOp::setMoveMonitorSetting>(deviceId, std::move(complete), enable, thumb, susceptiveness,
                                       policies(windows, WindowKeys::monitor));
}

void DeviceNetManager::nightVisionSetting(const std::string& deviceId, const std::string& nightMode,
                                          StatusCompletion complete) {
  run<DeviceOp::nightVisionSetting>(deviceId, std::move(complete), nightMode);
}

void DeviceNetManager::microphoneSetting(const std::string& deviceId, const std::string& micEnable,
                                         const std::string& speakerVolume, StatusCompletion complete) {
  run<DeviceOp::microphoneSetting>(deviceId, std::move(complete), micEnable, speakerVolume);
}

void DeviceNetManager::orientationSetting(const std::string& deviceId, const std::string& orientationValue,
                                          StatusCompletion complete) {
  run<DeviceOp::orientationSetting>(deviceId, std::move(complete), orientationValue);
}

void DeviceNetManager::localStorageSetting(const std::string& deviceId, const std::string& enable,
                                           const std::string& nasPath, const std::string& playUrlRoot,
                                           const std::string& quality, const std::string& storageType,
                                           const std::string& triggerMode, const std::string& writeMode,
                                           const Windows& windows, StatusCompletion complete) {
  // The seven text settings go in their parameter order, followed by policies that carry each
  // window's format.
  run<DeviceOp::localStorageSetting>(deviceId, std::move(complete), enable, nasPath, playUrlRoot, quality,
                                     storageType, triggerMode, writeMode,
                                     policies(windows, WindowKeys::localRecording));
}

void DeviceNetManager::cloudStorageSetting(const std::string& deviceId, const std::string& enable,
                                           const Windows& windows, const std::string& expireAt,
                                           StatusCompletion complete) {
  // expireAt comes before the policies, and the cloud policies have neither respondMode nor
  // format.
  run<DeviceOp::cloudStorageSetting>(deviceId, std::move(complete), enable, expireAt,
                                     policies(windows, WindowKeys::cloudRecording));
}

}  // namespace norvale::devices
