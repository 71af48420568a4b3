/*
 * Implements the in-memory and the platform-backed CloudEnvironment, plus the single process-wide
 * installed environment. MemoryCloudEnvironment keeps all state behind one mutex; reads go through
 * value(), which checks directly set values before registered defaults, and the two flushing
 * writes count flushes instead of touching disk. StandardCloudEnvironment forwards settings to a
 * UserDefaults store and synchronizes after each write, takes the user name and region from an
 * installed SessionInfo, and takes the start-up record from AppVariable.
 */
#include "cloud/cloud_environment.h"

#include <utility>

#include "foundation/app_variable.h"
#include "platform/user_defaults.h"
#include "platform/value.h"

namespace norvale::cloud {

std::optional<std::string> MemoryCloudEnvironment::regionSwitch() const {
  // value() takes mutex_ itself, so this method must not hold it. std::mutex is not recursive and
  // would deadlock.
  auto v = value(kRegionSwitchKey);
  if (v && v->is_string()) return v->get<std::string>();
  return std::nullopt;
}

std::optional<std::string> MemoryCloudEnvironment::currentUsername() const {
  std::lock_guard lock(mutex_);
  return username_;
}

bool MemoryCloudEnvironment::boolValue(const std::string& key) const {
  auto v = value(key);
  // A stored value of another kind yields false, for example a Json string "true".
  return v && v->is_boolean() && v->get<bool>();
}

void MemoryCloudEnvironment::setBoolValue(const std::string& key, bool v) {
  std::lock_guard lock(mutex_);
  values_[key] = v;
  // Counts the flushes the standard store would perform; tests read it through flushCount().
  ++flushes_;
}

// A registered null is skipped by value(), so it counts as absent.
bool MemoryCloudEnvironment::hasValue(const std::string& key) const { return value(key).has_value(); }

void MemoryCloudEnvironment::registerDefaults(const Json& defaults) {
  std::lock_guard lock(mutex_);
  if (defaults.is_object())
    for (auto it = defaults.begin(); it != defaults.end(); ++it) registered_[it.key()] = it.value();
  ++flushes_;
}

std::optional<std::string> MemoryCloudEnvironment::accountRegion() const {
  std::lock_guard lock(mutex_);
  return region_;
}

void MemoryCloudEnvironment::setAccountRegion(std::optional<std::string> region) {
  std::lock_guard lock(mutex_);
  region_ = std::move(region);
}

std::shared_ptr<const StartUpModel> MemoryCloudEnvironment::heldStartUp() const {
  std::lock_guard lock(mutex_);
  return startUp_;
}

void MemoryCloudEnvironment::setRegionSwitch(std::optional<std::string> v) {
  std::lock_guard lock(mutex_);
  // Erasing lets a registered default for the key show through again.
  if (v)
    values_[kRegionSwitchKey] = std::move(*v);
  else
    values_.erase(kRegionSwitchKey);
}

void MemoryCloudEnvironment::setCurrentUsername(std::optional<std::string> name) {
  std::lock_guard lock(mutex_);
  username_ = std::move(name);
}

void MemoryCloudEnvironment::setValue(const std::string& key, Json v) {
  std::lock_guard lock(mutex_);
  values_[key] = std::move(v);
}

std::optional<Json> MemoryCloudEnvironment::value(const std::string& key) const {
  std::lock_guard lock(mutex_);
  if (auto it = values_.find(key); it != values_.end()) return it->second;
  // A directly set value wins even when it is null, while a null registered default gives none.
  if (auto it = registered_.find(key); it != registered_.end() && !it->is_null()) return *it;
  return std::nullopt;
}

Json MemoryCloudEnvironment::registered() const {
  std::lock_guard lock(mutex_);
  return registered_;
}

int MemoryCloudEnvironment::flushCount() const {
  std::lock_guard lock(mutex_);
  return flushes_;
}

void MemoryCloudEnvironment::setHeldStartUp(std::shared_ptr<const StartUpModel> model) {
  std::lock_guard lock(mutex_);
  startUp_ = std::move(model);
}

StandardCloudEnvironment::StandardCloudEnvironment()
    : StandardCloudEnvironment(platform::UserDefaults::standard()) {}

// defaults_ is a reference, so the store must outlive this environment.
StandardCloudEnvironment::StandardCloudEnvironment(platform::UserDefaults& defaults) : defaults_(defaults) {}

std::optional<std::string> StandardCloudEnvironment::regionSwitch() const {
  return defaults_.text(kRegionSwitchKey);
}

std::optional<std::string> StandardCloudEnvironment::currentUsername() const {
  auto s = session();
  // With no SessionInfo installed, nobody is signed in.
  return s ? s->curUsername() : std::nullopt;
}

bool StandardCloudEnvironment::boolValue(const std::string& key) const {
  // Whenever the store gives no Boolean, the result is false.
  return defaults_.boolean(key).value_or(false);
}

void StandardCloudEnvironment::setBoolValue(const std::string& key, bool value) {
  defaults_.set(key, platform::Value(value));
  defaults_.synchronize();
}

bool StandardCloudEnvironment::hasValue(const std::string& key) const {
  return defaults_.object(key).has_value();
}

void StandardCloudEnvironment::registerDefaults(const Json& defaults) {
  platform::Dictionary registered;
  // Entries that Value::fromJson cannot convert are dropped. A non-object input still registers an
  // empty dictionary and synchronizes.
  if (defaults.is_object())
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
      if (auto v = platform::Value::fromJson(it.value())) registered.emplace(it.key(), std::move(*v));
  defaults_.registerDefaults(registered);
  defaults_.synchronize();
}

std::optional<std::string> StandardCloudEnvironment::accountRegion() const {
  auto s = session();
  return s ? s->accountRegion() : std::nullopt;
}

std::shared_ptr<const StartUpModel> StandardCloudEnvironment::heldStartUp() const {
  return AppVariable::sharedInstance().startUpModel();
}

void StandardCloudEnvironment::setSessionInfo(std::shared_ptr<const SessionInfo> s) {
  std::lock_guard lock(mutex_);
  session_ = std::move(s);
}

// Copies the pointer under the lock, so callers keep a usable session even if setSessionInfo
// replaces it meanwhile.
std::shared_ptr<const SessionInfo> StandardCloudEnvironment::session() const {
  std::lock_guard lock(mutex_);
  return session_;
}

namespace {
std::mutex gEnvironmentMutex;
std::shared_ptr<CloudEnvironment>& installedEnvironment() {
  // Built on first use with thread-safe static initialization, over the standard UserDefaults
  // store.
  static std::shared_ptr<CloudEnvironment> env = std::make_shared<StandardCloudEnvironment>();
  return env;
}
}  // namespace

std::shared_ptr<CloudEnvironment> cloudEnvironment() {
  std::lock_guard lock(gEnvironmentMutex);
  // Returns a copy, so a later install does not destroy an environment that is still in use.
  return installedEnvironment();
}

void installCloudEnvironment(std::shared_ptr<CloudEnvironment> environment) {
  // A null argument is ignored, so cloudEnvironment() never returns null.
  if (!environment) return;
  std::lock_guard lock(gEnvironmentMutex);
  installedEnvironment() = std::move(environment);
}

}  // namespace norvale::cloud
