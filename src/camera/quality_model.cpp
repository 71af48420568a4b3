/*
 * Turns a quality label into its localised display name and its channel text; both compare the
 * label exactly, so "hd" counts as an unknown label.
 */
#include "camera/quality_model.h"

#include "foundation/localization.h"

namespace norvale::camera {
std::string QualityModel::channelString() const {
  if (quality == "HD") return CameraLocalizedString("play_quality_hd");
  if (quality == "FHD") return CameraLocalizedString("play_quality_fhd");
  return CameraLocalizedString("play_quality_sd");
}

std::string QualityModel::chNum() const { return quality == "SD" ? "ch1" : "ch0"; }

}  // namespace norvale::camera
