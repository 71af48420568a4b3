/*
 * Holds the process-wide DefaultsAccess behind a mutex in a slot that is never destroyed. The
 * default over the application's store is created on first use, or again after a null reset.
 */
#include "foundation/defaults_access.h"

#include <mutex>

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

}  // namespace

std::shared_ptr<DefaultsAccess> defaultsAccess() {
  std::lock_guard lock(slot().mutex);
  if (!slot().access)
    slot().access = std::make_shared<UserDefaultsAccess>(platform::UserDefaults::standard());
  return slot().access;
}

void setDefaultsAccess(std::shared_ptr<DefaultsAccess> access) {
  std::lock_guard lock(slot().mutex);
  slot().access = std::move(access);
}

}  // namespace norvale
