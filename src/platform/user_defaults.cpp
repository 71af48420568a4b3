/*
 * Keeps stored values and registered defaults in two maps behind one mutex, and loads the stored
 * ones once from the JSON file. Every change rewrites the whole stored map. dirty_ marks a change
 * not yet on disk, so that later synchronize or remove calls try the write again. Reads look at
 * stored values first and then at the defaults.
 */
#include "platform/user_defaults.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/atomic_file.h"
#include "platform/folders.h"

namespace norvale::platform {

UserDefaults& UserDefaults::standard() {
  // A function-local static is initialised once, even when the first calls race.
  static UserDefaults* defaults = new UserDefaults(standardPath());
  return *defaults;
}

std::filesystem::path UserDefaults::standardPath() { return folders::configDirectory() / "defaults.json"; }

UserDefaults::UserDefaults(std::filesystem::path file) : path_(std::move(file)) {
  std::ifstream in(path_, std::ios::binary);
  if (!in) return;
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions off, malformed text gives a discarded value, which fails the object test below
  // and leaves the store empty.
  auto json = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return;
  for (const auto& [key, stored] : json.items()) {
    // One unreadable entry does not cost the others.
    if (auto value = Value::fromJson(stored)) values_.emplace(key, std::move(*value));
  }
}

std::optional<Value> UserDefaults::object(std::string_view key) const {
  std::lock_guard lock(mutex_);
  if (auto it = values_.find(key); it != values_.end()) return it->second;
  if (auto it = registered_.find(key); it != registered_.end()) return it->second;
  return std::nullopt;
}

std::optional<bool> UserDefaults::boolean(std::string_view key) const {
  // Each typed getter copies the value out through object(). A stored value of the wrong kind
  // hides a registered default of the right kind and gives none.
  auto v = object(key);
  return v ? v->boolean() : std::nullopt;
}
std::optional<std::int64_t> UserDefaults::integer(std::string_view key) const {
  auto v = object(key);
  return v ? v->integer() : std::nullopt;
}
std::optional<double> UserDefaults::real(std::string_view key) const {
  auto v = object(key);
  return v ? v->real() : std::nullopt;
}
std::optional<std::string> UserDefaults::text(std::string_view key) const {
  auto v = object(key);
  return v ? v->text() : std::nullopt;
}
std::optional<Data> UserDefaults::data(std::string_view key) const {
  auto v = object(key);
  return v ? v->data() : std::nullopt;
}
std::optional<Array> UserDefaults::array(std::string_view key) const {
  auto v = object(key);
  return v ? v->array() : std::nullopt;
}
std::optional<Dictionary> UserDefaults::dictionary(std::string_view key) const {
  auto v = object(key);
  return v ? v->dictionary() : std::nullopt;
}

bool UserDefaults::set(std::string_view key, Value value) {
  std::lock_guard lock(mutex_);
  values_.insert_or_assign(std::string(key), std::move(value));
  dirty_ = true;
  return writeLocked();
}

bool UserDefaults::remove(std::string_view key) {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  // Removing an absent key changes nothing but still retries a pending write; with nothing pending
  // it reports success.
  if (it == values_.end()) return !dirty_ || writeLocked();
  values_.erase(it);
  dirty_ = true;
  return writeLocked();
}

void UserDefaults::registerDefaults(const Dictionary& defaults) {
  std::lock_guard lock(mutex_);
  // insert_or_assign lets a later registration replace an earlier one for the same key.
  for (const auto& [key, value] : defaults) registered_.insert_or_assign(key, value);
}

bool UserDefaults::synchronize() {
  std::lock_guard lock(mutex_);
  return !dirty_ || writeLocked();
}

bool UserDefaults::writeLocked() {
  nlohmann::json out = nlohmann::json::object();
  // Stored keys are written as they are: the top level is ours. Text that is
  // not UTF-8 is written with U+FFFD in place of its bad bytes.
  for (const auto& [key, value] : values_) out[key] = value.toJson();
  if (!writeFileAtomically(path_, out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace)))
    return false;
  // Cleared only after a successful write, so a failed write leaves the change for synchronize.
  dirty_ = false;
  return true;
}

}  // namespace norvale::platform
