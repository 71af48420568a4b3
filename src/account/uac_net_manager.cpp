/*
 * Implements the account-service client: one process-wide instance, seeded from the stored sign-in
 * record, with lock-guarded token accessors and operations that build a request body and send
 * their row of the operation table through OperationSender. Sign-in and account deletion first
 * call UACAccountOperations::sealWithChallenge, then start their body with sealedCredentials and
 * add their own keys. Sign-in and token refresh pass the reply through storeTokenReply, so the
 * tokens are stored, or the error chosen, before the caller's completion runs. Node and device
 * operations hand the reply straight to the caller.
 */
#include "account/uac_net_manager.h"

#include "account/login.h"
#include "account/uac_account_operations.h"
#include "foundation/app_utils.h"

namespace norvale::account {
namespace {

using cloud::CloudOp;
using cloud::OperationSender;

// The error storeTokenReply returns when a success brings no record or a record without an access
// token: code -1 with ErrorModel's no-model message.
ErrorModel noRecordError() { return ErrorModel(-1, std::string(ErrorModel::kNoModelMessage)); }

}  // namespace

UACNetManager& UACNetManager::sharedInstance() {
  // The instance is created on first use, and a function-local static is initialised once even
  // when several threads race. The pointer is never deleted, so the instance stays usable during
  // static destruction.
  static auto* instance = new UACNetManager();
  return *instance;
}

UACNetManager::UACNetManager() {
  // With no stored record, both tokens stay nullopt and accessToken()/refreshToken() return "".
  if (auto record = Login::userOauth()) {
    accessToken_ = record->accessToken;
    refreshToken_ = record->refreshToken;
  }
}

std::optional<std::string> UACNetManager::mAccessToken() const {
  // Each getter returns a copy taken under mutex_, and each setter replaces the value under the
  // same lock, so a reader on another thread never sees a half-written token.
  std::lock_guard lock(mutex_);
  return accessToken_;
}
void UACNetManager::setMAccessToken(std::optional<std::string> token) {
  std::lock_guard lock(mutex_);
  accessToken_ = std::move(token);
}
std::optional<std::string> UACNetManager::mRefreshToken() const {
  std::lock_guard lock(mutex_);
  return refreshToken_;
}
void UACNetManager::setMRefreshToken(std::optional<std::string> token) {
  std::lock_guard lock(mutex_);
  refreshToken_ = std::move(token);
}
std::string UACNetManager::accessToken() const { return mAccessToken().value_or(""); }
std::string UACNetManager::refreshToken() const { return mRefreshToken().value_or(""); }

cloud::OrderedJson UACNetManager::sealedCredentials(const std::string& username,
                                                    const std::string& sealedPassword,
                                                    const std::string& nonce) const {
  cloud::OrderedJson data = cloud::OrderedJson::object();
  data["username"] = username;
  data["password"] = sealedPassword;
  data["nonce"] = nonce;
  // OrderedJson keeps insertion order, so these keys go out in exactly this order. clientId and
  // clientSecret are sent as empty strings.
  data["agentName"] = agentName();
  data["agentToken"] = agentToken();
  data["osName"] = "ios";
  data["modelName"] = modelName();
  data["clientId"] = "";
  data["clientSecret"] = "";
  return data;
}

std::optional<ErrorModel> UACNetManager::storeTokenReply(const std::shared_ptr<OauthModel>& record,
                                                         std::optional<ErrorModel> error) {
  // The error is checked first, so a failed reply reaches the caller unchanged and nothing is
  // stored.
  if (error) return error;
  // A success without tokens would leave the caller believing it is signed in.
  if (!record || !record->accessToken) return noRecordError();
  storeTokens(*record);
  return std::nullopt;
}

void UACNetManager::storeTokens(OauthModel& record) {
  // setExpiresTime runs first so that the record persisted by Login::saveOauth already carries its
  // local expiry marks.
  setExpiresTime(record);
  setMAccessToken(record.accessToken);
  setMRefreshToken(record.refreshToken);
  Login::saveOauth(record);
}

void UACNetManager::login(const std::string& username, const std::string& password,
                          ErrorCompletion complete) {
  const std::string name = setCNUsername(username);
  // The outer challenge is used with requireKeys false: if no key pair arrives, the sealed
  // password is "", the request is still sent, and the service's refusal becomes the error.
  UACAccountOperations::shared().sealWithChallenge(
      false, name, "signin", {password}, false,
      [this, name, complete](std::optional<UACAccountOperations::Sealed> sealed,
                             std::optional<ErrorModel> error) {
        // A failed challenge ends the sign-in with that error, and no auth request is sent.
        if (error) return complete(std::move(error));
        // values[0] is the single password passed as the only secret, and it is sealed with the
        // reply's nonce.
        cloud::OrderedJson data = sealedCredentials(name, sealed->values[0], sealed->nonce);
        data["grantType"] = "password";
        data["scope"] = "all";
        data["vendor"] = AppUtils::appVendorCode();
        data["origin"] = origin();
        OperationSender::send<CloudOp::auth>(
            std::move(data),
            [this, complete](std::shared_ptr<OauthModel> oauth, std::optional<ErrorModel> authError) {
              // Tokens are stored inside storeTokenReply before complete runs, so the caller can
              // rely on them as soon as it is called.
              complete(storeTokenReply(oauth, std::move(authError)));
            });
      });
}

void UACNetManager::refreshAccessToken(ErrorCompletion complete) {
  // Uses the tokens held now; a missing token is sent as "".
  cloud::OrderedJson data = refreshTokenData(refreshToken(), accessToken());
  data["modelName"] = modelName();
  OperationSender::send<CloudOp::refreshAccessToken>(
      std::move(data), [this, complete](std::shared_ptr<OauthModel> record, std::optional<ErrorModel> error) {
        complete(storeTokenReply(record, std::move(error)));
      });
}

void UACNetManager::baseNode(const std::string& crCode, const std::string& ctCode,
                             RecordCompletion<cloud::AccessNodeModel> complete) {
  cloud::OrderedJson data = cloud::OrderedJson::object();
  data["crCode"] = crCode;
  data["ctCode"] = ctCode;
  OperationSender::send<CloudOp::baseNode>(std::move(data), std::move(complete));
}

void UACNetManager::accountNode(const std::string& username, const std::string& crCode,
                                const std::string& ctCode, const std::string& accoutType,
                                const std::optional<std::map<std::string, std::string>>& ext,
                                RecordCompletion<cloud::AccessNodeModel> complete) {
  // An absent ext stays nullopt, while an empty map becomes an empty object. Because std::map
  // iterates in key order, the object's keys come out sorted.
  std::optional<cloud::OrderedJson> extObject;
  if (ext) {
    extObject = cloud::OrderedJson::object();
    for (const auto& [key, value] : *ext) (*extObject)[key] = value;
  }
  OperationSender::send<CloudOp::accountNode>(
      cloud::accountNodeData(username, crCode, ctCode, accoutType, std::move(extObject)),
      std::move(complete));
}

void UACNetManager::getCameraBindToken(const std::optional<std::string>& deviceId,
                                       const std::optional<std::string>& prodName,
                                       RecordCompletion<DeviceTokenModel> complete) {
  cloud::OrderedJson data = cloud::OrderedJson::object();
  data["agentName"] = agentName();
  data["agentToken"] = agentToken();
  // Absent optionals leave their key out of the body entirely rather than sending it empty.
  if (deviceId) data["deviceId"] = *deviceId;
  if (prodName) data["prodName"] = *prodName;
  OperationSender::send<CloudOp::getCameraBindToken>(std::move(data), std::move(complete));
}

void UACNetManager::getCameraBindStatus(const std::string& deviceId,
                                        RecordCompletion<DeviceBindStatus> complete) {
  OperationSender::send<CloudOp::getCameraBindStatus>(cloud::OrderedJson{{"deviceId", deviceId}},
                                                      std::move(complete));
}

void UACNetManager::checkBindStatus(const std::string& bindToken,
                                    RecordCompletion<DeviceBindStatus> complete) {
  OperationSender::send<CloudOp::checkBindStatus>(cloud::OrderedJson{{"bindToken", bindToken}},
                                                  std::move(complete));
}

void UACNetManager::changeNickname(const std::string& deviceId, const std::string& nickname,
                                   ErrorCompletion complete) {
  cloud::OrderedJson data = cloud::OrderedJson::object();
  data["deviceId"] = deviceId;
  data["name"] = nickname;
  // sendStatus hands the completion only the error, with no reply record.
  OperationSender::sendStatus<CloudOp::changeNickname>(std::move(data), std::move(complete));
}

void UACNetManager::unbindCamera(const std::string& deviceId, const std::string& deviceType,
                                 ErrorCompletion complete) {
  cloud::OrderedJson data = cloud::OrderedJson::object();
  data["deviceId"] = deviceId;
  data["deviceType"] = deviceType;
  OperationSender::sendStatus<CloudOp::unbindCamera>(std::move(data), std::move(complete));
}

void UACNetManager::deleteAccount(const std::string& username, const std::string& password,
                                  ErrorCompletion complete) {
  const std::string name = setCNUsername(username);
  // Uses the inner challenge with action "logout" and requireKeys false, the same rule as sign-in
  // for a missing key pair.
  UACAccountOperations::shared().sealWithChallenge(
      true, name, "logout", {password}, false,
      [this, name, complete](std::optional<UACAccountOperations::Sealed> sealed,
                             std::optional<ErrorModel> error) {
        if (error) return complete(std::move(error));
        cloud::OrderedJson data = sealedCredentials(name, sealed->values[0], sealed->nonce);
        // Sends "" if no refresh token is held. Nothing local is cleared here, whether the reply
        // succeeds or fails.
        data["refreshToken"] = refreshToken();
        data["vendor"] = AppUtils::appVendorCode();
        OperationSender::sendStatus<CloudOp::deleteAccount>(std::move(data), complete);
      });
}

}  // namespace norvale::account
