/*
 * Keeps one process-wide text lookup in a mutex-guarded shared-pointer slot. Readers copy the
 * pointer under the lock and call it unlocked, answering the key itself when none is installed.
 * localizedFormat runs that text through fillTextFormat.
 */
#include "camera/camera_texts.h"

#include <memory>
#include <mutex>
#include <utility>

namespace norvale::camera {
namespace {

std::mutex& lookupMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<const TextLookup>& lookupSlot() {
  static std::shared_ptr<const TextLookup> slot;
  return slot;
}

std::shared_ptr<const TextLookup> currentLookup() {
  std::lock_guard lock(lookupMutex());
  return lookupSlot();
}

}  // namespace

void installTextLookup(TextLookup lookup) {
  // Shared ownership lets a reader finish with the old lookup after a swap; an empty function
  // stores nullptr.
  auto next = lookup ? std::make_shared<const TextLookup>(std::move(lookup)) : nullptr;
  std::lock_guard lock(lookupMutex());
  lookupSlot() = std::move(next);
}

std::string cameraLocalizedString(std::string_view key) {
  // Called outside the lock so that a lookup may itself read texts.
  if (auto lookup = currentLookup()) return (*lookup)(key);
  return std::string(key);
}

std::string fillTextFormat(std::string_view format, std::string_view argument) {
  std::string out;
  out.reserve(format.size() + argument.size());
  bool filled = false;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c != '%') {
      out += c;
      continue;
    }
    const std::string_view rest = format.substr(i + 1);
    if (rest.starts_with('%')) {
      out += '%';
      i += 1;
    } else if (!filled && rest.starts_with('@')) {
      // Only the first placeholder is filled: with argument "5", "%@ of %@ at 100%%" gives "5 of
      // %@ at 100%", because the second "%" takes the last branch and its "@" is copied on the
      // next pass.
      out += argument;
      filled = true;
      i += 1;
    } else if (!filled && rest.starts_with("1$@")) {
      out += argument;
      filled = true;
      i += 3;
    } else {
      out += c;  // a lone or foreign directive stays as written
    }
  }
  return out;
}

std::string localizedFormat(std::string_view key, std::string_view argument) {
  return fillTextFormat(cameraLocalizedString(key), argument);
}

}  // namespace norvale::camera
