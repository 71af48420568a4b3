#include "foundation/defaults_access.h"

namespace norvale {
namespace {

struct Slot {
  std::mutex mutex;
  std::shared_ptr<DefaultsAccess> access;
};

Slot& slot() {
  static auto* s = new Slot();
  return *s;
}

std::shared_ptr<DefaultsAccess> fallback() {
  static const auto memory = std::make_shared<MemoryDefaults>();
  return memory;
}

}  // namespace

std::shared_ptr<DefaultsAccess> defaultsAccess() {
  std::lock_guard lock(slot().mutex);
  return slot().access ? slot().access : fallback();
}

void setDefaultsAccess(std::shared_ptr<DefaultsAccess> access) {
  std::lock_guard lock(slot().mutex);
  slot().access = std::move(access);
}

std::optional<nlohmann::json> MemoryDefaults::objectForKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  if (auto it = values_.find(key); it != values_.end()) return it->second;
  return std::nullopt;
}

void MemoryDefaults::setString(std::string_view key, std::optional<std::string> value) {
  setObject(key, value ? nlohmann::json(std::move(*value)) : nlohmann::json());
}

void MemoryDefaults::setObject(std::string_view key, nlohmann::json value) {
  std::lock_guard lock(mutex_);
  if (value.is_null())
    values_.erase(std::string(key));
  else
    values_.insert_or_assign(std::string(key), std::move(value));
}

void MemoryDefaults::synchronize() {
  std::lock_guard lock(mutex_);
  ++synchronized_;
}

int MemoryDefaults::synchronizeCount() const {
  std::lock_guard lock(mutex_);
  return synchronized_;
}

}  // namespace norvale
