/*
 * Builds and sends the requests of the account service. Each request gathers its fields with
 * dataBlock, adds agent, vendor and origin values from base_, and hands them to
 * cloud::OperationSender, which calls the completion with either a record or an error. Requests
 * that carry passwords first ask for a challenge. sealWithChallenge then seals the secrets with
 * the challenge's key pair and one fresh nonce before the real request goes out, so their
 * completion runs only after two round trips. Some sign-in replies store tokens in UACNetManager
 * and may move the uac host to another node through switchNode.
 */
#include "account/uac_account_operations.h"

#include <initializer_list>
#include <utility>

#include "account/login.h"
#include "account/password_sealer.h"
#include "account/uac_net_manager.h"
#include "foundation/app_utils.h"

namespace norvale::account {
namespace {

using cloud::OrderedJson;

// Builds a JSON object by assigning the pairs in the listed order.
OrderedJson dataBlock(std::initializer_list<std::pair<const char*, OrderedJson>> entries) {
  OrderedJson data = OrderedJson::object();
  for (const auto& [key, value] : entries) data[key] = value;
  return data;
}

// Looked up at each call rather than cached.
std::string vendor() { return AppUtils::appVendorCode(); }

// The account name as the service takes it: unchanged (kept as the client's hook).
std::string setCNUsername(const std::string& name) { return name; }

}  // namespace

// Created on first use and never destroyed, so lambdas that hold its this pointer stay valid.
UACAccountOperations& UACAccountOperations::shared() {
  static auto* instance = new UACAccountOperations();
  return *instance;
}

// Code -1 with the no-model message, given to callers when a challenge that must bring a key pair
// brings none.
cloud::ErrorModel UACAccountOperations::missingKeysError() {
  return cloud::ErrorModel(-1, std::string(cloud::ErrorModel::kNoModelMessage));
}

// Asks for a challenge for one account and action; the reply record supplies serverPubKey and
// clientSecretKey for sealing.
void UACAccountOperations::challenge(const std::string& username, const std::string& action,
                                     RecordDone<ChallengeModel> complete) const {
  const auto& b = base_;
  cloud::OperationSender::send<UacOp::challenge>(dataBlock({{"username", username},
                                                            {"action", action},
                                                            {"agentName", b.agentName()},
                                                            {"agentToken", b.agentToken()},
                                                            {"vendor", vendor()},
                                                            {"origin", b.origin()}}),
                                                 std::move(complete));
}

// Works like challenge(), but the vendor goes under "appVendorCode" and the current identity type
// from Login is added.
void UACAccountOperations::innerChallenge(const std::string& username, const std::string& action,
                                          RecordDone<ChallengeModel> complete) const {
  const auto& b = base_;
  cloud::OperationSender::send<UacOp::innerChallenge>(dataBlock({{"username", username},
                                                                 {"action", action},
                                                                 {"agentName", b.agentName()},
                                                                 {"agentToken", b.agentToken()},
                                                                 {"appVendorCode", vendor()},
                                                                 {"origin", b.origin()},
                                                                 {"accountType", Login::curIdentType()}}),
                                                      std::move(complete));
}

// Runs a challenge (inner picks innerChallenge) and seals each secret in order, so values[i]
// matches secrets[i]. then receives exactly one of the sealed values or an error, and a failed
// challenge arrives as that error.
void UACAccountOperations::sealWithChallenge(bool inner, const std::string& username,
                                             const std::string& action, std::vector<std::string> secrets,
                                             bool requireKeys, SealedDone then) const {
  auto sealAll = [secrets = std::move(secrets), requireKeys, then = std::move(then)](
                     std::shared_ptr<ChallengeModel> keys, std::optional<cloud::ErrorModel> error) {
    if (error) return then(std::nullopt, std::move(error));
    // A null record without an error is treated like a reply without keys.
    std::optional<std::string> serverPubKey = keys ? keys->serverPubKey : std::nullopt;
    std::optional<std::string> clientSecretKey = keys ? keys->clientSecretKey : std::nullopt;
    // Without a key pair these operations cannot succeed; the caller still hears back.
    if (requireKeys && (!serverPubKey || !clientSecretKey)) return then(std::nullopt, missingKeysError());
    // One nonce for the whole request: the service opens every sealed value
    // of it with the single "nonce" it carries.
    const Nonce nonce = makeNonce();
    Sealed sealed;
    // A nonce that cannot be encoded is sent as an empty string.
    sealed.nonce = urlSafeBase64(nonce).value_or("");
    for (const auto& secret : secrets)
      sealed.values.push_back(encryptedMessage(secret, serverPubKey, clientSecretKey, nonce).value_or(""));
    then(std::move(sealed), std::nullopt);
  };
  if (inner)
    innerChallenge(username, action, std::move(sealAll));
  else
    challenge(username, action, std::move(sealAll));
}

// Seals the password under action "signup" without requiring keys, then sends the registration.
// this is captured, so the instance must outlive the challenge reply.
void UACAccountOperations::regist(const std::string& username, const std::string& password,
                                  const std::string& crCode, const std::string& ctCode, Done complete) const {
  const std::string name = setCNUsername(username);
  sealWithChallenge(false, name, "signup", {password}, false,
                    [this, name, crCode, ctCode, complete](std::optional<Sealed> s,
                                                           std::optional<cloud::ErrorModel> error) {
                      if (error) return complete(std::move(error));
                      const auto& b = base_;
                      // values[0] is the sealed password; s is always set when no error arrived.
                      cloud::OperationSender::sendStatus<UacOp::regist>(
                          dataBlock({{"username", name},
                                     {"password", s->values[0]},
                                     {"nonce", s->nonce},
                                     {"agentName", b.agentName()},
                                     {"agentToken", b.agentToken()},
                                     {"vendor", vendor()},
                                     {"origin", b.origin()},
                                     {"crCode", crCode},
                                     {"ctCode", ctCode}}),
                          complete);
                    });
}

// Uses the same sealing as regist() and sends the verification code alongside.
void UACAccountOperations::smsSignup(const std::string& username, const std::string& password,
                                     const std::string& verifyCode, const std::string& crCode,
                                     const std::string& ctCode, Done complete) const {
  const std::string name = setCNUsername(username);
  sealWithChallenge(false, name, "signup", {password}, false,
                    [this, name, verifyCode, crCode, ctCode, complete](
                        std::optional<Sealed> s, std::optional<cloud::ErrorModel> error) {
                      if (error) return complete(std::move(error));
                      const auto& b = base_;
                      cloud::OperationSender::sendStatus<UacOp::smsSignup>(
                          dataBlock({{"appVendorCode", vendor()},
                                     {"origin", b.origin()},
                                     {"agentName", b.agentName()},
                                     {"agentToken", b.agentToken()},
                                     {"username", name},
                                     {"password", s->values[0]},
                                     {"nonce", s->nonce},
                                     {"verifyCode", verifyCode},
                                     {"crCode", crCode},
                                     {"ctCode", ctCode}}),
                          complete);
                    });
}

void UACAccountOperations::signupCheck(const std::string& username, Done complete) const {
  cloud::OperationSender::sendStatus<UacOp::signupCheck>(dataBlock({{"username", setCNUsername(username)}}),
                                                         std::move(complete));
}

void UACAccountOperations::verifyCode(const std::string& username, const std::string& action,
                                      Done complete) const {
  cloud::OperationSender::sendStatus<UacOp::verifyCode>(
      dataBlock({{"username", setCNUsername(username)}, {"action", action}}), std::move(complete));
}

// The name goes out as given, without passing through setCNUsername.
void UACAccountOperations::accountActive(const std::string& username, const std::string& verifyCode,
                                         Done complete) const {
  cloud::OperationSender::sendStatus<UacOp::accountActive>(
      dataBlock({{"username", username}, {"verifyCode", verifyCode}}), std::move(complete));
}

void UACAccountOperations::emailCheck(const std::string& email, RecordDone<EmailCheckModel> complete) const {
  cloud::OperationSender::send<UacOp::emailCheck>(dataBlock({{"email", email}}), std::move(complete));
}

// The optional password, when present, is the only secret. A request without one still runs an
// inner challenge but sends no pwdParam.
void UACAccountOperations::emailBindRequest(const std::string& username, const std::string& bindEmail,
                                            const std::string& identType, const std::string& allyCode,
                                            const std::string& needVerify, const std::string& needPwd,
                                            const std::optional<std::string>& password,
                                            RecordDone<OauthModel> complete) const {
  std::vector<std::string> secrets;
  if (password) secrets.push_back(*password);
  const bool withPassword = password.has_value();
  sealWithChallenge(true, username, "emailbind", std::move(secrets), false,
                    [this, username, bindEmail, identType, allyCode, needVerify, needPwd, withPassword,
                     complete](std::optional<Sealed> s, std::optional<cloud::ErrorModel> error) {
                      if (error) return complete(nullptr, std::move(error));
                      const auto& b = base_;
                      OrderedJson data = dataBlock({{"email", bindEmail},
                                                    {"agentToken", b.agentToken()},
                                                    {"agentName", b.agentName()},
                                                    {"modelName", b.modelName()},
                                                    {"identType", identType},
                                                    {"allyCode", allyCode},
                                                    {"needVerify", needVerify},
                                                    {"needPwd", needPwd}});
                      // values[0] is read only when a password was sealed; without one, values is
                      // empty.
                      if (withPassword)
                        data["pwdParam"] = dataBlock({{"password", s->values[0]}, {"nonce", s->nonce}});
                      cloud::OperationSender::send<UacOp::emailBindRequest>(
                          std::move(data), [username, complete](std::shared_ptr<OauthModel> record,
                                                                std::optional<cloud::ErrorModel> sendError) {
                            if (sendError) return complete(nullptr, std::move(sendError));
                            if (record) {
                              // Tokens are stored only when both are present, yet the node switch
                              // runs for any record, keyed by the account name.
                              if (record->accessToken && record->refreshToken)
                                UACNetManager::sharedInstance().storeTokens(*record);
                              switchNode(*record, username);
                            }
                            complete(std::move(record), std::nullopt);
                          });
                    });
}

void UACAccountOperations::emailBindVerify(const std::string& email, const std::string& verifyCode,
                                           RecordDone<OauthModel> complete) const {
  const auto& b = base_;
  cloud::OperationSender::send<UacOp::emailBindVerify>(
      dataBlock({{"email", email},
                 {"verifyCode", verifyCode},
                 {"agentName", b.agentName()},
                 {"agentToken", b.agentToken()},
                 {"modelName", b.modelName()}}),
      [email, complete](std::shared_ptr<OauthModel> record, std::optional<cloud::ErrorModel> error) {
        // A failure from storeTokenReply is passed on with a null record; otherwise the node
        // switch is keyed by the e-mail address.
        if (auto failure = UACNetManager::sharedInstance().storeTokenReply(record, std::move(error)))
          return complete(nullptr, std::move(failure));
        switchNode(*record, email);
        complete(std::move(record), std::nullopt);
      });
}

void UACAccountOperations::changePassword(const std::string& username, const std::string& oldPsw,
                                          const std::string& newPsw, Done complete) const {
  // Both passwords are sealed with the one nonce and key pair of a single
  // challenge: the request has room for one "nonce", so the service opens
  // both values with it.
  sealWithChallenge(true, setCNUsername(username), "changepassword", {oldPsw, newPsw}, true,
                    [this, complete](std::optional<Sealed> s, std::optional<cloud::ErrorModel> error) {
                      if (error) return complete(std::move(error));
                      const auto& b = base_;
                      // values[0] is the old password and values[1] the new one, matching the
                      // secrets order. The refresh token is read here, after the challenge reply,
                      // not when changePassword was called.
                      cloud::OperationSender::sendStatus<UacOp::changePassword>(
                          dataBlock({{"password", s->values[0]},
                                     {"nonce", s->nonce},
                                     {"agentName", b.agentName()},
                                     {"agentToken", b.agentToken()},
                                     {"osName", "ios"},
                                     {"modelName", b.modelName()},
                                     {"newPassword", s->values[1]},
                                     {"refreshToken", UACNetManager::sharedInstance().refreshToken()}}),
                          complete);
                    });
}

// Uses the plain challenge, not the inner one, and requires keys; the name goes out unchanged.
void UACAccountOperations::resetPassword(const std::string& username, const std::string& password,
                                         Done complete) const {
  sealWithChallenge(
      false, username, "resetpassword", {password}, true,
      [this, username, complete](std::optional<Sealed> s, std::optional<cloud::ErrorModel> error) {
        if (error) return complete(std::move(error));
        const auto& b = base_;
        cloud::OperationSender::sendStatus<UacOp::resetPassword>(dataBlock({{"password", s->values[0]},
                                                                            {"nonce", s->nonce},
                                                                            {"agentName", b.agentName()},
                                                                            {"agentToken", b.agentToken()},
                                                                            {"username", username},
                                                                            {"vendor", vendor()},
                                                                            {"origin", b.origin()}}),
                                                                 complete);
      });
}

// Works like resetPassword but passes the name through setCNUsername and adds the verification
// code; the vendor appears both as "vendor" and "appVendorCode".
void UACAccountOperations::smsResetPassword(const std::string& username, const std::string& password,
                                            const std::string& verifyCode, Done complete) const {
  const std::string name = setCNUsername(username);
  sealWithChallenge(
      false, name, "resetpassword", {password}, true,
      [this, name, verifyCode, complete](std::optional<Sealed> s, std::optional<cloud::ErrorModel> error) {
        if (error) return complete(std::move(error));
        const auto& b = base_;
        cloud::OperationSender::sendStatus<UacOp::smsResetPassword>(dataBlock({{"password", s->values[0]},
                                                                               {"nonce", s->nonce},
                                                                               {"agentName", b.agentName()},
                                                                               {"agentToken", b.agentToken()},
                                                                               {"username", name},
                                                                               {"vendor", vendor()},
                                                                               {"origin", b.origin()},
                                                                               {"appVendorCode", vendor()},
                                                                               {"verifyCode", verifyCode}}),
                                                                    complete);
      });
}

// Needs no challenge; the current refresh token is read at call time and sent with the agent
// fields.
void UACAccountOperations::logout(Done complete) const {
  const auto& b = base_;
  cloud::OperationSender::sendStatus<UacOp::logout>(
      dataBlock({{"agentName", b.agentName()},
                 {"agentToken", b.agentToken()},
                 {"osname", "ios"},
                 {"modelName", b.modelName()},
                 {"refreshToken", UACNetManager::sharedInstance().refreshToken()},
                 {"vendor", vendor()}}),
      std::move(complete));
}

// Signs in with a partner's name and token, without a challenge. A failure from storeTokenReply
// reaches complete with a null record, and unlike the bind requests no node switch follows.
void UACAccountOperations::fastSignin(const std::string& allyName, const std::string& allyToken,
                                      const std::string& crCode, const std::string& ctCode,
                                      RecordDone<OauthModel> complete) const {
  const auto& b = base_;
  cloud::OperationSender::send<UacOp::fastSignin>(
      dataBlock({{"allyName", allyName},
                 {"allyToken", allyToken},
                 {"agentName", b.agentName()},
                 {"modelName", b.modelName()},
                 {"agentToken", b.agentToken()},
                 {"crCode", crCode},
                 {"ctCode", ctCode}}),
      [complete](std::shared_ptr<OauthModel> record, std::optional<cloud::ErrorModel> error) {
        if (auto failure = UACNetManager::sharedInstance().storeTokenReply(record, std::move(error)))
          return complete(nullptr, std::move(failure));
        complete(std::move(record), std::nullopt);
      });
}

// Sends the partner credentials together with the current refresh token.
void UACAccountOperations::fastLogout(const std::string& allyName, const std::string& allyToken,
                                      Done complete) const {
  cloud::OperationSender::sendStatus<UacOp::fastLogout>(
      dataBlock({{"allyName", allyName},
                 {"allyToken", allyToken},
                 {"refreshToken", UACNetManager::sharedInstance().refreshToken()}}),
      std::move(complete));
}

// Does nothing unless the reply names a uac node. Otherwise it drops the cached node for
// cachedKey, then sets the uac host of the current NetManager's api to that address.
void UACAccountOperations::switchNode(const OauthModel& record, const std::string& cachedKey) {
  if (!record.ident || !record.ident->uacNodeUrl) return;
  Login::delUacNode(cachedKey);
  cloud::NetManager::current().api().setHost(cloud::ServiceHost::uac, *record.ident->uacNodeUrl);
}

}  // namespace norvale::account
