#pragma once
// QualityModel: one selectable video quality of a camera, a label and the
// number that selects it (sent in live requests and the play-video message,
// stored per camera as the chosen resolution). Not a cloud record.
//
// A plain value; safe to read from any thread.
#include <string>
#include <utility>

namespace norvale::camera {

class QualityModel {
 public:
  QualityModel(std::string quality, std::string number)
      : quality(std::move(quality)), number(std::move(number)) {}

  std::string quality = "HD";  // label: "SD", "HD", "FHD", ...
  std::string number = "1";

  // Localised display name of the label: "play_quality_sd", "play_quality_hd"
  // or "play_quality_fhd" by exact label, "play_quality_sd" for any other.
  std::string channelString() const;
  // "ch1" for exactly "SD", otherwise "ch0".
  std::string chNum() const;

  bool operator==(const QualityModel&) const = default;
};

}  // namespace norvale::camera
