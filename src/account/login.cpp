/*
 * Keeps the signed-in account's session in a user-defaults store chosen through a mutex-guarded
 * seam. The password goes to the keychain and the token record to a keyed archive. Most answers
 * here are built from userOauth, curUsername or getAccountLoginType, each re-read from the store
 * on every call. Signing out clears the flag and the record, then runs the hooks installed by the
 * layers above and resets app-wide caches. The node cache lives under prefixed keys and moves
 * nodes off the bare account key on first read. installLoginSession hands one LoginSessionInfo to
 * AppUtils and the cloud environment.
 */
#include "account/login.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include <openssl/evp.h>

#include "account/bundle_identifier.h"
#include "account/login_cloud_session.h"
#include "account/uac_net_manager.h"
#include "cloud/cloud_environment.h"
#include "cloud/cloud_session.h"
#include "cloud/net_api.h"
#include "foundation/app_utils.h"
#include "foundation/app_variable.h"
#include "foundation/dlog.h"
#include "platform/keychain.h"
#include "platform/user_defaults.h"
#include "platform/value.h"

namespace norvale::account {
namespace {

// State that can be changed at run time: the store override and the logout hooks, both guarded by
// the mutex.
struct Seams {
  std::mutex mutex;
  platform::UserDefaults* defaults = nullptr;
  LogoutHooks hooks;
};

Seams& seams() {
  // Allocated once and never deleted, so the seams are not destroyed during static teardown and
  // stay reachable from late calls.
  static auto* s = new Seams();
  return *s;
}

platform::UserDefaults& store() {
  std::lock_guard lock(seams().mutex);
  // The lock covers only the pointer read. A null override falls back to the platform's standard
  // store, so useDefaults(nullptr) restores it.
  return seams().defaults ? *seams().defaults : platform::UserDefaults::standard();
}

// The stored list of account names; none when absent or holding anything but texts.
std::optional<std::vector<std::string>> usernames(platform::UserDefaults& defaults) {
  auto array = defaults.array(kLoginUsernamesArr);
  if (!array) return std::nullopt;
  std::vector<std::string> names;
  for (const auto& v : *array) {
    auto text = v.text();
    // A single non-text entry makes the whole list absent rather than being skipped. isNewAccount
    // then answers true, clearCurrentUser removes the list, and saveUsername starts a fresh one.
    if (!text) return std::nullopt;
    names.push_back(std::move(*text));
  }
  return names;
}

void storeUsernames(platform::UserDefaults& defaults, const std::vector<std::string>& names) {
  platform::Array array;
  for (const auto& n : names) array.emplace_back(n);
  defaults.set(kLoginUsernamesArr, platform::Value(std::move(array)));
}

std::string md5Hex(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    // Each digest byte becomes two lower-case hex digits, high nibble first: 0xA3 gives "a3", so
    // the 16-byte MD5 yields 32 characters. A failed digest yields the empty text.
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

// For account key "alice" the cache item is "uac_node:alice".
std::string cacheKey(const std::string& accountKey) { return kUacNodeCachePrefix + accountKey; }

// A node as earlier versions stored it, under the bare account key.
std::optional<cloud::AccessNodeModel> legacyNode(platform::UserDefaults& defaults,
                                                 const std::string& accountKey) {
  auto text = defaults.text(accountKey);
  if (!text) return std::nullopt;
  auto node = cloud::recordFromText<cloud::AccessNodeModel>(*text);
  // A text that does not parse, or that lacks uacNodeUrl, is not taken for a node, so a session
  // item stored under the same name is not treated as one.
  if (!node || !node->uacNodeUrl) return std::nullopt;
  return node;
}

void setSessionPassword(const std::string& password) {
  platform::Keychain::standard()->setPassword(password, kBundleIdentifier, kLoginPassword);
}

class LoginSessionInfo final : public SessionInfo {
 public:
  bool isLogin() const override { return Login::isLogin(); }
  std::optional<std::string> accountRegion() const override {
    auto record = Login::userOauth();
    return record ? record->accountRegion() : std::nullopt;
  }
  std::optional<std::string> curUsername() const override { return Login::curUsername(); }
};

}  // namespace

void Login::useDefaults(platform::UserDefaults* defaults) {
  std::lock_guard lock(seams().mutex);
  seams().defaults = defaults;
}

LogoutHooks Login::logoutHooks() {
  std::lock_guard lock(seams().mutex);
  return seams().hooks;
}

void Login::setLogoutHooks(LogoutHooks hooks) {
  std::lock_guard lock(seams().mutex);
  seams().hooks = std::move(hooks);
}

bool Login::isLogin() {
  auto& defaults = store();
  // Only a stored record carrying refreshExpiresTmp can end the session here. Without a record or
  // without that mark, the flag alone decides and no tokens are copied.
  if (auto record = userOauth(); record && record->refreshExpiresTmp) {
    const std::int64_t now = currentTimeStamp();
    // The test is strictly before now: with refreshExpiresTmp 1000, a current second of 1000 still
    // counts as signed in and 1001 does not.
    if (*record->refreshExpiresTmp < now) {
      DLog("Is Login return false - refreshExpiresTmp - " + std::to_string(*record->refreshExpiresTmp) +
               " currentTmp - " + std::to_string(now),
           __FILE__, "isLogin()", __LINE__);
      return false;
    }
    auto& client = UACNetManager::sharedInstance();
    client.setMAccessToken(record->accessToken);
    client.setMRefreshToken(record->refreshToken);
  }
  return defaults.boolean(kLoginStatus).value_or(false);
}

void Login::doLogin(const std::string& name) {
  auto& defaults = store();
  defaults.set(kLoginStatus, platform::Value(true));
  defaults.synchronize();
  saveUsername(name);
}

void Login::doLogin(const std::string& name, const std::string& password) {
  doLogin(name);
  setSessionPassword(password);
}

void Login::save(const std::string& name, const std::string& password) {
  saveUsername(name);
  setSessionPassword(password);
}

void Login::doLogout() {
  auto& defaults = store();
  defaults.remove(kLoginAuthData);
  defaults.set(kLoginStatus, platform::Value(false));
  defaults.synchronize();
  // The hooks are copied under the lock and called after it is released, so a hook may call
  // setLogoutHooks or logoutHooks without deadlocking on the non-recursive mutex.
  LogoutHooks hooks;
  {
    std::lock_guard lock(seams().mutex);
    hooks = seams().hooks;
  }
  if (hooks.resetDeviceList) hooks.resetDeviceList();
  // Topics are unsubscribed before the cloud-storage models and the mall address are dropped;
  // connections are cleaned last.
  for (auto topic : allValues()) AppUtils::unSubscribeTopic(topic);
  AppVariable::sharedInstance().setCloudOrdersModel(nullptr);
  AppVariable::sharedInstance().setCloudPlansModel(nullptr);
  cloud::NetAPI::shared().setSptMallUrl(std::nullopt);
  if (hooks.cleanConnections) hooks.cleanConnections();
}

std::optional<std::string> Login::curUsername() { return store().text(kLoginUsername); }

std::optional<std::string> Login::phone() {
  auto record = userOauth();
  return record && record->ident ? record->ident->phone : std::nullopt;
}

std::optional<std::string> Login::email() {
  auto record = userOauth();
  return record && record->ident ? record->ident->email : std::nullopt;
}

std::optional<std::string> Login::allyCode() {
  auto ally = appleAlly(LoginType::apple);
  if (!ally || !ally->allyCode) return std::nullopt;
  return md5Hex(*ally->allyCode);
}

std::optional<std::string> Login::accountUsername() {
  // Phone and e-mail accounts answer the stored current username; only apple reads the ally from
  // the record.
  if (getAccountLoginType() != LoginType::apple) return curUsername();
  auto ally = appleAlly(LoginType::apple);
  return ally ? ally->username : std::nullopt;
}

std::optional<std::string> Login::curUid() {
  // Falls back to the plain username, so the answer is a digest for records with a uid and a raw
  // name otherwise.
  if (auto record = userOauth(); record && record->uid) return md5Hex(*record->uid);
  return curUsername();
}

std::optional<std::string> Login::curPassword() {
  return platform::Keychain::standard()->password(kBundleIdentifier, kLoginPassword);
}

bool Login::isNewAccount(const std::string& name) {
  auto names = usernames(store());
  // Also true when the list is absent or holds a non-text entry.
  return !names || std::find(names->begin(), names->end(), name) == names->end();
}

void Login::clearCurrentUser() {
  auto& defaults = store();
  if (auto names = usernames(defaults)) {
    // Without a current name the search looks for "", so it can only remove an empty entry.
    const std::string current = curUsername().value_or("");
    if (auto it = std::find(names->begin(), names->end(), current); it != names->end()) names->erase(it);
    storeUsernames(defaults, *names);
  } else {
    defaults.remove(kLoginUsernamesArr);
  }
  defaults.synchronize();
  defaults.remove(kLoginUsername);
  defaults.remove(kLoginAuthData);
  platform::Keychain::standard()->deletePassword(kBundleIdentifier, kLoginPassword);
  // Removes the node of the key in use but leaves "login_uac_node" itself. With no key stored,
  // this targets "uac_node:".
  delUacNode(currentUacNodeAccountKey());
}

void Login::saveUsername(const std::string& name) {
  auto& defaults = store();
  auto names = usernames(defaults).value_or(std::vector<std::string>{});
  // Names are not appended twice, so the list keeps first-seen order with each name once.
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  defaults.set(kLoginUsername, platform::Value(name));
  storeUsernames(defaults, names);
  defaults.synchronize();
}

void Login::saveOauth(const OauthModel& record) {
  auto& defaults = store();
  defaults.set(kLoginAuthData, platform::Value(platform::archivedDataWithRootObject(record)));
  defaults.synchronize();
}

std::optional<OauthModel> Login::userOauth() {
  auto data = store().data(kLoginAuthData);
  if (!data) return std::nullopt;
  return platform::unarchiveObjectWithData<OauthModel>(*data);
}

LoginType Login::getAccountLoginType() {
  auto& defaults = store();
  // The optional text is compared with "yes", so an absent switch never matches; a present "yes"
  // overrides any stored type.
  if (defaults.text(cloud::kRegionSwitchKey) == "yes") return LoginType::moblie;
  if (auto name = curUsername())
    if (auto raw = defaults.text(*name + "LoginType"))
      return loginTypeFromRaw(*raw).value_or(LoginType::email);
  return LoginType::email;
}

std::string Login::loginStringType(LoginType type) { return cloud::loginStringType(type); }

std::string Login::curIdentType() {
  switch (getAccountLoginType()) {
    case LoginType::moblie:
      return "phone";
    case LoginType::email:
      return "email";
    case LoginType::apple:
      return "allies";
  }
  // Reached only for a value outside the three listed cases.
  return "email";
}

void Login::saveLoginCountry(const CountryModel& country, const std::string& key) {
  auto& defaults = store();
  defaults.set(key + "country", platform::Value(cloud::recordToText(country)));
  defaults.synchronize();
}

std::optional<AllyModel> Login::appleAlly(std::optional<LoginType> type) {
  auto record = userOauth();
  if (!record) return std::nullopt;
  // An explicit type wins; otherwise the account's current type decides, so only apple accounts
  // get an ally.
  return getAlly(*record, type.value_or(getAccountLoginType()));
}

void Login::saveAccountLoginType(const std::string& raw) {
  if (auto name = curUsername()) store().set(*name + "LoginType", platform::Value(raw));
}

std::optional<CountryModel> Login::loginCountry(const std::string& key) {
  auto text = store().text(key + "country");
  if (!text) return std::nullopt;
  return cloud::recordFromText<CountryModel>(*text);
}

void Login::saveUacNode(const std::string& accountKey, const cloud::AccessNodeModel& node) {
  auto& defaults = store();
  // Saving a node also makes its key the current one.
  defaults.set(kLoginUacNode, platform::Value(accountKey));
  defaults.set(cacheKey(accountKey), platform::Value(cloud::recordToText(node)));
  defaults.synchronize();
}

void Login::saveCurrentUacNodeKey(const std::string& accountKey) {
  store().set(kLoginUacNode, platform::Value(accountKey));
}

std::string Login::currentUacNodeAccountKey() { return store().text(kLoginUacNode).value_or(""); }

std::optional<cloud::AccessNodeModel> Login::getUacNode(const std::string& accountKey) {
  auto& defaults = store();
  // A present prefixed item decides alone: if its text does not parse, the answer is none and the
  // bare key is not consulted.
  if (auto text = defaults.text(cacheKey(accountKey)))
    return cloud::recordFromText<cloud::AccessNodeModel>(*text);
  auto legacy = legacyNode(defaults, accountKey);
  if (!legacy) return std::nullopt;
  // The legacy node is rewritten under the prefix and the bare key removed, so the next read takes
  // the prefixed path.
  defaults.set(cacheKey(accountKey), platform::Value(cloud::recordToText(*legacy)));
  defaults.remove(accountKey);
  return legacy;
}

void Login::delUacNode(const std::string& accountKey) {
  auto& defaults = store();
  defaults.remove(cacheKey(accountKey));
  // The bare key is removed only when it reads as a node, so a session item with the same name
  // survives. For key "login_status" the stored Boolean is not node text, so it stays.
  if (legacyNode(defaults, accountKey)) defaults.remove(accountKey);
}

void installLoginSession() {
  auto session = std::make_shared<LoginSessionInfo>();
  AppUtils::setSessionInfo(session);
  cloud::installCloudSession(makeLoginCloudSession());
  // Only a StandardCloudEnvironment receives the session, and it shares the object given to
  // AppUtils; other environments are left as they are.
  if (auto env = std::dynamic_pointer_cast<cloud::StandardCloudEnvironment>(cloud::cloudEnvironment()))
    env->setSessionInfo(session);
}

}  // namespace norvale::account
