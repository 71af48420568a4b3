#pragma once
// Reply records of the device-gateway settings queries ("v1/fetch-infos"):
// {"infos": [{"did": ..., "info": {camera settings record}}, ...]}. Keys are
// the field names. Filled once by the field mapping; read from any thread.
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "camera/camera_model.h"
#include "cloud/json_mapping.h"
#include "cloud/result_model.h"

namespace norvale::devices {

struct CameraInfoModel : cloud::ResultModel {
  std::optional<std::string> did;
  std::shared_ptr<const camera::CameraModel> info;
  static constexpr auto fields() {
    return std::make_tuple(cloud::field("did", &CameraInfoModel::did),
                           cloud::field("info", &CameraInfoModel::info));
  }
};

struct CamerasModel : cloud::ResultModel {
  std::optional<std::vector<CameraInfoModel>> infos;
  static constexpr auto fields() { return std::make_tuple(cloud::field("infos", &CamerasModel::infos)); }
};

}  // namespace norvale::devices
