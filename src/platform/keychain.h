#pragma once
// Generic passwords by service and account (the keychain).
//
// Results: set and delete return true on success (deleting a missing item
// succeeds); a lookup gives none when there is no such item or the store
// cannot be reached. Passwords are never logged.
//
// Threads: every member may be called from any thread; the calls block until
// the store answers.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace norvale::platform {

class Keychain {
 public:
  virtual ~Keychain() = default;
  virtual bool setPassword(std::string_view password, std::string_view service, std::string_view account) = 0;
  virtual std::optional<std::string> password(std::string_view service, std::string_view account) = 0;
  virtual bool deletePassword(std::string_view service, std::string_view account) = 0;
  // The account names of every item of `service`, in no promised order;
  // empty when there is none or the store cannot be reached.
  virtual std::vector<std::string> accounts(std::string_view service) = 0;

  // The process's keychain: a SecretServiceKeychain unless one was installed.
  static std::shared_ptr<Keychain> standard();
  // Installs the process's keychain (tests install a MemoryKeychain); nullptr
  // goes back to the Secret Service.
  static void setStandard(std::shared_ptr<Keychain> keychain);
};

// The desktop's Secret Service over D-Bus (libsecret), in the default
// collection, items keyed by the attributes "service" and "account".
class SecretServiceKeychain final : public Keychain {
 public:
  bool setPassword(std::string_view password, std::string_view service, std::string_view account) override;
  std::optional<std::string> password(std::string_view service, std::string_view account) override;
  bool deletePassword(std::string_view service, std::string_view account) override;
  std::vector<std::string> accounts(std::string_view service) override;
};

// Kept in memory only; for tests.
class MemoryKeychain final : public Keychain {
 public:
  bool setPassword(std::string_view password, std::string_view service, std::string_view account) override;
  std::optional<std::string> password(std::string_view service, std::string_view account) override;
  bool deletePassword(std::string_view service, std::string_view account) override;
  std::vector<std::string> accounts(std::string_view service) override;

 private:
  std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::string> items_;
};

}  // namespace norvale::platform
