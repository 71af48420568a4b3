#pragma once
// Reply records of the account service's sharing operations: the share
// address of one camera ("v3/share-camera", also the declared reply of the
// group operations) and the invitations of one camera ("v1/get-share-info").
// The entries themselves are in device_list_models.h. Plain values.
#include <optional>
#include <string>
#include <tuple>

#include "account/device_list_models.h"
#include "cloud/result_model.h"

namespace norvale::account {

struct ShareCameraModel : cloud::ResultModel {
  std::optional<std::string> shareurl;
  static constexpr auto fields() {
    return std::make_tuple(cloud::field("shareurl", &ShareCameraModel::shareurl));
  }
};

struct ShareUserInviteModel : cloud::ResultModel {
  std::optional<UserInviteModel> userinvite;
  static constexpr auto fields() {
    return std::make_tuple(cloud::field("userinvite", &ShareUserInviteModel::userinvite));
  }
};

}  // namespace norvale::account
