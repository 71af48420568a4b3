/*
 * Resolves per-user folders by the XDG rules: an absolute environment value wins, then for user
 * folders the XDG_<NAME>_DIR entry of user-dirs.dirs, then a fixed path under the home directory.
 * The home directory comes from HOME, else the password database, else "/". Application folders
 * add "norvale" to their XDG base.
 */
#include "platform/folders.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include <pwd.h>
#include <unistd.h>

namespace norvale::platform::folders {
namespace {

// An absolute path from the environment; relative values are ignored, as the
// XDG rules ask.
std::optional<std::filesystem::path> absoluteEnv(const char* name) {
  const char* v = std::getenv(name);
  // Unset, empty and relative values all give nullopt.
  if (!v || v[0] != '/') return std::nullopt;
  return std::filesystem::path(v);
}

std::filesystem::path xdgBase(const char* name, const char* fallback) {
  if (auto p = absoluteEnv(name)) return *p;
  return homeDirectory() / fallback;
}

// XDG_<NAME>_DIR from user-dirs.dirs: lines of the form
// XDG_VIDEOS_DIR="$HOME/Videos" or an absolute path in quotes.
std::optional<std::filesystem::path> fromUserDirsFile(std::string_view name) {
  std::ifstream in(xdgBase("XDG_CONFIG_HOME", ".config") / "user-dirs.dirs");
  std::string line;
  std::optional<std::filesystem::path> found;
  // Every line is read and a later match replaces an earlier one, so the last valid entry wins; a
  // missing file gives no lines and nullopt.
  while (std::getline(in, line)) {
    std::string_view l = line;
    while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
    // The name must be followed directly by '=', so XDG_VIDEOS_DIRX=... and XDG_VIDEOS_DIR =...
    // are skipped.
    if (!l.starts_with(name) || l.size() <= name.size() || l[name.size()] != '=') continue;
    l.remove_prefix(name.size() + 1);
    if (l.size() < 2 || l.front() != '"') continue;
    auto close = l.find('"', 1);
    if (close == std::string_view::npos) continue;
    std::string_view value = l.substr(1, close - 1);
    if (value.starts_with("$HOME")) {
      std::string_view rest = value.substr(5);
      // "$HOMEVideos" is skipped; "$HOME/Videos" becomes the home directory plus Videos, and
      // "$HOME" or "$HOME/" alone the home directory. Values neither starting with $HOME nor
      // absolute are ignored.
      if (!rest.empty() && rest.front() != '/') continue;
      while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
      found = rest.empty() ? homeDirectory() : homeDirectory() / std::string(rest);
    } else if (value.starts_with("/")) {
      found = std::filesystem::path(std::string(value));
    }
  }
  return found;
}

std::filesystem::path userDir(const char* env_name, const char* fallback) {
  if (auto p = absoluteEnv(env_name)) return *p;
  if (auto p = fromUserDirsFile(env_name)) return *p;
  return homeDirectory() / fallback;
}

}  // namespace

std::filesystem::path homeDirectory() {
  if (auto p = absoluteEnv("HOME")) return *p;
  struct passwd pw;
  struct passwd* result = nullptr;
  char buffer[4096];
  // A failed lookup, no entry, or a relative pw_dir falls through to "/".
  if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &result) == 0 && result && result->pw_dir &&
      result->pw_dir[0] == '/')
    return result->pw_dir;
  return "/";
}

std::filesystem::path configDirectory() { return xdgBase("XDG_CONFIG_HOME", ".config") / "norvale"; }
std::filesystem::path dataDirectory() { return xdgBase("XDG_DATA_HOME", ".local/share") / "norvale"; }
std::filesystem::path cachesDirectory() { return xdgBase("XDG_CACHE_HOME", ".cache") / "norvale"; }

std::filesystem::path temporaryDirectory() {
  // TMPDIR is used only when absolute, else /tmp.
  if (auto p = absoluteEnv("TMPDIR")) return *p;
  return "/tmp";
}

std::filesystem::path videosDirectory() { return userDir("XDG_VIDEOS_DIR", "Videos"); }
std::filesystem::path picturesDirectory() { return userDir("XDG_PICTURES_DIR", "Pictures"); }

}  // namespace norvale::platform::folders
