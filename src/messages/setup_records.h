#pragma once
// Results of bringing a camera into an account and onto a network: the
// binding state of a camera (account::DeviceBindStatus, the reply of the
// account client's bind queries) read as BindStatus, the Wi-Fi networks in
// a camera's reach, a gateway's Wi-Fi outcome and an invited camera's id.
// JSON keys equal the names. Plain values; any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "account/device_list_models.h"
#include "cloud/result_model.h"

namespace norvale::messages {

using cloud::field;

enum class BindStatus : std::int64_t { Success = 0, Binding = 1, BoundByOther = 7 };
std::optional<BindStatus> bindStatusFromRaw(std::int64_t raw);

// `retCode` (1 when missing); Binding for any other code.
BindStatus bindStatus(const account::DeviceBindStatus& reply);
// The user name of the account the camera is bound to.
std::optional<std::string> username(const account::DeviceBindStatus& reply);

enum class GatewayConnectStatus { Succuss, AnalysisFail, ConfigFail, PasswordError, TokenError };
// Exactly "0" to "4"; none otherwise.
std::optional<GatewayConnectStatus> gatewayConnectStatusFromRaw(std::string_view raw);

struct WiFiListModel : cloud::ResultModel {
  std::optional<std::string> ssid;
  bool open = false;
  std::int64_t signal = 30;
  static constexpr auto fields() {
    using M = WiFiListModel;
    return std::make_tuple(field("ssid", &M::ssid), field("open", &M::open), field("signal", &M::signal));
  }
};

struct WiFiResultModel : cloud::ResultModel {
  std::optional<std::vector<WiFiListModel>> wifilist;
  static constexpr auto fields() { return std::make_tuple(field("wifilist", &WiFiResultModel::wifilist)); }
};

struct WiFiResponseModel : cloud::ResultModel {
  std::optional<std::string> response;
  std::optional<std::string> code;
  std::optional<WiFiResultModel> result;
  static constexpr auto fields() {
    using M = WiFiResponseModel;
    return std::make_tuple(field("response", &M::response), field("code", &M::code),
                           field("result", &M::result));
  }
};

struct GatewaySetWiFiModel : cloud::ResultModel {
  std::optional<std::string> response;
  std::optional<std::string> code;
  static constexpr auto fields() {
    return std::make_tuple(field("response", &GatewaySetWiFiModel::response),
                           field("code", &GatewaySetWiFiModel::code));
  }

  // `code` ("2" when missing); ConfigFail for any other text.
  GatewayConnectStatus configStatus() const;
};

struct BindInviteCameraModel : cloud::ResultModel {
  std::optional<std::string> deviceId;
  static constexpr auto fields() {
    return std::make_tuple(field("deviceId", &BindInviteCameraModel::deviceId));
  }
};

}  // namespace norvale::messages
