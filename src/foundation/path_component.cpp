/*
 * Checks names before they become path components, joins paths, and hands out unique time-stamped
 * file names under a mutex.
 */
#include "foundation/path_component.h"

#include <filesystem>
#include <system_error>

namespace norvale {

bool isSafePathComponent(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::string joinPath(std::string_view path, std::string_view name) {
  if (path.empty()) return std::string(name);
  std::string out(path);
  if (out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

std::string StampedFileNames::next(const std::string& folder, const std::string& stem,
                                   const std::string& extension, const std::string& second) {
  std::lock_guard lock(mutex_);
  // A different second clears the remembered names, so the set holds one second's names at most.
  if (second != second_) {
    handedOut_.clear();
    second_ = second;
  }
  auto taken = [&](const std::string& path) {
    std::error_code ec;
    // A dangling symbolic link still counts as taken; a failed check counts as free.
    return handedOut_.count(path) != 0 || std::filesystem::exists(std::filesystem::symlink_status(path, ec));
  };
  std::string path = joinPath(folder, stem + extension);
  // Example: with "snap.jpg" existing, the next names are "snap-2.jpg", then "snap-3.jpg".
  for (int n = 2; taken(path); ++n) path = joinPath(folder, stem + "-" + std::to_string(n) + extension);
  handedOut_.insert(path);
  return path;
}

}  // namespace norvale
