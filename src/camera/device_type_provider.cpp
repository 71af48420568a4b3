/*
 * Keeps the installed device-type provider in a mutex-guarded shared-pointer slot and answers
 * device types and the battery test through it.
 */
#include "camera/device_type_provider.h"

#include <mutex>
#include <utility>

namespace norvale::camera {
namespace {

std::mutex& providerMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<const DeviceTypeProvider>& providerSlot() {
  static std::shared_ptr<const DeviceTypeProvider> slot;
  return slot;
}

}  // namespace

void installDeviceTypeProvider(std::shared_ptr<const DeviceTypeProvider> provider) {
  std::lock_guard lock(providerMutex());
  providerSlot() = std::move(provider);
}

std::optional<int64_t> deviceTypeOf(std::string_view deviceId) {
  std::shared_ptr<const DeviceTypeProvider> provider;
  {
    std::lock_guard lock(providerMutex());
    provider = providerSlot();
  }
  // The pointer was copied under the lock, so the provider is called unlocked and stays alive even
  // if it is replaced meanwhile.
  if (!provider) return std::nullopt;
  return provider->deviceType(deviceId);
}

bool isBatteryType(std::string_view deviceId) {
  const auto type = deviceTypeOf(deviceId);
  return type && *type >= 3 && *type <= 6;
}

}  // namespace norvale::camera
