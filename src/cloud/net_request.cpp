/*
 * Rewrites operation paths for device types 5 and 6, reading each device's type from a
 * DeviceTypeSource installed process-wide behind a mutex.
 */
#include "cloud/net_request.h"

#include <mutex>

namespace norvale::cloud {
namespace {

std::mutex gSourceMutex;
// Read and written only while gSourceMutex is held.
std::shared_ptr<const DeviceTypeSource>& installedSource() {
  static std::shared_ptr<const DeviceTypeSource> source;
  return source;
}

}  // namespace

std::string adaptPathForDeviceType(std::string_view path, std::optional<int> deviceTypeRaw) {
  // Only types 5 and 6 rewrite; any other type, or none, returns the path unchanged.
  if (!deviceTypeRaw || (*deviceTypeRaw != 5 && *deviceTypeRaw != 6)) return std::string(path);
  const std::string replacement = "/" + std::to_string(*deviceTypeRaw) + "/";
  std::string out;
  out.reserve(path.size() + 8);
  // Every slash is rewritten, including leading and trailing ones: with type 5, "a/b/" becomes
  // "a/5/b/5/".
  for (char c : path) {
    if (c == '/')
      out += replacement;
    else
      out += c;
  }
  return out;
}

void setPathDeviceTypeSource(std::shared_ptr<const DeviceTypeSource> source) {
  std::lock_guard lock(gSourceMutex);
  installedSource() = std::move(source);
}

std::string apiAdapterPath(std::string_view deviceId, std::string_view path) {
  std::shared_ptr<const DeviceTypeSource> source;
  {
    std::lock_guard lock(gSourceMutex);
    // The pointer is copied under the lock and queried outside it. A concurrent install then
    // cannot destroy the source mid-call, and the lock is not held during the lookup.
    source = installedSource();
  }
  std::optional<int> raw;
  if (source)
    if (auto type = source->deviceType(deviceId)) raw = static_cast<int>(rawValue(*type));
  return adaptPathForDeviceType(path, raw);
}

}  // namespace norvale::cloud
