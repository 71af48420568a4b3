/*
 * Implements the readings of the detection records: first-area coordinates, the privacy mask's
 * default area, the infrared level with its text mapping and presets, and the localised comments.
 * Level text and enum convert through one four-entry table. levelEnum feeds the preset and comment
 * methods, and the comments fill localised formats with a single text argument.
 */
#include "camera/detection_records.h"

#include <utility>

#include "foundation/localization.h"
#include "foundation/string_helpers.h"
#include "foundation/value_helpers.h"

namespace norvale::camera {
namespace {

constexpr std::array<std::pair<LevelEnum, std::string_view>, 4> kLevelRaw{{
    {LevelEnum::Low, "Low"},
    {LevelEnum::Normal, "Normal"},
    {LevelEnum::High, "High"},
    {LevelEnum::Custom, "Custom"},
}};

// A localised format with its one text placeholder filled; the argument is
// never read as a format.
std::string localizedFormat(std::string_view key, std::string_view argument) {
  return fillTextPlaceholders(CameraLocalizedString(key), {argument});
}

}  // namespace

// Parts past the fourth are ignored and missing ones stay none, so "10,20" fills only positions 0
// and 1.
AreaCoordinates coordinatesOfFirstArea(const Texts& areas) {
  AreaCoordinates out{};
  if (!areas || areas->empty()) return out;
  const auto parts = splitAll(areas->front(), ',');
  for (int64_t i = 0; i < 4; ++i) {
    if (auto part = element(parts, i)) out[static_cast<size_t>(i)] = toInt(*part);
  }
  return out;
}

std::vector<std::string> PrivateRegionConfig::selectAreas() const {
  if (areas) return *areas;
  return {"2500,2500,7500,7500"};
}

std::optional<LevelEnum> levelFromRaw(std::string_view raw) {
  for (const auto& [level, text] : kLevelRaw)
    if (text == raw) return level;
  return std::nullopt;
}

// The table covers all four levels, so the "Normal" fallback answers only a value outside the
// enum.
std::string_view rawValue(LevelEnum level) {
  for (const auto& [l, text] : kLevelRaw)
    if (l == level) return text;
  return "Normal";
}

LevelEnum PirConfig::levelEnum() const {
  if (!level) return LevelEnum::Normal;
  // Matching is exact, so "low" or "NORMAL" also reads as Normal.
  return levelFromRaw(*level).value_or(LevelEnum::Normal);
}

PirConfig PirConfig::defaultPirConfig() const {
  PirConfig preset;
  const LevelEnum l = levelEnum();
  // The raw level is normalised: a record whose level is "bogus" gets "Normal" with stay 5 and
  // range 2.
  preset.level = std::string(rawValue(l));
  switch (l) {
    case LevelEnum::Low:
      preset.lingerDuration = 10, preset.detectionRange = 1;
      break;
    case LevelEnum::Normal:
      preset.lingerDuration = 5, preset.detectionRange = 2;
      break;
    case LevelEnum::High:
    case LevelEnum::Custom:
      preset.lingerDuration = 3, preset.detectionRange = 3;
      break;
  }
  return preset;
}

std::string PirConfig::detectionRangeComment(std::string_view ranges) const {
  const std::string key = detectionRange ? std::to_string(*detectionRange) : "2";
  for (std::string_view part : splitAll(ranges, ',')) {
    // The item's whole step, not its first character: step 1 must not take
    // the distance of an item "10:...", and steps of two digits must match.
    const size_t colon = part.find(':');
    // Without a colon, substr takes the whole item, so an item "2" matches step 2 and answers
    // "2.0". With ranges "1:3.0,10:9.0", step 10 answers "9.0".
    if (part.substr(0, colon) != key) continue;
    return localizedFormat("set_meters", colon == std::string_view::npos ? "2.0" : part.substr(colon + 1));
  }
  return localizedFormat("set_meters", "2.0");
}

std::string PirConfig::levelComment() const {
  switch (levelEnum()) {
    case LevelEnum::Low:
      return CameraLocalizedString("set_low");
    case LevelEnum::High:
      return CameraLocalizedString("set_high");
    case LevelEnum::Custom:
      return CameraLocalizedString("set_custom");
    case LevelEnum::Normal:
      break;
  }
  return CameraLocalizedString("set_normal");
}

std::string PirConfig::lengthComment() const {
  return localizedFormat("setting_stay_time", lingerDuration ? std::to_string(*lingerDuration) : "1");
}

}  // namespace norvale::camera
