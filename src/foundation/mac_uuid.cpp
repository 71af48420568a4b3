/*
 * Answers the platform's machine id unchanged.
 */
#include "foundation/mac_uuid.h"

#include "platform/machine_id.h"

namespace norvale {

std::optional<std::string> MacUUID::uuidForDevice() { return platform::machineId(); }

}  // namespace norvale
