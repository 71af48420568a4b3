#pragma once
// Remembered sign-in passwords in the keychain, one item per account name:
// e-mail accounts under the service serviceName() (the bundle identifier),
// phone numbers under serviceName() + "PHONE". Saving again replaces the
// password. No operation reports an error: a failed save or delete leaves
// the keychain as it was, a missing item reads as none.
//
// removeAll() empties the e-mail service only (the session password item,
// which lies in it, goes too); phone passwords stay.
//
// Threads: meant for the main thread; the keychain calls block.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keychain.h"

namespace norvale::account {

class PWDManager {
 public:
  // The shared instance, over the process's keychain (platform::Keychain::standard()
  // at each call) and the bundle identifier.
  static PWDManager& Manager();

  // Over a keychain of the caller's (null: the process's keychain at each call).
  PWDManager(std::shared_ptr<platform::Keychain> keychain, std::string serviceName);

  const std::string& serviceName() const { return serviceName_; }
  // serviceName() followed by "PHONE".
  std::string phoneNumServiceKey() const;

  void savePasswordWithAccount(std::string_view account, std::string_view password);
  void savePasswordWithPhoneNum(std::string_view phoneNum, std::string_view password);
  std::optional<std::string> getPasswordWithAccount(std::string_view account);
  std::optional<std::string> getPasswordWithPhoneNum(std::string_view phoneNum);
  void removePasswordWithAccount(std::string_view account);
  // Deletes every item of the e-mail service, after one system-log line
  // "allAccount:" with the listed account names.
  void removeAll();

 private:
  std::shared_ptr<platform::Keychain> keychain() const;

  std::shared_ptr<platform::Keychain> keychain_;
  std::string serviceName_;
};

}  // namespace norvale::account
