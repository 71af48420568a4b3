#pragma once
// Installs, for the lifetime of the object, a defaults store kept in a
// temporary file, and restores the application's store afterwards.
#include <memory>

#include "foundation/defaults_access.h"
#include "platform/user_defaults.h"
#include "support/temp_dir.h"

namespace norvale::test {

class ScopedDefaults {
 public:
  ScopedDefaults() { setDefaultsAccess(std::make_shared<UserDefaultsAccess>(store)); }
  ~ScopedDefaults() { setDefaultsAccess(nullptr); }
  ScopedDefaults(const ScopedDefaults&) = delete;
  ScopedDefaults& operator=(const ScopedDefaults&) = delete;

  TempDir dir;
  platform::UserDefaults store{dir.path() / "defaults.json"};
};

}  // namespace norvale::test
