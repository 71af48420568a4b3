/*
 * Decides whether cloud-storage and protection plans are still in service by comparing their end
 * stamp with now in milliseconds.
 */
#include "camera/plan_records.h"

#include "camera/record_text.h"
#include "foundation/string_helpers.h"

namespace norvale::camera {

bool planEndsAfter(const std::optional<std::string>& validTsEnd, Date now) {
  const double end = validTsEnd ? strictDecimal(*validTsEnd).value_or(0) : 0;
  const double nowMs = strictDecimal(milliStamp(now)).value_or(0);
  // An absent or unreadable end reads 0, and 0 > nowMs fails for any now from 1970 on.
  return end > nowMs;
}

bool CloudStorPlan::serviceIsVaild(Date now) const {
  if (!sku || isEmptyStr(*sku)) return false;
  return planEndsAfter(validTsEnd, now);
}

bool ProtectionPlan::serviceIsVaild(Date now) const { return planEndsAfter(validTsEnd, now); }

}  // namespace norvale::camera
