#include "camera/quality_model.h"

#include "foundation/localization.h"
#include "foundation/string_helpers.h"

namespace norvale::camera {
std::string QualityModel::channelString() const {
  if (quality == "HD") return CameraLocalizedString("play_quality_hd");
  if (quality == "FHD") return CameraLocalizedString("play_quality_fhd");
  return CameraLocalizedString("play_quality_sd");
}

std::string QualityModel::chNum() const { return quality == "SD" ? "ch1" : "ch0"; }

std::vector<QualityModel> qualitiesFromText(const std::optional<std::string>& qualities) {
  std::vector<QualityModel> out;
  if (!qualities) return out;
  for (std::string_view item : splitAll(*qualities, ',')) {
    const auto parts = splitAll(item, ':');
    if (parts.size() != 2) continue;
    out.emplace_back(trimString(parts[1], " \t"), trimString(parts[0], " \t"));
  }
  return out;
}

}  // namespace norvale::camera
