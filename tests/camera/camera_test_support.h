#pragma once
// A fake device list for the camera records' device-type questions.
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "foundation/camera_utils.h"
#include "foundation/localization.h"

namespace norvale::camera::test {

class FakeDeviceTypes final : public DeviceTypeSource {
 public:
  explicit FakeDeviceTypes(std::map<std::string, int64_t> types) : types_(std::move(types)) {}
  std::optional<DeviceModeType> deviceType(std::string_view deviceId) const override {
    auto it = types_.find(std::string(deviceId));
    if (it == types_.end()) return std::nullopt;
    return deviceModeTypeFromRaw(it->second);
  }

 private:
  std::map<std::string, int64_t> types_;
};

// Installs a device list for the scope of a test.
class ScopedDeviceTypes {
 public:
  explicit ScopedDeviceTypes(std::map<std::string, int64_t> types) {
    CameraUtils::setDeviceTypeSource(std::make_shared<FakeDeviceTypes>(std::move(types)));
  }
  ~ScopedDeviceTypes() { CameraUtils::setDeviceTypeSource(nullptr); }
  ScopedDeviceTypes(const ScopedDeviceTypes&) = delete;
  ScopedDeviceTypes& operator=(const ScopedDeviceTypes&) = delete;
};

// The localised text of a key, for expectations.
inline std::string L(std::string_view key) { return CameraLocalizedString(key); }

}  // namespace norvale::camera::test
