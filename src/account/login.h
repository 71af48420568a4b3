#pragma once
// Login: the session store of the signed-in account, kept in the user
// defaults. Static operations; no state of their own besides the store.
//
// Items: "login_status" (Boolean), "login_username" (text),
// "login_username_array" (texts), "login_auth_data" (the token record's keyed
// archive), "login_uac_node" (the account key of the node in use),
// "uac_node:" + account key (the node's JSON text), "<name>LoginType" and
// "<key>country" (texts); the session password is the keychain item of
// service kBundleIdentifier and account "login_password". Signing out is
// local: nothing here calls the cloud.
//
// The node cache keys carry a prefix so that no account name can overwrite a
// session item (an account named "login_status" would otherwise replace the
// flag). A node stored by earlier versions under the bare account key is
// read once, moved under the prefix and removed from the bare key; only a
// text that reads as a node with an address is taken for one.
//
// Threads: the app calls these on the main thread; the store itself is safe
// from any thread. No operation reports an error: missing values or values
// of another kind read as absent.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "account/country_model.h"
#include "account/login_type.h"
#include "account/oauth_model.h"
#include "cloud/access_node_model.h"

namespace norvale::platform {
class UserDefaults;
}

namespace norvale::account {

inline constexpr const char* kLoginStatus = "login_status";
inline constexpr const char* kLoginUsername = "login_username";
inline constexpr const char* kLoginUsernamesArr = "login_username_array";
inline constexpr const char* kLoginAuthData = "login_auth_data";
inline constexpr const char* kLoginUacNode = "login_uac_node";
inline constexpr const char* kLoginPassword = "login_password";
inline constexpr const char* kUacNodeCachePrefix = "uac_node:";

// What signing out resets in the layers above: the device list's flags
// (setNickname true, haveLoadDevicesListSuccess false) and the connection
// manager (Clean). Installed by those layers; empty hooks are skipped.
struct LogoutHooks {
  std::function<void()> resetDeviceList;
  std::function<void()> cleanConnections;
};

class Login {
 public:
  Login() = delete;

  // The store used from now on (the platform's standard store until then,
  // and again after null). It must outlive its use.
  static void useDefaults(platform::UserDefaults* defaults);
  static void setLogoutHooks(LogoutHooks hooks);
  static LogoutHooks logoutHooks();

  // False (with a debug entry) when the stored record's refreshExpiresTmp is
  // before the current second; otherwise copies the record's tokens into
  // UACNetManager (when a record with refreshExpiresTmp is stored) and
  // returns "login_status".
  static bool isLogin();
  // "login_status" true, flushed; then saveUsername(name).
  static void doLogin(const std::string& name);
  // The same, then the keychain item "login_password" set to the password.
  static void doLogin(const std::string& name, const std::string& password);
  // saveUsername(name) and the keychain password; the flag is left alone.
  static void save(const std::string& name, const std::string& password);
  // Removes the record, clears the flag, flushes, then resets the layers
  // above, the cloud-storage caches and the mall address. Keeps the user
  // name, the node cache and the in-memory tokens.
  static void doLogout();
  static std::optional<std::string> curUsername();
  // The stored identity's phone and e-mail; none without record or identity.
  static std::optional<std::string> phone();
  static std::optional<std::string> email();
  // MD5 (32 lower-case hex digits) of the Apple ally's allyCode; none
  // without such an ally or code.
  static std::optional<std::string> allyCode();
  // curUsername for phone and e-mail accounts; the Apple ally's username
  // for `apple`.
  static std::optional<std::string> accountUsername();
  // MD5 of the record's uid; curUsername (undigested) without record or uid.
  static std::optional<std::string> curUid();
  // The keychain item "login_password".
  static std::optional<std::string> curPassword();
  // True unless the name is in "login_username_array" (a list of texts).
  static bool isNewAccount(const std::string& name);
  // Drops the current name from the list and the store, the record, the
  // keychain password and the node cache entry in use ("login_uac_node" stays).
  static void clearCurrentUser();
  // Appends the name to "login_username_array" when new, stores it as the
  // current name, flushes.
  static void saveUsername(const std::string& name);

  static void saveOauth(const OauthModel& record);
  // A new record from "login_auth_data"; none when absent or not such an archive.
  static std::optional<OauthModel> userOauth();

  // `moblie` when the region switch is exactly "yes"; else the stored
  // "<name>LoginType" raw value's case; else `email`.
  static LoginType getAccountLoginType();
  static std::string loginStringType(LoginType type);  // "phone", "email", "ally"
  static std::string curIdentType();                   // "phone", "email", "allies"

  // key + "country": the record's JSON text (removed when none comes out), flushed.
  static void saveLoginCountry(const CountryModel& country, const std::string& key);
  static std::optional<CountryModel> loginCountry(const std::string& key);
  // The Apple ally of the stored record for `type` (default
  // getAccountLoginType()); none for other types.
  static std::optional<AllyModel> appleAlly(std::optional<LoginType> type = std::nullopt);
  // Stores the raw text under curUsername() + "LoginType" (no flush); nothing
  // without a current name.
  static void saveAccountLoginType(const std::string& raw);

  // The node cache, one JSON text per account key (see above).
  static void saveUacNode(const std::string& accountKey, const cloud::AccessNodeModel& node);
  static void saveCurrentUacNodeKey(const std::string& accountKey);
  static std::string currentUacNodeAccountKey();  // "" when none
  static std::optional<cloud::AccessNodeModel> getUacNode(const std::string& accountKey);
  static void delUacNode(const std::string& accountKey);
};

// Makes the session store what the identity helpers (AppUtils), the cloud
// environment and the request core (cloud::CloudSession: record, tokens, node
// cache, sign-out) ask about the signed-in account.
void installLoginSession();

}  // namespace norvale::account
