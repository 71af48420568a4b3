#pragma once
// The account's access node: reply record of "v1/account-node-query" and
// "v1/base-node-query", and the JSON text of the per-account node cache
// (recordToText / recordFromText give the same six keys as the reply).

#include <optional>
#include <string>
#include <tuple>

#include "cloud/result_model.h"

namespace norvale::cloud {

struct AccessNodeModel : ResultModel {
  std::optional<std::string> accountExisted;
  std::optional<std::string> nodeName;
  std::optional<std::string> uacNodeUrl;  // the account service's base URL for this account
  std::optional<std::string> mgrNodeUrl;
  std::optional<std::string> crCode;
  std::optional<std::string> ctCode;

  static constexpr auto fields() {
    using M = AccessNodeModel;
    return std::make_tuple(field("accountExisted", &M::accountExisted), field("nodeName", &M::nodeName),
                           field("uacNodeUrl", &M::uacNodeUrl), field("mgrNodeUrl", &M::mgrNodeUrl),
                           field("crCode", &M::crCode), field("ctCode", &M::ctCode));
  }
};

}  // namespace norvale::cloud
