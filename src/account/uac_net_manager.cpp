#include "account/uac_net_manager.h"

#include "account/login.h"
#include "account/password_sealer.h"
#include "foundation/app_utils.h"

namespace norvale::account {
namespace {

ErrorModel noRecordError() { return ErrorModel(-1, std::string(ErrorModel::kNoModelMessage)); }

// The sealed password and the nonce text, each "" when it came out empty.
struct Sealed {
  std::string password;
  std::string nonce;
};

Sealed seal(const std::string& password, const std::shared_ptr<ChallengeModel>& challenge) {
  const Nonce nonce = makeNonce();
  Sealed out;
  out.nonce = urlSafeBase64(nonce).value_or("");
  if (challenge)
    out.password =
        encryptedMessage(password, challenge->serverPubKey, challenge->clientSecretKey, nonce).value_or("");
  return out;
}

}  // namespace

UACNetManager& UACNetManager::sharedInstance() {
  static auto* instance = new UACNetManager();
  return *instance;
}

UACNetManager::UACNetManager() {
  if (auto record = Login::userOauth()) {
    accessToken_ = record->accessToken;
    refreshToken_ = record->refreshToken;
  }
}

void UACNetManager::useSender(cloud::NetManager* sender, cloud::NetAPI* api) {
  std::lock_guard lock(mutex_);
  sender_ = sender;
  api_ = api;
}

cloud::NetManager& UACNetManager::sender() const {
  std::lock_guard lock(mutex_);
  return sender_ ? *sender_ : cloud::NetManager::shared();
}

cloud::NetAPI& UACNetManager::api() const {
  std::lock_guard lock(mutex_);
  return api_ ? *api_ : cloud::NetAPI::shared();
}

std::optional<std::string> UACNetManager::mAccessToken() const {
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

template <class R>
void UACNetManager::sendTo(const std::string& host, const std::string& path, cloud::OrderedJson data,
                           RecordCompletion<R> complete) {
  cloud::DynamicUrlNetRequest<R> request(host, path, basicParams(std::move(data)));
  sender().send(std::move(request),
                cloud::SendCompletion<cloud::DynamicUrlNetRequest<R>>(std::move(complete)));
}

void UACNetManager::sendNoRecord(const std::string& path, cloud::OrderedJson data, ErrorCompletion complete) {
  cloud::UACNetRequest<cloud::SuccessResultModel> request(api(), path, basicParams(std::move(data)));
  sender().send(std::move(request), std::function<void(std::optional<ErrorModel>)>(std::move(complete)));
}

void UACNetManager::challenge(const std::string& username, const std::string& action,
                              RecordCompletion<ChallengeModel> complete) {
  cloud::OrderedJson data = cloud::OrderedJson::object();
  data["username"] = username;
  data["action"] = action;
  data["agentName"] = agentName();
  data["agentToken"] = agentToken();
  data["vendor"] = AppUtils::appVendorCode();
  data["origin"] = origin();
  send<ChallengeModel>(kOuterChallengePath, std::move(data), std::move(complete));
}

void UACNetManager::innerChallenge(const std::string& username, const std::string& action,
                                   RecordCompletion<ChallengeModel> complete) {
  cloud::OrderedJson data = cloud::OrderedJson::object();
  data["username"] = username;
  data["action"] = action;
  data["agentName"] = agentName();
  data["agentToken"] = agentToken();
  data["appVendorCode"] = AppUtils::appVendorCode();
  data["origin"] = origin();
  data["accountType"] = Login::curIdentType();
  send<ChallengeModel>(kInnerChallengePath, std::move(data), std::move(complete));
}

cloud::OrderedJson UACNetManager::sealedCredentials(const std::string& username, const std::string& password,
                                                    const std::shared_ptr<ChallengeModel>& challenge) const {
  const Sealed sealed = seal(password, challenge);
  cloud::OrderedJson data = cloud::OrderedJson::object();
  data["username"] = username;
  data["password"] = sealed.password;
  data["nonce"] = sealed.nonce;
  data["agentName"] = agentName();
  data["agentToken"] = agentToken();
  data["osName"] = "ios";
  data["modelName"] = modelName();
  data["clientId"] = "";
  data["clientSecret"] = "";
  return data;
}

void UACNetManager::auth(const std::string& username, const std::string& password,
                         std::shared_ptr<ChallengeModel> challenge, RecordCompletion<OauthModel> complete) {
  cloud::OrderedJson data = sealedCredentials(username, password, challenge);
  data["grantType"] = "password";
  data["scope"] = "all";
  data["vendor"] = AppUtils::appVendorCode();
  data["origin"] = origin();
  send<OauthModel>(kSignInPath, std::move(data), std::move(complete));
}

std::optional<ErrorModel> UACNetManager::storeTokenReply(const std::shared_ptr<OauthModel>& record,
                                                         std::optional<ErrorModel> error) {
  if (error) return error;
  // A success without tokens would leave the caller believing it is signed in.
  if (!record || !record->accessToken) return noRecordError();
  storeTokens(*record);
  return std::nullopt;
}

void UACNetManager::storeTokens(OauthModel& record) {
  setExpiresTime(record);
  setMAccessToken(record.accessToken);
  setMRefreshToken(record.refreshToken);
  Login::saveOauth(record);
}

void UACNetManager::login(const std::string& username, const std::string& password,
                          ErrorCompletion complete) {
  const std::string name = setCNUsername(username);
  challenge(name, "signin",
            [this, name, password, complete](std::shared_ptr<ChallengeModel> record,
                                             std::optional<ErrorModel> error) {
              if (error) return complete(std::move(error));
              auth(name, password, std::move(record),
                   [this, complete](std::shared_ptr<OauthModel> oauth, std::optional<ErrorModel> authError) {
                     complete(storeTokenReply(oauth, std::move(authError)));
                   });
            });
}

void UACNetManager::refreshAccessToken(ErrorCompletion complete) {
  cloud::OrderedJson data = cloud::OrderedJson::object();
  data["osName"] = "ios";
  data["agentName"] = agentName();
  data["agentToken"] = agentToken();
  data["refreshToken"] = refreshToken();
  data["accessToken"] = accessToken();
  data["origin"] = origin();
  data["modelName"] = modelName();
  send<OauthModel>(kRefreshTokenPath, std::move(data),
                   [this, complete](std::shared_ptr<OauthModel> record, std::optional<ErrorModel> error) {
                     complete(storeTokenReply(record, std::move(error)));
                   });
}

void UACNetManager::baseNode(const std::string& crCode, const std::string& ctCode,
                             RecordCompletion<cloud::AccessNodeModel> complete) {
  cloud::OrderedJson data = cloud::OrderedJson::object();
  data["crCode"] = crCode;
  data["ctCode"] = ctCode;
  sendTo<cloud::AccessNodeModel>(api().uacPortalUrl(), kBaseNodeQueryPath, std::move(data),
                                 std::move(complete));
}

void UACNetManager::accountNode(const std::string& username, const std::string& crCode,
                                const std::string& ctCode, const std::string& accoutType,
                                const std::optional<std::map<std::string, std::string>>& ext,
                                RecordCompletion<cloud::AccessNodeModel> complete) {
  cloud::OrderedJson data = cloud::OrderedJson::object();
  data["username"] = username;
  data["crCode"] = crCode;
  data["ctCode"] = ctCode;
  data["accountType"] = accoutType;
  if (ext) {
    cloud::OrderedJson object = cloud::OrderedJson::object();
    for (const auto& [key, value] : *ext) object[key] = value;
    data["ext"] = std::move(object);
  }
  sendTo<cloud::AccessNodeModel>(api().uacPortalUrl(), kAccountNodeQueryPath, std::move(data),
                                 std::move(complete));
}

void UACNetManager::getCameraBindToken(const std::optional<std::string>& deviceId,
                                       const std::optional<std::string>& prodName,
                                       RecordCompletion<DeviceTokenModel> complete) {
  cloud::OrderedJson data = cloud::OrderedJson::object();
  data["agentName"] = agentName();
  data["agentToken"] = agentToken();
  if (deviceId) data["deviceId"] = *deviceId;
  if (prodName) data["prodName"] = *prodName;
  send<DeviceTokenModel>(kReqBindPath, std::move(data), std::move(complete));
}

void UACNetManager::getCameraBindStatus(const std::string& deviceId,
                                        RecordCompletion<DeviceBindStatus> complete) {
  send<DeviceBindStatus>(kBindStatusPath, cloud::OrderedJson{{"deviceId", deviceId}}, std::move(complete));
}

void UACNetManager::checkBindStatus(const std::string& bindToken,
                                    RecordCompletion<DeviceBindStatus> complete) {
  send<DeviceBindStatus>(kCheckBindPath, cloud::OrderedJson{{"bindToken", bindToken}}, std::move(complete));
}

void UACNetManager::changeNickname(const std::string& deviceId, const std::string& nickname,
                                   ErrorCompletion complete) {
  cloud::OrderedJson data = cloud::OrderedJson::object();
  data["deviceId"] = deviceId;
  data["name"] = nickname;
  sendNoRecord(kChangeAliasNamePath, std::move(data), std::move(complete));
}

void UACNetManager::unbindCamera(const std::string& deviceId, const std::string& deviceType,
                                 ErrorCompletion complete) {
  cloud::OrderedJson data = cloud::OrderedJson::object();
  data["deviceId"] = deviceId;
  data["deviceType"] = deviceType;
  sendNoRecord(kUnbindPath, std::move(data), std::move(complete));
}

void UACNetManager::deleteAccount(const std::string& username, const std::string& password,
                                  ErrorCompletion complete) {
  const std::string name = setCNUsername(username);
  innerChallenge(name, "logout",
                 [this, name, password, complete](std::shared_ptr<ChallengeModel> record,
                                                  std::optional<ErrorModel> error) {
                   if (error) return complete(std::move(error));
                   cloud::OrderedJson data = sealedCredentials(name, password, record);
                   data["refreshToken"] = refreshToken();
                   data["vendor"] = AppUtils::appVendorCode();
                   sendNoRecord(kLogoutPath, std::move(data), complete);
                 });
}

}  // namespace norvale::account
