/*
 * Maps the cloud's raw online code onto CameraStatus and derives the base block's online state,
 * charging flag and firmware-update check. Unknown codes fall back to offline, and an update needs
 * an online camera with both versions present.
 */
#include "camera/base_setting.h"

#include "camera/record_text.h"

namespace norvale::camera {

std::optional<CameraStatus> cameraStatusFromRaw(int64_t raw) {
  switch (raw) {
    case 1:
      return CameraStatus::offline;
    case 2:
      return CameraStatus::online;
    case 4:
      return CameraStatus::upgrading;
    case 8:
      return CameraStatus::hibernating;
    default:
      return std::nullopt;
  }
}

CameraStatus BaseSetting::status() const {
  return cameraStatusFromRaw(onlineStatus).value_or(CameraStatus::offline);
}

// An absent chargeStatus compares unequal to 1 and reads as not charging.
bool BaseSetting::isCharging() const { return chargeStatus == 1; }

bool BaseSetting::fwHaveNewVersion() const {
  if (status() != CameraStatus::online) return false;
  if (!newFwVersion || !fwVersion) return false;
  // Plain text order would rank 1.9 above 1.10 and hide the update.
  return compareVersions(*newFwVersion, *fwVersion) > 0;
}

}  // namespace norvale::camera
