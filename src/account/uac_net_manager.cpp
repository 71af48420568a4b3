#include "account/uac_net_manager.h"

#include "account/login.h"

namespace norvale::account {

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

}  // namespace norvale::account
