/*
 * Compares schedule policies field by field and renders their start and end as clock text, passing
 * "09:00" and "17:00" to scheduleTimeText for start and end.
 */
#include "camera/policy.h"

#include "camera/record_text.h"

namespace norvale::camera {

bool Policy::operator==(const Policy& other) const {
  return no == other.no && enable == other.enable && format == other.format && quality == other.quality &&
         startTime == other.startTime && endTime == other.endTime && weekDays == other.weekDays;
}

std::string Policy::formatStartTime() const { return scheduleTimeText(startTime, "09:00"); }

std::string Policy::formatEndTime() const { return scheduleTimeText(endTime, "17:00"); }

}  // namespace norvale::camera
