#pragma once
// The typed user-defaults store: values by key, their kinds kept apart (a
// reader of a Boolean gets nothing from a text), registered defaults behind
// the stored values, kept in a JSON file.
//
// Every change is written through at once: the whole file is rewritten to a
// temporary file, synced and renamed over the old one, so a crash leaves the
// old or the new file, never a mix. A failed write keeps the change in memory
// and synchronize() tries again. A missing or unreadable file starts empty
// (and is left alone until the first change). Registered defaults are never
// written.
//
// Threads: every member may be called from any thread.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/value.h"

namespace norvale::platform {

class UserDefaults {
 public:
  // The application's store: $XDG_CONFIG_HOME/norvale/defaults.json (or
  // $HOME/.config/norvale/defaults.json), opened on first use; never destroyed.
  static UserDefaults& standard();
  // The path standard() uses, from the environment now.
  static std::filesystem::path standardPath();

  // A store kept in `file` (its folder is created on the first write).
  explicit UserDefaults(std::filesystem::path file);
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // The stored value, else the registered default, else none.
  std::optional<Value> object(std::string_view key) const;
  // The value when it is of that kind; none when absent or of another kind.
  std::optional<bool> boolean(std::string_view key) const;
  std::optional<std::int64_t> integer(std::string_view key) const;
  std::optional<double> real(std::string_view key) const;
  std::optional<std::string> text(std::string_view key) const;
  std::optional<Data> data(std::string_view key) const;
  std::optional<Array> array(std::string_view key) const;
  std::optional<Dictionary> dictionary(std::string_view key) const;

  // Stores and writes through; false when the write failed (the value is kept
  // in memory and written by the next successful write).
  bool set(std::string_view key, Value value);
  // Removes the stored value (the registered default shows again).
  bool remove(std::string_view key);
  // Adds defaults shown where nothing is stored; later registrations win.
  void registerDefaults(const Dictionary& defaults);
  // Writes pending changes; true when the file holds every change.
  bool synchronize();

 private:
  bool writeLocked();

  const std::filesystem::path path_;
  mutable std::mutex mutex_;
  Dictionary values_;
  Dictionary registered_;
  bool dirty_ = false;
};

}  // namespace norvale::platform
