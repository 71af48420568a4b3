#pragma once
// The slice of the user-defaults store that the foundation helpers read and
// write (the region switch, the player's text values). The application binds
// it to the platform's defaults store at start-up; tests install a
// MemoryDefaults. Until something is installed the helpers use a process-wide
// MemoryDefaults. All members are safe from any thread.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace norvale {

class DefaultsAccess {
 public:
  virtual ~DefaultsAccess() = default;
  // The value under `key` whatever its kind; none when absent.
  virtual std::optional<nlohmann::json> objectForKey(std::string_view key) const = 0;
  // The value under `key` when it is a text; none when absent or another kind.
  virtual std::optional<std::string> stringForKey(std::string_view key) const {
    auto value = objectForKey(key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
  }
  // Stores a text; none removes the key.
  virtual void setString(std::string_view key, std::optional<std::string> value) = 0;
  // Writes pending changes out.
  virtual void synchronize() = 0;
};

// The store the helpers use; never null.
std::shared_ptr<DefaultsAccess> defaultsAccess();
// Null restores the process-wide in-memory store.
void setDefaultsAccess(std::shared_ptr<DefaultsAccess> access);

// In-memory store: values of any JSON kind, kept apart by kind.
class MemoryDefaults final : public DefaultsAccess {
 public:
  std::optional<nlohmann::json> objectForKey(std::string_view key) const override;
  void setString(std::string_view key, std::optional<std::string> value) override;
  void synchronize() override;
  // Stores any value (a Boolean, a number, ...); null removes.
  void setObject(std::string_view key, nlohmann::json value);
  int synchronizeCount() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, nlohmann::json, std::less<>> values_;
  int synchronized_ = 0;
};

}  // namespace norvale
