#pragma once
// Policy: one schedule entry of the camera settings (recording, monitoring,
// detection and hibernation schedules): a time window of the day on chosen
// week days, with a switch. Carried as the reply gave it; never validated.
//
// A plain value: copies are independent; safe to read from any thread.
#include "camera/record_base.h"

namespace norvale::camera {

struct Policy : ResultModel {
  Text no;
  bool enable = false;
  Text format;
  Text quality;
  Text startTime;  // "HHMMSS"; "HH:MM" and "HH:MM:SS" are shown too
  Text endTime;
  Texts weekDays;  // day numbers as text; absent differs from empty

  static constexpr auto fields() {
    return std::make_tuple(field("no", &Policy::no), field("enable", &Policy::enable),
                           field("format", &Policy::format), field("quality", &Policy::quality),
                           field("startTime", &Policy::startTime), field("endTime", &Policy::endTime),
                           field("weekDays", &Policy::weekDays));
  }

  // Equal when all seven fields are (texts exactly, day lists in order).
  bool operator==(const Policy& other) const;

  // The start as "HH:MM"; "09:00" when it is absent or too short to show.
  std::string formatStartTime() const;
  // The end as "HH:MM"; "17:00" when it is absent or too short to show.
  std::string formatEndTime() const;
};

}  // namespace norvale::camera
