#pragma once
// Base of the cloud service clients: the common request body
// {"meta": {...}, "data": {...}} and the client identity values that account
// operations send. Keeps no state; every value is read when asked for.
//
// Threads: any. Reads the installed ClientIdentity, the defaults behind the
// vendor and country codes, and the app name (fixed at its first use).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cloud/json_mapping.h"
#include "cloud/result_model.h"

namespace norvale::cloud {

class BaseNetManager {
 public:
  BaseNetManager() = default;
  virtual ~BaseNetManager() = default;

  // "mac".
  std::string modelName() const { return "mac"; }
  // The computer's name, "Mac" when the system gives none.
  std::string agentName() const;
  // The machine id, "" when unavailable.
  std::string agentToken() const;
  // "mac_device".
  std::string origin() const { return "mac_device"; }

  // The eight meta keys in their wire order: locale, localtz, appVendorCode,
  // appCountryCode, appName, osName, appVersion, agentName.
  OrderedJson metaParams() const;
  // The request locale: "zh_HK" for a language beginning "zh-HK", "vi" for
  // one beginning "vi", else the language code unchanged.
  std::string localeParam() const;
  static std::string localeParamFor(std::string_view languageCode);

  // {"meta": metaParams(), "data": data or {}}.
  OrderedJson basicParams(std::optional<OrderedJson> data = std::nullopt) const;
  // The same with "deviceId" added to the meta block as its ninth key.
  OrderedJson basicParams(const std::string& deviceId, std::optional<OrderedJson> data) const;

  // The data block of a token refresh, in the service's key order: "osName",
  // "agentName", "agentToken", "refreshToken", "accessToken", "origin".
  OrderedJson refreshTokenData(const std::string& refreshToken, const std::string& accessToken) const;

  // The path to send for a per-camera operation on `deviceId`: for a device
  // whose type is 5 or 6 every "/" becomes "/<type>/" ("v1/alarms-list" is
  // sent as "v1/5/alarms-list"); any other type, no type, or an unknown id
  // leaves it unchanged. The type comes from the device list's installed
  // source (setPathDeviceTypeSource).
  std::string apiAdapter(std::string_view deviceId, std::string_view path) const;

  // Seconds east of Greenwich of the current local time.
  std::int64_t defaultTimezone() const;
  // A new error for a camera without a known service address.
  ErrorModel noSuchDeviceError() const { return ErrorModel(-1, std::string("camera info error")); }
};

// The data block of an account-node query, in the service's key order:
// "username", "crCode", "ctCode", "accountType", then "ext" when given.
OrderedJson accountNodeData(const std::string& username, const std::string& crCode, const std::string& ctCode,
                            const std::string& accountType, std::optional<OrderedJson> ext);

}  // namespace norvale::cloud
