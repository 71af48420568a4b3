/*
 * Adapts the static Login store and UACNetManager's tokens to the cloud::CloudSession interface.
 * Each override forwards at call time, and the class keeps no state of its own.
 */
#include "account/login_cloud_session.h"

#include "account/login.h"
#include "account/uac_net_manager.h"

namespace norvale::account {
namespace {

class LoginCloudSession final : public cloud::CloudSession {
 public:
  std::shared_ptr<cloud::OauthModel> userOauth() const override {
    auto record = Login::userOauth();
    // Moves the freshly read record into a new shared object, or returns null when none is stored.
    return record ? std::make_shared<cloud::OauthModel>(std::move(*record)) : nullptr;
  }
  bool isLogin() const override { return Login::isLogin(); }
  void saveOauth(const cloud::OauthModel& record) override { Login::saveOauth(record); }
  std::string accessToken() const override { return UACNetManager::sharedInstance().accessToken(); }
  std::string refreshToken() const override { return UACNetManager::sharedInstance().refreshToken(); }
  // Each optional is passed to the client as it is, absent values included, with the access token
  // set before the refresh token.
  void setTokens(std::optional<std::string> access, std::optional<std::string> refresh) override {
    auto& client = UACNetManager::sharedInstance();
    client.setMAccessToken(std::move(access));
    client.setMRefreshToken(std::move(refresh));
  }
  void doLogout() override { Login::doLogout(); }
  cloud::LoginType getAccountLoginType() const override { return Login::getAccountLoginType(); }
  std::optional<std::string> curUsername() const override { return Login::curUsername(); }
  std::string currentUacNodeAccountKey() const override { return Login::currentUacNodeAccountKey(); }
  std::optional<std::string> loginCountryCode(const std::string& username) const override {
    // The username serves as the country key, so this reads the "<username>country" item written
    // by saveLoginCountry.
    auto country = Login::loginCountry(username);
    return country ? country->code : std::nullopt;
  }
  std::optional<cloud::AccessNodeModel> getUacNode(const std::string& key) const override {
    return Login::getUacNode(key);
  }
  void saveUacNode(const std::string& key, const cloud::AccessNodeModel& node) override {
    Login::saveUacNode(key, node);
  }
};

}  // namespace

std::shared_ptr<cloud::CloudSession> makeLoginCloudSession() { return std::make_shared<LoginCloudSession>(); }

}  // namespace norvale::account
