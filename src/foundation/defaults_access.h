#pragma once
// The slice of the user-defaults store that the foundation helpers read and
// write (the region switch, the player's text values). By default it is the
// application's store, platform::UserDefaults::standard(); tests install one
// over a store of their own. All members are safe from any thread.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/user_defaults.h"
#include "platform/value.h"

namespace norvale {

class DefaultsAccess {
 public:
  virtual ~DefaultsAccess() = default;
  // The value under `key` whatever its kind; none when absent.
  virtual std::optional<platform::Value> objectForKey(std::string_view key) const = 0;
  // The value under `key` when it is a text; none when absent or another kind.
  std::optional<std::string> stringForKey(std::string_view key) const {
    auto value = objectForKey(key);
    return value ? value->text() : std::nullopt;
  }
  // Stores a text; none removes the key.
  virtual void setString(std::string_view key, std::optional<std::string> value) = 0;
  // Writes pending changes out.
  virtual void synchronize() = 0;
};

// Over one user-defaults store, which must outlive it.
class UserDefaultsAccess final : public DefaultsAccess {
 public:
  explicit UserDefaultsAccess(platform::UserDefaults& store) : store_(store) {}
  std::optional<platform::Value> objectForKey(std::string_view key) const override {
    return store_.object(key);
  }
  void setString(std::string_view key, std::optional<std::string> value) override {
    if (value)
      store_.set(key, platform::Value(std::move(*value)));
    else
      store_.remove(key);
  }
  void synchronize() override { store_.synchronize(); }

 private:
  platform::UserDefaults& store_;
};

// The store the helpers use; never null.
std::shared_ptr<DefaultsAccess> defaultsAccess();
// Null restores the application's store.
void setDefaultsAccess(std::shared_ptr<DefaultsAccess> access);

}  // namespace norvale
