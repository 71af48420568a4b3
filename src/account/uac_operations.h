/*
 * Pairs each account-service row of the cloud operation table with the record its reply decodes
 * into, using NORVALE_OPERATION_REPLY. The account code then names operations and their replies
 * through the aliases UacOp and UacReply. UACOperationSender uses these aliases to pick each
 * request's reply type at compile time.
 */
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

// Several rows share one record: both challenge rows decode a ChallengeModel, and auth, token
// refresh, both email-bind rows and fast sign-in all decode an OauthModel.
NORVALE_OPERATION_REPLY(challenge, account::ChallengeModel)
NORVALE_OPERATION_REPLY(innerChallenge, account::ChallengeModel)
NORVALE_OPERATION_REPLY(auth, OauthModel)
NORVALE_OPERATION_REPLY(refreshAccessToken, OauthModel)
NORVALE_OPERATION_REPLY(baseNode, AccessNodeModel)
NORVALE_OPERATION_REPLY(accountNode, AccessNodeModel)
NORVALE_OPERATION_REPLY(fetchDeviceList, account::DevicesModel)
NORVALE_OPERATION_REPLY(getCameraBindToken, account::DeviceTokenModel)
NORVALE_OPERATION_REPLY(getCameraBindStatus, account::DeviceBindStatus)
NORVALE_OPERATION_REPLY(checkBindStatus, account::DeviceBindStatus)
NORVALE_OPERATION_REPLY(emailCheck, account::EmailCheckModel)
NORVALE_OPERATION_REPLY(emailBindRequest, OauthModel)
NORVALE_OPERATION_REPLY(emailBindVerify, OauthModel)
NORVALE_OPERATION_REPLY(fastSignin, OauthModel)
NORVALE_OPERATION_REPLY(shareCamera, account::ShareCameraModel)
NORVALE_OPERATION_REPLY(getShareInvitesInfo, account::ShareUserInviteModel)
NORVALE_OPERATION_REPLY(createNewShare, account::ShareSendReceiverModel)
NORVALE_OPERATION_REPLY(getShareSendInfo, account::ShareSendReceiverModel)
NORVALE_OPERATION_REPLY(getShareReceiveInfo, account::ShareSendReceiverModel)

}  // namespace norvale::cloud

namespace norvale::account {

using UacOp = cloud::CloudOp;
// UacReply<Op> is the record paired above for Op, so send<Op> and sendList<Op> give their
// completions the matching record type.
template <UacOp Op>
using UacReply = cloud::OperationReplyT<Op>;

}  // namespace norvale::account
