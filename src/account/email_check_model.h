#pragma once
// Reply records of the account service's e-mail check ("v3/email-bind-check"):
// whether the current account and the e-mail's account exist and hold
// devices. Fields keep their defaults when a key is missing. Plain values.
#include <optional>
#include <tuple>

#include "cloud/result_model.h"

namespace norvale::account {

struct EmailStatusModel : cloud::ResultModel {
  bool isAccount = false;
  bool hasDevice = false;
  static constexpr auto fields() {
    using M = EmailStatusModel;
    return std::make_tuple(cloud::field("isAccount", &M::isAccount),
                           cloud::field("hasDevice", &M::hasDevice));
  }
};

struct EmailCheckModel : cloud::ResultModel {
  std::optional<EmailStatusModel> curAccount;
  std::optional<EmailStatusModel> emailAccount;
  static constexpr auto fields() {
    using M = EmailCheckModel;
    return std::make_tuple(cloud::field("curAccount", &M::curAccount),
                           cloud::field("emailAccount", &M::emailAccount));
  }
};

}  // namespace norvale::account
