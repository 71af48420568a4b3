#pragma once
// The account service's registration, verification, password, sign-out,
// sharing, group and pinning operations as one table: each operation's path
// and reply kind, with its reply record type bound at compile time
// (UacOperationReply). UACOperationSender runs every row through one
// skeleton; an operation's own code only builds its data block.
#include <array>
#include <string_view>
#include <tuple>

#include "account/challenge_model.h"
#include "account/device_list_models.h"
#include "account/email_check_model.h"
#include "account/oauth_model.h"
#include "account/share_models.h"
#include "cloud/result_model.h"

namespace norvale::account {

enum class UacOp {
  challenge,
  innerChallenge,
  regist,
  smsSignup,
  signupCheck,
  verifyCode,
  accountActive,
  emailCheck,
  emailBindRequest,
  emailBindVerify,
  changePassword,
  resetPassword,
  smsResetPassword,
  logout,
  fastSignin,
  fastLogout,
  shareCamera,
  getShareInvitesInfo,
  bindInviteCamera,
  unbindInvitedCamera,
  deleteShareEntry,
  deleteShareAll,
  disableShareEntry,
  enableShareEntry,
  createNewShare,
  modifyNewShare,
  delNewShare,
  receiveNewShare,
  delReceiveNewShare,
  getShareSendInfo,
  getShareReceiveInfo,
  addQuadGroup,
  deleQuadGroup,
  syncQuadGroup,
  renameQuadGroup,
  QuadGroupaddDevice,
  QuadGroupDeleDevice,
  pinnerAdd,
  pinnerDel,
};

// What the caller gets back.
enum class UacReplyKind {
  status,  // only the error
  record,  // one record and the error
  list,    // the "result" list and the error
};

struct UacOperation {
  UacOp op;
  std::string_view name;
  std::string_view path;
  UacReplyKind reply;
};

inline constexpr std::array<UacOperation, 39> kUacOperations = {{
    {UacOp::challenge, "challenge", "v3/outer-challenge", UacReplyKind::record},
    {UacOp::innerChallenge, "innerChallenge", "v3/inner-challenge", UacReplyKind::record},
    {UacOp::regist, "regist", "v2/signup", UacReplyKind::status},
    {UacOp::smsSignup, "smsSignup", "v2/sms-signup", UacReplyKind::status},
    {UacOp::signupCheck, "signupCheck", "v2/signup-check", UacReplyKind::status},
    {UacOp::verifyCode, "verifyCode", "v2/verifycode", UacReplyKind::status},
    {UacOp::accountActive, "accountActive", "v2/account-active", UacReplyKind::status},
    {UacOp::emailCheck, "emailCheck", "v3/email-bind-check", UacReplyKind::record},
    {UacOp::emailBindRequest, "emailBindRequest", "v3/email-bind-req", UacReplyKind::record},
    {UacOp::emailBindVerify, "emailBindVerify", "v3/email-bind-verify", UacReplyKind::record},
    {UacOp::changePassword, "changePassword", "v3/change-password", UacReplyKind::status},
    {UacOp::resetPassword, "resetPassword", "v2/reset-password", UacReplyKind::status},
    {UacOp::smsResetPassword, "smsResetPassword", "v2/sms-reset-password", UacReplyKind::status},
    {UacOp::logout, "logout", "v3/signout", UacReplyKind::status},
    {UacOp::fastSignin, "fastSignin", "v1/fast-signin", UacReplyKind::record},
    {UacOp::fastLogout, "fastLogout", "v3/fast-logout", UacReplyKind::status},
    {UacOp::shareCamera, "shareCamera", "v3/share-camera", UacReplyKind::record},
    {UacOp::getShareInvitesInfo, "getShareInvitesInfo", "v1/get-share-info", UacReplyKind::record},
    {UacOp::bindInviteCamera, "bindInviteCamera", "v3/bind-invite-camera", UacReplyKind::status},
    {UacOp::unbindInvitedCamera, "unbindInvitedCamera", "v3/unbind-invite-camera", UacReplyKind::status},
    {UacOp::deleteShareEntry, "deleteShareEntry", "v1/delete-share-entry", UacReplyKind::status},
    {UacOp::deleteShareAll, "deleteShareAll", "v3/delete-share-all", UacReplyKind::status},
    {UacOp::disableShareEntry, "disableShareEntry", "v3/disable-share-entry", UacReplyKind::status},
    {UacOp::enableShareEntry, "enableShareEntry", "v3/enable-share-entry", UacReplyKind::status},
    {UacOp::createNewShare, "createNewShare", "v3/add-share-entry", UacReplyKind::record},
    {UacOp::modifyNewShare, "modifyNewShare", "v1/set-share-entry", UacReplyKind::status},
    {UacOp::delNewShare, "delNewShare", "v3/del-share-entry", UacReplyKind::status},
    {UacOp::receiveNewShare, "receiveNewShare", "v3/receive-sharing", UacReplyKind::status},
    {UacOp::delReceiveNewShare, "delReceiveNewShare", "v3/delete-sharing", UacReplyKind::status},
    {UacOp::getShareSendInfo, "getShareSendInfo", "v3/share-sending-info", UacReplyKind::list},
    {UacOp::getShareReceiveInfo, "getShareReceiveInfo", "v3/share-receiving-info", UacReplyKind::list},
    {UacOp::addQuadGroup, "addQuadGroup", "v1/group/add", UacReplyKind::status},
    {UacOp::deleQuadGroup, "deleQuadGroup", "v1/group/del", UacReplyKind::status},
    {UacOp::syncQuadGroup, "syncQuadGroup", "v1/group/sync", UacReplyKind::status},
    {UacOp::renameQuadGroup, "renameQuadGroup", "v1/group/rename", UacReplyKind::status},
    {UacOp::QuadGroupaddDevice, "QuadGroupaddDevice", "v1/group/add-entry", UacReplyKind::status},
    {UacOp::QuadGroupDeleDevice, "QuadGroupDeleDevice", "v1/group/del-entry", UacReplyKind::status},
    {UacOp::pinnerAdd, "pinnerAdd", "v1/pinner/add", UacReplyKind::status},
    {UacOp::pinnerDel, "pinnerDel", "v1/pinner/del", UacReplyKind::status},
}};

constexpr const UacOperation& uacOperation(UacOp op) {
  for (const auto& row : kUacOperations)
    if (row.op == op) return row;
  return kUacOperations[0];  // unreachable: every operation has its row (checked below)
}

constexpr bool everyOperationHasItsRow() {
  for (std::size_t i = 0; i < kUacOperations.size(); ++i)
    if (static_cast<std::size_t>(kUacOperations[i].op) != i) return false;
  return true;
}
static_assert(everyOperationHasItsRow(), "rows follow the order of UacOp");

// The declared reply of operations that hand back only their error.
struct UacStatusReply : cloud::ResultModel {
  static constexpr auto fields() { return std::tuple<>(); }
};

template <UacOp Op>
struct UacOperationReply {
  using type = UacStatusReply;
};
template <> struct UacOperationReply<UacOp::challenge> { using type = ChallengeModel; };
template <> struct UacOperationReply<UacOp::innerChallenge> { using type = ChallengeModel; };
template <> struct UacOperationReply<UacOp::emailCheck> { using type = EmailCheckModel; };
template <> struct UacOperationReply<UacOp::emailBindRequest> { using type = OauthModel; };
template <> struct UacOperationReply<UacOp::emailBindVerify> { using type = OauthModel; };
template <> struct UacOperationReply<UacOp::fastSignin> { using type = OauthModel; };
template <> struct UacOperationReply<UacOp::shareCamera> { using type = ShareCameraModel; };
template <> struct UacOperationReply<UacOp::getShareInvitesInfo> { using type = ShareUserInviteModel; };
template <> struct UacOperationReply<UacOp::createNewShare> { using type = ShareSendReceiverModel; };
template <> struct UacOperationReply<UacOp::getShareSendInfo> { using type = ShareSendReceiverModel; };
template <> struct UacOperationReply<UacOp::getShareReceiveInfo> { using type = ShareSendReceiverModel; };
// The group operations declare the share record; their callers get only the error.
template <> struct UacOperationReply<UacOp::addQuadGroup> { using type = ShareCameraModel; };
template <> struct UacOperationReply<UacOp::deleQuadGroup> { using type = ShareCameraModel; };
template <> struct UacOperationReply<UacOp::syncQuadGroup> { using type = ShareCameraModel; };
template <> struct UacOperationReply<UacOp::renameQuadGroup> { using type = ShareCameraModel; };
template <> struct UacOperationReply<UacOp::QuadGroupaddDevice> { using type = ShareCameraModel; };
template <> struct UacOperationReply<UacOp::QuadGroupDeleDevice> { using type = ShareCameraModel; };

template <UacOp Op>
using UacReply = typename UacOperationReply<Op>::type;

}  // namespace norvale::account
