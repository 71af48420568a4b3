#pragma once
// A message of a web page shown inside the application: its name and its
// parameters, read from the page's JSON object. The parameter key
// "callbackname" is all lower case. Plain values; any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "cloud/result_model.h"

namespace norvale::messages {

using cloud::field;

struct WebParams : cloud::ResultModel {
  std::optional<std::string> url;
  std::optional<std::string> country;
  std::optional<std::string> callbackname;
  std::optional<std::string> status;  // "ok": a subscription succeeded
  std::optional<std::int64_t> code;
  std::optional<std::string> message;
  std::optional<std::string> email;
  std::optional<std::string> mode;  // "1": open in the outside browser
  std::optional<std::string> statusBarColor;

  static constexpr auto fields() {
    using M = WebParams;
    return std::make_tuple(field("url", &M::url), field("country", &M::country),
                           field("callbackname", &M::callbackname), field("status", &M::status),
                           field("code", &M::code), field("message", &M::message), field("email", &M::email),
                           field("mode", &M::mode), field("statusBarColor", &M::statusBarColor));
  }
};

struct WebBridgeParamsModel : cloud::ResultModel {
  std::optional<std::string> name;
  std::optional<WebParams> param;
  static constexpr auto fields() {
    return std::make_tuple(field("name", &WebBridgeParamsModel::name),
                           field("param", &WebBridgeParamsModel::param));
  }

  bool subsSuccess() const { return param && param->status == "ok"; }
  bool toOutBrowser() const { return param && param->mode == "1"; }
};

}  // namespace norvale::messages
