#pragma once
// Test seams for the camera records: a fake device list and a localisation
// table that shows which key was looked up.
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "camera/camera_texts.h"
#include "camera/device_type_provider.h"

namespace norvale::camera::test {

class FakeDeviceTypes final : public DeviceTypeProvider {
 public:
  explicit FakeDeviceTypes(std::map<std::string, int64_t> types) : types_(std::move(types)) {}
  std::optional<int64_t> deviceType(std::string_view deviceId) const override {
    auto it = types_.find(std::string(deviceId));
    if (it == types_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::map<std::string, int64_t> types_;
};

// Installs a device list for the scope of a test.
class ScopedDeviceTypes {
 public:
  explicit ScopedDeviceTypes(std::map<std::string, int64_t> types) {
    installDeviceTypeProvider(std::make_shared<FakeDeviceTypes>(std::move(types)));
  }
  ~ScopedDeviceTypes() { installDeviceTypeProvider(nullptr); }
  ScopedDeviceTypes(const ScopedDeviceTypes&) = delete;
  ScopedDeviceTypes& operator=(const ScopedDeviceTypes&) = delete;
};

// Texts come back as "[key]"; the two formats carry a placeholder, and one
// format carries a printf directive that must stay as written.
class ScopedTexts {
 public:
  ScopedTexts() {
    installTextLookup([](std::string_view key) -> std::string {
      if (key == "set_meters") return "%@ m";
      if (key == "setting_stay_time") return "stay %1$@ s (100%%)";
      return "[" + std::string(key) + "]";
    });
  }
  ~ScopedTexts() { installTextLookup(nullptr); }
  ScopedTexts(const ScopedTexts&) = delete;
  ScopedTexts& operator=(const ScopedTexts&) = delete;
};

}  // namespace norvale::camera::test
