#include "camera/quality_model.h"

#include "foundation/localization.h"
#include "foundation/string_helpers.h"

namespace norvale::camera {
namespace {

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

}  // namespace

std::string QualityModel::channelString() const {
  if (quality == "HD") return CameraLocalizedString("play_quality_hd");
  if (quality == "FHD") return CameraLocalizedString("play_quality_fhd");
  return CameraLocalizedString("play_quality_sd");
}

std::string QualityModel::chNum() const { return quality == "SD" ? "ch1" : "ch0"; }

std::vector<QualityModel> qualitiesFromText(const std::optional<std::string>& qualities) {
  std::vector<QualityModel> out;
  if (!qualities) return out;
  for (std::string_view item : split(*qualities, ',')) {
    const auto parts = split(item, ':');
    if (parts.size() != 2) continue;
    out.emplace_back(trimString(parts[1], " \t"), trimString(parts[0], " \t"));
  }
  return out;
}

}  // namespace norvale::camera
