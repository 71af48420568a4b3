#pragma once
// The camera's power: battery readings, hibernation and scheduled automatic
// hibernation.
//
// Plain values filled once by the mapping; safe to read from any thread.
#include <cstdint>

#include "camera/policy.h"
#include "camera/record_base.h"

namespace norvale::camera {

struct BatteryConfig : ResultModel {
  std::optional<int64_t> capacity;
  std::optional<int64_t> charge;
  std::optional<int64_t> quantity;  // battery level of device type 6

  static constexpr auto fields() {
    return std::make_tuple(field("capacity", &BatteryConfig::capacity),
                           field("charge", &BatteryConfig::charge),
                           field("quantity", &BatteryConfig::quantity));
  }
};

struct HibernateConfig : ResultModel {
  Text enable;  // a text here, a Boolean in AutoHibernateConfig

  static constexpr auto fields() { return std::make_tuple(field("enable", &HibernateConfig::enable)); }

  // True exactly when enable is the text "0".
  bool isOn() const { return enable == "0"; }
};

struct AutoHibernateConfig : ResultModel {
  std::optional<bool> enable;
  std::optional<std::vector<Policy>> timePolicies;  // schedule entries, not light windows

  static constexpr auto fields() {
    return std::make_tuple(field("enable", &AutoHibernateConfig::enable),
                           field("timePolicies", &AutoHibernateConfig::timePolicies));
  }
};

}  // namespace norvale::camera
