/*
 * Stores and fetches remembered passwords in a keychain, keyed by account name under one of two
 * service names: the configured name for e-mail accounts, and that name plus "PHONE" for phone
 * numbers. Each call resolves the keychain through keychain(), so a null keychain_ follows
 * platform::Keychain::standard() at every call.
 */
#include "account/pwd_manager.h"

#include "account/bundle_identifier.h"
#include "foundation/system_log.h"

namespace norvale::account {

PWDManager& PWDManager::Manager() {
  // Allocated once and never destroyed, so the instance stays usable during program shutdown.
  static PWDManager* shared = new PWDManager(nullptr, std::string(kBundleIdentifier));
  return *shared;
}

PWDManager::PWDManager(std::shared_ptr<platform::Keychain> keychain, std::string serviceName)
    : keychain_(std::move(keychain)), serviceName_(std::move(serviceName)) {}

std::shared_ptr<platform::Keychain> PWDManager::keychain() const {
  return keychain_ ? keychain_ : platform::Keychain::standard();
}

std::string PWDManager::phoneNumServiceKey() const { return serviceName_ + "PHONE"; }

void PWDManager::savePasswordWithAccount(std::string_view account, std::string_view password) {
  keychain()->setPassword(password, serviceName_, account);
}

void PWDManager::savePasswordWithPhoneNum(std::string_view phoneNum, std::string_view password) {
  keychain()->setPassword(password, phoneNumServiceKey(), phoneNum);
}

std::optional<std::string> PWDManager::getPasswordWithAccount(std::string_view account) {
  return keychain()->password(serviceName_, account);
}

std::optional<std::string> PWDManager::getPasswordWithPhoneNum(std::string_view phoneNum) {
  return keychain()->password(phoneNumServiceKey(), phoneNum);
}

void PWDManager::removePasswordWithAccount(std::string_view account) {
  keychain()->deletePassword(serviceName_, account);
}

// Only the e-mail service is listed and cleared, and each account is deleted by its own call.
void PWDManager::removeAll() {
  const auto accounts = keychain()->accounts(serviceName_);
  std::string list = "(";
  for (std::size_t i = 0; i < accounts.size(); ++i) list += (i ? ", " : "") + accounts[i];
  systemLog("allAccount:" + list + ")");
  for (const auto& account : accounts) removePasswordWithAccount(account);
}

}  // namespace norvale::account
