#pragma once
// The account operations around the sign-in: registration, verification,
// e-mail binding, password changes, sign-out of the service and of ally
// accounts (uac_account_operations.cpp), and sharing, cloud groups and pins
// (uac_share_operations.cpp). Each is a thin wrapper that builds its data
// block and sends its row of the operation table through the one
// OperationSender.
//
// Every operation ends in exactly one completion, on the main thread, unless
// the service ends the session (code 1008: the shared sender handles it).
// An operation that seals a password asks a challenge first; a failed
// challenge ends it with that error before anything is sealed. A sealing
// that yields nothing sends "" and lets the service refuse.
//
// Token replies are stored as the sign-in stores them (local expiry times,
// the client's two tokens in UACNetManager, the record in the session
// store), under the sign-in's rule: a fastSignin or emailBindVerify success
// without an access token completes with an error and changes nothing.
// emailBindRequest stores only a record with both tokens and otherwise hands
// the record on (its first step may bring none).
//
// Threads: the main thread only; no state of its own.
#include <optional>
#include <string>
#include <vector>

#include "account/uac_operations.h"
#include "cloud/base_net_manager.h"
#include "cloud/json_mapping.h"
#include "cloud/operation_sender.h"

namespace norvale::account {

template <class Reply>
using UacRecordCompletion = cloud::RecordDone<Reply>;
template <class Reply>
using UacListCompletion = cloud::ListDone<Reply>;
using UacStatusCompletion = cloud::StatusDone;

class UACAccountOperations {
 public:
  static UACAccountOperations& shared();
  UACAccountOperations() = default;

  template <class R>
  using RecordDone = UacRecordCompletion<R>;
  using Done = UacStatusCompletion;

  // Challenges: the key pair for `action` ("signin", "signup", "resetpassword";
  // inner: "changepassword", "emailbind", "logout").
  void challenge(const std::string& username, const std::string& action,
                 RecordDone<ChallengeModel> complete) const;
  void innerChallenge(const std::string& username, const std::string& action,
                      RecordDone<ChallengeModel> complete) const;

  void regist(const std::string& username, const std::string& password, const std::string& crCode,
              const std::string& ctCode, Done complete) const;
  void smsSignup(const std::string& username, const std::string& password, const std::string& verifyCode,
                 const std::string& crCode, const std::string& ctCode, Done complete) const;
  void signupCheck(const std::string& username, Done complete) const;
  void verifyCode(const std::string& username, const std::string& action, Done complete) const;
  void accountActive(const std::string& username, const std::string& verifyCode, Done complete) const;
  void emailCheck(const std::string& email, RecordDone<EmailCheckModel> complete) const;
  void emailBindRequest(const std::string& username, const std::string& bindEmail,
                        const std::string& identType, const std::string& allyCode,
                        const std::string& needVerify, const std::string& needPwd,
                        const std::optional<std::string>& password, RecordDone<OauthModel> complete) const;
  void emailBindVerify(const std::string& email, const std::string& verifyCode,
                       RecordDone<OauthModel> complete) const;
  void changePassword(const std::string& username, const std::string& oldPsw, const std::string& newPsw,
                      Done complete) const;
  void resetPassword(const std::string& username, const std::string& password, Done complete) const;
  void smsResetPassword(const std::string& username, const std::string& password,
                        const std::string& verifyCode, Done complete) const;
  void logout(Done complete) const;
  void fastSignin(const std::string& allyName, const std::string& allyToken, const std::string& crCode,
                  const std::string& ctCode, RecordDone<OauthModel> complete) const;
  void fastLogout(const std::string& allyName, const std::string& allyToken, Done complete) const;

  void shareCamera(const std::string& deviceId, RecordDone<ShareCameraModel> complete) const;
  void getShareInvitesInfo(const std::string& deviceId, RecordDone<ShareUserInviteModel> complete) const;
  void bindInviteCamera(const std::string& inviteCode, Done complete) const;
  void unbindInvitedCamera(const std::string& deviceId, Done complete) const;
  void deleteShareEntry(const std::string& deviceId, const std::string& inviteCode, Done complete) const;
  void deleteShareAll(const std::string& deviceId, Done complete) const;
  void disableShareEntry(const std::string& deviceId, const std::string& receiverUid, Done complete) const;
  void enableShareEntry(const std::string& deviceId, const std::string& receiverUid, Done complete) const;
  // The caller's dictionary is the whole data block.
  void createNewShare(cloud::OrderedJson data, RecordDone<ShareSendReceiverModel> complete) const;
  void modifyNewShare(cloud::OrderedJson data, Done complete) const;
  void delNewShare(cloud::OrderedJson data, Done complete) const;
  void receiveNewShare(cloud::OrderedJson data, Done complete) const;
  void delReceiveNewShare(cloud::OrderedJson data, Done complete) const;
  void getShareSendInfo(cloud::OrderedJson data, UacListCompletion<ShareSendReceiverModel> complete) const;
  void getShareReceiveInfo(cloud::OrderedJson data, UacListCompletion<ShareSendReceiverModel> complete) const;
  void addQuadGroup(const std::string& name, Done complete) const;
  void deleQuadGroup(const std::string& groupid, Done complete) const;
  void syncQuadGroup(const GroupsModel& group, Done complete) const;
  void renameQuadGroup(const std::string& name, const std::string& groupid, Done complete) const;
  void QuadGroupaddDevice(const std::string& slot, const std::string& did, const std::string& groupid,
                          Done complete) const;
  void QuadGroupDeleDevice(const std::string& slot, const std::string& groupid, Done complete) const;
  void pinnerAdd(const std::string& did, Done complete) const;
  void pinnerDel(const std::string& did, Done complete) const;

  // The error of a password operation whose challenge brought no key pair.
  static cloud::ErrorModel missingKeysError();

  struct Sealed {
    std::string nonce;                // "" when encoding failed
    std::vector<std::string> values;  // one per secret, "" when sealing failed
  };
  using SealedDone = std::function<void(std::optional<Sealed>, std::optional<cloud::ErrorModel>)>;
  // Asks the challenge (outer, or inner), then seals every secret with one
  // nonce and the reply's keys. Without a key pair: `requireKeys` ends with
  // missingKeysError(), otherwise every sealed value is "".
  void sealWithChallenge(bool inner, const std::string& username, const std::string& action,
                         std::vector<std::string> secrets, bool requireKeys, SealedDone then) const;

 private:
  static void switchNode(const OauthModel& record, const std::string& cachedKey);

  cloud::BaseNetManager base_;
};

}  // namespace norvale::account
