#include "ui/home/camera_view_model.h"

#include "devices/devices_manager.h"
#include "devices/play_view_queries.h"
#include "session/connection/kr_connection_manager.h"

namespace norvale::ui {

std::int64_t CameraRowSources::statusForCamera(const std::string& id) const {
  if (!connectionStatus) return connections.statusForCamera(id);
  const auto found = connectionStatus->find(id);
  return found == connectionStatus->end() ? 0 : found->second;
}

CameraViewModel::CameraViewModel(std::string cameraId, const CameraRowSources& sources)
    : cameraID_(std::move(cameraId)) {
  auto info = sources.devices.cameraInfomation(cameraID_);
  cameraName_ = info->devAliasName().value_or("");
  loadCameraStatus(sources);
}

void CameraViewModel::updateCameraStatus(const CameraRowSources& sources) { loadCameraStatus(sources); }

void CameraViewModel::loadCameraStatus(const CameraRowSources& sources) {
  auto info = sources.devices.cameraInfomation(cameraID_);
  auto camera = info->camera();
  if (!camera) {
    status_ = kNoSettings;
    return;
  }
  if (camera->base && camera->base->deviceMode) cameraModel_ = *camera->base->deviceMode;
  switch (sources.queries.cameraIsOnline(cameraID_)) {
    case 1:
      status_ = kOffline;
      return;
    case 4:
      status_ = kUpgrading;
      return;
    case 2:
      // Online in the cloud: the connection decides. A failed, offline or
      // dropped connection shows offline and one not dialled yet (or made
      // idle for a redial) shows connecting, so a row never keeps the badge
      // of a connection that is gone.
      switch (sources.statusForCamera(cameraID_)) {
        case 2:
          status_ = kOnline;
          break;
        case 3:
        case 4:
        case 6:
          status_ = kOffline;
          break;
        default:
          status_ = kConnecting;
          break;
      }
      break;
    default:
      break;  // hibernating and unknown codes keep what the row showed
  }
  auto share = info->conDevice();
  if (share && share->isRevokedShare()) status_ = kShareRevoked;
}

}  // namespace norvale::ui
