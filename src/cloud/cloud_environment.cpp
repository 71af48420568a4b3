#include "cloud/cloud_environment.h"

#include <utility>

namespace norvale::cloud {

std::optional<std::string> MemoryCloudEnvironment::regionSwitch() const {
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
  return v && v->is_boolean() && v->get<bool>();
}

void MemoryCloudEnvironment::setBoolValue(const std::string& key, bool v) {
  std::lock_guard lock(mutex_);
  values_[key] = v;
  ++flushes_;
}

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

namespace {
std::mutex gEnvironmentMutex;
std::shared_ptr<CloudEnvironment>& installedEnvironment() {
  static std::shared_ptr<CloudEnvironment> env = std::make_shared<MemoryCloudEnvironment>();
  return env;
}
}  // namespace

std::shared_ptr<CloudEnvironment> cloudEnvironment() {
  std::lock_guard lock(gEnvironmentMutex);
  return installedEnvironment();
}

void installCloudEnvironment(std::shared_ptr<CloudEnvironment> environment) {
  if (!environment) return;
  std::lock_guard lock(gEnvironmentMutex);
  installedEnvironment() = std::move(environment);
}

}  // namespace norvale::cloud
