#pragma once
// The reply records of the account service's rows of the operation table
// (cloud/cloud_operations.h). Status rows decode nothing and need no entry.
#include "account/challenge_model.h"
#include "account/device_list_models.h"
#include "account/email_check_model.h"
#include "account/oauth_model.h"
#include "account/share_models.h"
#include "cloud/access_node_model.h"
#include "cloud/cloud_operations.h"

namespace norvale::cloud {

#define NORVALE_ACCOUNT_REPLY(OP, RECORD) \
  template <>                             \
  struct OperationReply<CloudOp::OP> {    \
    using type = RECORD;                  \
  }

NORVALE_ACCOUNT_REPLY(challenge, account::ChallengeModel);
NORVALE_ACCOUNT_REPLY(innerChallenge, account::ChallengeModel);
NORVALE_ACCOUNT_REPLY(auth, OauthModel);
NORVALE_ACCOUNT_REPLY(refreshAccessToken, OauthModel);
NORVALE_ACCOUNT_REPLY(baseNode, AccessNodeModel);
NORVALE_ACCOUNT_REPLY(accountNode, AccessNodeModel);
NORVALE_ACCOUNT_REPLY(fetchDeviceList, account::DevicesModel);
NORVALE_ACCOUNT_REPLY(getCameraBindToken, account::DeviceTokenModel);
NORVALE_ACCOUNT_REPLY(getCameraBindStatus, account::DeviceBindStatus);
NORVALE_ACCOUNT_REPLY(checkBindStatus, account::DeviceBindStatus);
NORVALE_ACCOUNT_REPLY(emailCheck, account::EmailCheckModel);
NORVALE_ACCOUNT_REPLY(emailBindRequest, OauthModel);
NORVALE_ACCOUNT_REPLY(emailBindVerify, OauthModel);
NORVALE_ACCOUNT_REPLY(fastSignin, OauthModel);
NORVALE_ACCOUNT_REPLY(shareCamera, account::ShareCameraModel);
NORVALE_ACCOUNT_REPLY(getShareInvitesInfo, account::ShareUserInviteModel);
NORVALE_ACCOUNT_REPLY(createNewShare, account::ShareSendReceiverModel);
NORVALE_ACCOUNT_REPLY(getShareSendInfo, account::ShareSendReceiverModel);
NORVALE_ACCOUNT_REPLY(getShareReceiveInfo, account::ShareSendReceiverModel);

#undef NORVALE_ACCOUNT_REPLY

}  // namespace norvale::cloud

namespace norvale::account {

using UacOp = cloud::CloudOp;
template <UacOp Op>
using UacReply = cloud::OperationReplyT<Op>;

}  // namespace norvale::account
