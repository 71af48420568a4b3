#pragma once
// The camera's lights and siren: indicator light, lighting frequency,
// floodlight with its automatic trigger and time windows, siren, and the
// white-light record defined beside them. Switches and flags are texts.
//
// Plain values filled once by the mapping; safe to read from any thread. The
// shared automatic trigger is immutable once held: a changed trigger is a new
// record in a new camera record.
#include <cstdint>

#include "camera/record_base.h"

namespace norvale::camera {

struct IndicatorLightConfig : ResultModel {
  bool enable = true;
  static constexpr auto fields() { return std::make_tuple(field("enable", &IndicatorLightConfig::enable)); }
};

struct LightingFreqConfig : ResultModel {
  std::optional<int64_t> freqValue;
  static constexpr auto fields() {
    return std::make_tuple(field("freqValue", &LightingFreqConfig::freqValue));
  }
};

// Not part of the camera record.
struct WhiteLightConfig : ResultModel {
  std::optional<int64_t> lightMode;
  static constexpr auto fields() { return std::make_tuple(field("lightMode", &WhiteLightConfig::lightMode)); }
};

// The automatic trigger of the floodlight and of the siren.
struct AutoPolicy : ResultModel {
  std::string enable = "0";
  std::string lightingDur = "60";
  std::vector<std::string> triggersOn{"action-detect"};

  static constexpr auto fields() {
    return std::make_tuple(field("enable", &AutoPolicy::enable),
                           field("lightingDur", &AutoPolicy::lightingDur),
                           field("triggersOn", &AutoPolicy::triggersOn));
  }
};

// One time window of the floodlight.
struct TimePolicy : ResultModel {
  std::string no = "1";
  std::string enable = "0";
  std::string startTime = "180000";  // "HHMMSS", colons tolerated
  std::string endTime = "235959";
  std::string toggle = "on";
  std::vector<std::string> weekDays;

  static constexpr auto fields() {
    return std::make_tuple(field("no", &TimePolicy::no), field("enable", &TimePolicy::enable),
                           field("startTime", &TimePolicy::startTime), field("endTime", &TimePolicy::endTime),
                           field("toggle", &TimePolicy::toggle), field("weekDays", &TimePolicy::weekDays));
  }

  // A window with every default but its number.
  static TimePolicy createDefault(std::string no);

  // The start or end as "HH:MM"; none when shorter than five units or when
  // fewer than four units are left once the colons are gone (":00" when none
  // are left at all).
  std::optional<std::string> formatStartTime() const;
  std::optional<std::string> formatEndTime() const;
};

struct FloodlightConfig : ResultModel {
  std::string toggle = "off";
  std::string switch_ = "off";
  std::string brightness = "50";
  Shared<AutoPolicy> autoPolicy;
  std::optional<std::vector<TimePolicy>> timePolicies;

  static constexpr auto fields() {
    using F = FloodlightConfig;
    return std::make_tuple(field("toggle", &F::toggle), field("switch", &F::switch_),
                           field("brightness", &F::brightness), field("autoPolicy", &F::autoPolicy),
                           field("timePolicies", &F::timePolicies));
  }

  // The first window numbered "1", else the first window; none without windows.
  std::optional<TimePolicy> timePolice1() const;
  // The first window numbered "2", else the last window; none without windows.
  std::optional<TimePolicy> timePolice2() const;
};

struct SirenConfig : ResultModel {
  std::string toggle = "off";
  Shared<AutoPolicy> autoPolicy;

  static constexpr auto fields() {
    return std::make_tuple(field("toggle", &SirenConfig::toggle),
                           field("autoPolicy", &SirenConfig::autoPolicy));
  }
};

}  // namespace norvale::camera
