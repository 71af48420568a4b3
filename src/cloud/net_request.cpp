#include "cloud/net_request.h"

#include <mutex>

namespace norvale::cloud {
namespace {

std::mutex gLookupMutex;
DeviceTypeLookup& installedLookup() {
  static DeviceTypeLookup lookup;
  return lookup;
}

}  // namespace

std::string adaptPathForDeviceType(std::string_view path, std::optional<int> deviceTypeRaw) {
  if (!deviceTypeRaw || (*deviceTypeRaw != 5 && *deviceTypeRaw != 6)) return std::string(path);
  const std::string replacement = "/" + std::to_string(*deviceTypeRaw) + "/";
  std::string out;
  out.reserve(path.size() + 8);
  for (char c : path) {
    if (c == '/')
      out += replacement;
    else
      out += c;
  }
  return out;
}

void installDeviceTypeLookup(DeviceTypeLookup lookup) {
  std::lock_guard lock(gLookupMutex);
  installedLookup() = std::move(lookup);
}

std::string apiAdapterPath(const std::string& deviceId, std::string_view path) {
  DeviceTypeLookup lookup;
  {
    std::lock_guard lock(gLookupMutex);
    lookup = installedLookup();
  }
  return adaptPathForDeviceType(path, lookup ? lookup(deviceId) : std::nullopt);
}

}  // namespace norvale::cloud
