/*
 * Assembles the JSON bodies of cloud requests. Each call reads the installed ClientIdentity
 * afresh, and every value is added in the order the service expects, which OrderedJson keeps as
 * insertion order. basicParams wraps a data object under the meta block from metaParams;
 * refreshTokenData and accountNodeData build the data blocks of two account operations.
 */
#include "cloud/base_net_manager.h"

#include "cloud/client_identity.h"
#include "cloud/net_api.h"
#include "cloud/net_request.h"
#include "foundation/app_constants.h"
#include "foundation/app_utils.h"
#include "foundation/camera_utils.h"

namespace norvale::cloud {

std::string BaseNetManager::agentName() const {
  auto name = ClientIdentity::current()->hostName();
  // An empty name is treated like a missing one.
  return name && !name->empty() ? *name : std::string("Mac");
}

std::string BaseNetManager::agentToken() const {
  auto id = ClientIdentity::current()->machineId();
  return id ? *id : std::string();
}

std::string BaseNetManager::localeParamFor(std::string_view code) {
  // "zh-HK" is tested first, so "zh-HK-x" gives "zh_HK"; "vi-VN" gives "vi"; "en-US" passes
  // through unchanged.
  if (code.starts_with("zh-HK")) return "zh_HK";
  if (code.starts_with("vi")) return "vi";
  return std::string(code);
}

std::string BaseNetManager::localeParam() const { return localeParamFor(CameraUtils::currentLanguage()); }

OrderedJson BaseNetManager::refreshTokenData(const std::string& refreshToken,
                                             const std::string& accessToken) const {
  OrderedJson data = OrderedJson::object();
  // The refresh data carries "osName" "ios", as the meta block does.
  data["osName"] = "ios";
  data["agentName"] = agentName();
  data["agentToken"] = agentToken();
  data["refreshToken"] = refreshToken;
  data["accessToken"] = accessToken;
  data["origin"] = origin();
  return data;
}

std::string BaseNetManager::apiAdapter(std::string_view deviceId, std::string_view path) const {
  // The per-camera rewrite is done by apiAdapterPath; this only forwards to it.
  return apiAdapterPath(deviceId, path);
}

std::int64_t BaseNetManager::defaultTimezone() const { return ClientIdentity::current()->timezoneOffset_s(); }

OrderedJson BaseNetManager::metaParams() const {
  const auto identity = ClientIdentity::current();
  OrderedJson meta = OrderedJson::object();
  meta["locale"] = localeParam();
  // An offset of -12600 seconds gives -210 minutes, and 19800 gives 330.
  meta["localtz"] = defaultTimezone() / 60;  // truncates toward zero
  meta["appVendorCode"] = AppUtils::appVendorCode();
  meta["appCountryCode"] = AppUtils::appCountryCode();
  meta["appName"] = AppName(NetAPI::shared().regionSwitch());  // follows the switch with the data centre
  meta["osName"] = "ios";
  meta["appVersion"] = identity->appVersion();
  meta["agentName"] = agentName();
  return meta;
}

OrderedJson BaseNetManager::basicParams(std::optional<OrderedJson> data) const {
  OrderedJson body = OrderedJson::object();
  body["meta"] = metaParams();
  // A data value that is missing or not an object (an array, null) becomes {}, so "data" is always
  // an object.
  body["data"] = data && data->is_object() ? std::move(*data) : OrderedJson::object();
  return body;
}

OrderedJson BaseNetManager::basicParams(const std::string& deviceId, std::optional<OrderedJson> data) const {
  OrderedJson body = OrderedJson::object();
  OrderedJson meta = metaParams();
  // Added after the eight meta keys, so deviceId is the ninth key on the wire.
  meta["deviceId"] = deviceId;
  body["meta"] = std::move(meta);
  body["data"] = data && data->is_object() ? std::move(*data) : OrderedJson::object();
  return body;
}

OrderedJson accountNodeData(const std::string& username, const std::string& crCode, const std::string& ctCode,
                            const std::string& accountType, std::optional<OrderedJson> ext) {
  OrderedJson data = OrderedJson::object();
  data["username"] = username;
  data["crCode"] = crCode;
  data["ctCode"] = ctCode;
  data["accountType"] = accountType;
  // "ext" is added only when given, whatever kind of JSON it is.
  if (ext) data["ext"] = std::move(*ext);
  return data;
}

}  // namespace norvale::cloud
