/*
 * The switch is read on each call; "Yes" and absent both count as outside China.
 */
#include "foundation/app_constants.h"

namespace norvale {

bool isChinaRegion(const std::optional<std::string>& regionSwitch) { return regionSwitch == "yes"; }

std::string AppName(const std::optional<std::string>& regionSwitch) {
  return isChinaRegion(regionSwitch) ? "norvale_cn" : "norvale";
}

}  // namespace norvale
