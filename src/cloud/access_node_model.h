#pragma once
// The account's access node: reply record of "v1/account-node-query" and
// "v1/base-node-query", and the JSON text of the per-account node cache
// (recordToText / recordFromText give the same six keys as the reply).
// It also has a keyed-archive form: the six texts under their names; on
// reading, a value that is not a text leaves that field absent.

#include <optional>
#include <string>
#include <tuple>

#include "cloud/result_model.h"
#include "platform/keyed_archive.h"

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

  static constexpr std::string_view archiveClassName = "AccessNodeModel";
  void encodeWithCoder(platform::KeyedArchiver& coder) const;
  static AccessNodeModel initWithCoder(const platform::KeyedUnarchiver& coder);
};

}  // namespace norvale::cloud
