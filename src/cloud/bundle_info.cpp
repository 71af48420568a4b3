/*
 * The fixed short version; its last component is YYMMDD.
 */
#include "cloud/bundle_info.h"

namespace norvale::cloud {

std::string bundleShortVersionString() { return "0.1.261212"; }

}  // namespace norvale::cloud
