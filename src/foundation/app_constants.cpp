#include "foundation/app_constants.h"

#include "foundation/defaults_access.h"

namespace norvale {

std::string detail::appNameFromDefaults() {
  return defaultsAccess()->stringForKey(kLoginTypeIsNorvaleCNKey) == "yes" ? "norvale_cn" : "norvale";
}

const std::string& AppName() {
  static const std::string name = detail::appNameFromDefaults();
  return name;
}

}  // namespace norvale
