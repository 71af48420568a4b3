#pragma once
// The device type of a camera, which the device list knows and the camera
// record asks for. The device list installs its provider when it exists;
// until then (and in tests that install none) every camera has no type.
//
// Threads: install and ask from any thread. The provider is called on the
// asking thread, outside any lock of this layer; a provider that serialises
// on its own queue must not be asked from that queue.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace norvale::camera {

class DeviceTypeProvider {
 public:
  virtual ~DeviceTypeProvider() = default;
  // The raw device type held for `deviceId` (1, 2, 3, 4, 5, 6 or 8); none when
  // the device list has no entry for the device.
  virtual std::optional<int64_t> deviceType(std::string_view deviceId) const = 0;
};

// Installs the provider the records ask; nullptr removes it.
void installDeviceTypeProvider(std::shared_ptr<const DeviceTypeProvider> provider);

// The raw device type of `deviceId` from the installed provider; none when no
// provider is installed.
std::optional<int64_t> deviceTypeOf(std::string_view deviceId);

// Battery cameras: device types 3, 4, 5 and 6.
bool isBatteryType(std::string_view deviceId);

}  // namespace norvale::camera
