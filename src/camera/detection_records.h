#pragma once
// How a camera detects events: motion and sound monitoring (MonitorConfig),
// action detection (ActionDetectConfig), the detection area (DetectionsConfig,
// DetectionShare), the privacy mask (PrivateRegionConfig) and the infrared
// sensor (PirConfig, LevelEnum), with their area, preset and text readings.
//
// Plain values filled once by the mapping; safe to read from any thread.
#include <array>
#include <cstdint>
#include <string_view>

#include "camera/policy.h"
#include "camera/record_base.h"

namespace norvale::camera {

// Four area coordinates; a position is none where the area text has no
// integer there.
using AreaCoordinates = std::array<std::optional<int64_t>, 4>;

// The first four comma-separated integers of the first area; all none for an
// absent or empty list.
AreaCoordinates coordinatesOfFirstArea(const Texts& areas);

struct MonitorConfig : ResultModel {
  bool enable = false;
  std::optional<int64_t> susceptiveness;
  bool genAlarmThumb = false;
  std::optional<std::vector<Policy>> policies;

  static constexpr auto fields() {
    return std::make_tuple(
        field("enable", &MonitorConfig::enable), field("susceptiveness", &MonitorConfig::susceptiveness),
        field("genAlarmThumb", &MonitorConfig::genAlarmThumb), field("policies", &MonitorConfig::policies));
  }
};

struct ActionDetectConfig : ResultModel {
  std::optional<int64_t> clipEndMode;
  std::optional<int64_t> clipLength;
  bool enable = false;  // for battery cameras, whether cloud recording counts as on
  Text expireAt;
  std::optional<int64_t> retriggerTime;
  std::optional<float> susceptiveness;  // a real here, an integer elsewhere
  bool backupToLocalStor = false;
  std::optional<int64_t> respondMode;
  std::optional<std::vector<Policy>> policies;

  static constexpr auto fields() {
    using A = ActionDetectConfig;
    return std::make_tuple(field("clipEndMode", &A::clipEndMode), field("clipLength", &A::clipLength),
                           field("enable", &A::enable), field("expireAt", &A::expireAt),
                           field("retriggerTime", &A::retriggerTime),
                           field("susceptiveness", &A::susceptiveness),
                           field("backupToLocalStor", &A::backupToLocalStor),
                           field("respondMode", &A::respondMode), field("policies", &A::policies));
  }
};

struct DetectionShare : ResultModel {
  Text name;
  std::optional<int64_t> susceptiveness;
  bool fullViewport = true;
  Texts areas;  // each "x,y,x,y"

  static constexpr auto fields() {
    return std::make_tuple(
        field("name", &DetectionShare::name), field("susceptiveness", &DetectionShare::susceptiveness),
        field("fullViewport", &DetectionShare::fullViewport), field("areas", &DetectionShare::areas));
  }

  AreaCoordinates coordinateArea() const { return coordinatesOfFirstArea(areas); }
};

struct DetectionsConfig : ResultModel {
  Shared<DetectionShare> share;
  static constexpr auto fields() { return std::make_tuple(field("share", &DetectionsConfig::share)); }
};

struct PrivateRegionConfig : ResultModel {
  Text coverMode;
  bool enable = false;
  Text name;
  Texts areas;

  static constexpr auto fields() {
    using P = PrivateRegionConfig;
    return std::make_tuple(field("coverMode", &P::coverMode), field("enable", &P::enable),
                           field("name", &P::name), field("areas", &P::areas));
  }

  // The areas, or the one default mask "2500,2500,7500,7500" when the key was
  // missing (an empty list stays empty).
  std::vector<std::string> selectAreas() const;
  AreaCoordinates coordinateArea() const { return coordinatesOfFirstArea(selectAreas()); }
};

enum class LevelEnum { Low, Normal, High, Custom };

// Exact, case-sensitive: "Low", "Normal", "High", "Custom"; none otherwise.
std::optional<LevelEnum> levelFromRaw(std::string_view raw);
std::string_view rawValue(LevelEnum level);

struct PirConfig : ResultModel {
  std::optional<int64_t> lingerDuration;  // stay time
  std::optional<int64_t> detectionRange;  // range step
  Text level;                             // raw LevelEnum text

  static constexpr auto fields() {
    return std::make_tuple(field("lingerDuration", &PirConfig::lingerDuration),
                           field("detectionRange", &PirConfig::detectionRange),
                           field("level", &PirConfig::level));
  }

  // The level; Normal when absent or not one of the four texts.
  LevelEnum levelEnum() const;
  // A new record holding the preset of this record's level.
  PirConfig defaultPirConfig() const;
  // "set_meters" filled with the distance of this record's range step, found
  // in `ranges` ("1:3.0,2:5.0,3:8.0"; the step absent reads as 2): the text
  // after the ":" of the first item whose step equals it; "2.0" when no item
  // matches or the matching item has no ":".
  std::string detectionRangeComment(std::string_view ranges) const;
  // The level's localised name.
  std::string levelComment() const;
  // "setting_stay_time" filled with the stay time, "1" when absent.
  std::string lengthComment() const;
};

}  // namespace norvale::camera
