#pragma once
// What the camera helpers need of the device list: a device's type by id.
// The device list manager installs its implementation at start-up with
// CameraUtils::setDeviceTypeSource; until then every device is unknown.
#include <optional>
#include <string_view>

#include "foundation/product_catalog.h"

namespace norvale {

class DeviceTypeSource {
 public:
  virtual ~DeviceTypeSource() = default;
  // None when the device has no device-list entry; the entry's type (camera
  // when the entry gives none) otherwise. Called from any thread.
  virtual std::optional<DeviceModeType> deviceType(std::string_view device_id) const = 0;
};

}  // namespace norvale
