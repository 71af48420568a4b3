#pragma once
// UACNetManager: the account-service client. It holds the current access and
// refresh tokens, which the session store, the request gate and the signer
// read and write; created on first use with the tokens of the stored sign-in
// record. Its operations build the request data, send through the shared,
// gated and signed sender, and hand on what comes back.
//
// Every operation with a completion calls it exactly once, on the sender's
// main queue: with the reply record and/or an ErrorModel as the sender gives
// them, except where noted. Sign-in and token refresh store a token record
// (local expiry marks, both tokens, Login::saveOauth) before they complete;
// a successful reply that carries no record, or a record without an access
// token, completes with an error instead (code -1, "Server model is nil") and
// changes nothing, so a caller never marks a user signed in without tokens.
//
// Passwords are sealed against the challenge's keys with a fresh nonce, by
// the same challenge-and-seal step as every other password operation
// (UACAccountOperations::sealWithChallenge); unusable keys send
// "password": "" and the request still goes out, so the service's refusal
// comes back as the error. Every operation is a row of the operation table
// sent through the one OperationSender.
//
// Threads: call operations on the main thread (the sender's rule); the token
// accessors may be called from any thread (a lock keeps each token whole).
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

#include "account/challenge_model.h"
#include "account/device_list_models.h"
#include "account/oauth_model.h"
#include "account/uac_operations.h"
#include "cloud/access_node_model.h"
#include "cloud/base_net_manager.h"
#include "cloud/net_api.h"
#include "cloud/net_manager.h"
#include "cloud/net_request.h"
#include "cloud/operation_sender.h"
#include "cloud/result_model.h"

namespace norvale::account {

using cloud::ErrorModel;
using ErrorCompletion = std::function<void(std::optional<ErrorModel>)>;
template <class R>
using RecordCompletion = std::function<void(std::shared_ptr<R>, std::optional<ErrorModel>)>;

class UACNetManager : public cloud::BaseNetManager {
 public:
  static UACNetManager& sharedInstance();

  UACNetManager(const UACNetManager&) = delete;
  UACNetManager& operator=(const UACNetManager&) = delete;

  std::optional<std::string> mAccessToken() const;
  void setMAccessToken(std::optional<std::string> token);
  std::optional<std::string> mRefreshToken() const;
  void setMRefreshToken(std::optional<std::string> token);
  // Marks the expiries, takes both tokens and keeps the record for the next run.
  void storeTokens(OauthModel& record);
  // The one rule of every operation that stores a token reply: an error is
  // handed back; a success without a record or without an access token is
  // the error (-1, "Server model is nil") and changes nothing; otherwise the
  // record is stored (storeTokens) and nothing is returned.
  std::optional<ErrorModel> storeTokenReply(const std::shared_ptr<OauthModel>& record,
                                            std::optional<ErrorModel> error);
  // The tokens, or "" when none.
  std::string accessToken() const;
  std::string refreshToken() const;

  // Outer challenge "signin", sealed password, "v1/signin", token record stored.
  void login(const std::string& username, const std::string& password, ErrorCompletion complete);
  // "v1/refresh-token" with the current tokens; the new record is stored.
  void refreshAccessToken(ErrorCompletion complete);
  // Node queries on the account-service portal; nothing is stored.
  void baseNode(const std::string& crCode, const std::string& ctCode,
                RecordCompletion<cloud::AccessNodeModel> complete);
  void accountNode(const std::string& username, const std::string& crCode, const std::string& ctCode,
                   const std::string& accoutType,
                   const std::optional<std::map<std::string, std::string>>& ext,
                   RecordCompletion<cloud::AccessNodeModel> complete);

  // Device operations; the replies are handed on unchanged. The device list
  // decodes into R: the device layer passes its own typed list record.
  template <class R = DevicesModel>
  void fetchDeviceList(std::type_identity_t<RecordCompletion<R>> complete) {
    cloud::OperationSender::send<cloud::CloudOp::fetchDeviceList, R>(cloud::OrderedJson::object(),
                                                                     std::move(complete));
  }
  void getCameraBindToken(const std::optional<std::string>& deviceId,
                          const std::optional<std::string>& prodName,
                          RecordCompletion<DeviceTokenModel> complete);
  void getCameraBindStatus(const std::string& deviceId, RecordCompletion<DeviceBindStatus> complete);
  void checkBindStatus(const std::string& bindToken, RecordCompletion<DeviceBindStatus> complete);
  void changeNickname(const std::string& deviceId, const std::string& nickname, ErrorCompletion complete);
  void unbindCamera(const std::string& deviceId, const std::string& deviceType, ErrorCompletion complete);
  // Inner challenge "logout", then "v3/logout" with the sealed password.
  // Nothing changes locally either way.
  void deleteAccount(const std::string& username, const std::string& password, ErrorCompletion complete);

  // The account name as the service gets it: unchanged.
  static std::string setCNUsername(const std::string& name) { return name; }

 private:
  UACNetManager();

  // The leading keys of every sealed-password body, in the service's order:
  // the account name, the sealed password and its nonce, then the client's
  // identity.
  cloud::OrderedJson sealedCredentials(const std::string& username, const std::string& sealedPassword,
                                       const std::string& nonce) const;

  mutable std::mutex mutex_;
  std::optional<std::string> accessToken_;
  std::optional<std::string> refreshToken_;
};

}  // namespace norvale::account
