#pragma once
// Cloud recording settings (CloudStorConfig) and the two plan records
// (CloudStorPlan, ProtectionPlan), each able to say whether its plan is still
// in service.
//
// Plain values filled once by the mapping; safe to read from any thread.
#include "camera/policy.h"
#include "camera/record_base.h"
#include "foundation/date_helpers.h"

namespace norvale::camera {

struct CloudStorConfig : ResultModel {
  std::optional<bool> enable;  // cloud recording on; absent counts as off
  Text quality;
  std::optional<std::vector<Policy>> policies;

  static constexpr auto fields() {
    return std::make_tuple(field("enable", &CloudStorConfig::enable),
                           field("quality", &CloudStorConfig::quality),
                           field("policies", &CloudStorConfig::policies));
  }
};

// True while the plan end, a decimal text of milliseconds since 1970, lies
// after `now` (to the millisecond). An absent end, or one that is not a plain
// decimal ("inf", "nan", hex, exponents, spaces), is never in service.
bool planEndsAfter(const std::optional<std::string>& validTsEnd, Date now);

struct CloudStorPlan : ResultModel {
  Text sku;  // a plan without a product code is not in service
  Text level;
  Text validTsStart;
  Text validTsEnd;  // milliseconds since 1970
  Text keepDays;
  std::optional<bool> alarmVideo;
  std::optional<bool> fullDay;
  Text lastStoreTs;
  Text expireViewAt;
  Text uid;
  Text orderId;

  static constexpr auto fields() {
    using P = CloudStorPlan;
    return std::make_tuple(field("sku", &P::sku), field("level", &P::level),
                           field("validTsStart", &P::validTsStart), field("validTsEnd", &P::validTsEnd),
                           field("keepDays", &P::keepDays), field("alarmVideo", &P::alarmVideo),
                           field("fullDay", &P::fullDay), field("lastStoreTs", &P::lastStoreTs),
                           field("expireViewAt", &P::expireViewAt), field("uid", &P::uid),
                           field("orderId", &P::orderId));
  }

  // In service: a product code that is not blank and an end after now.
  bool serviceIsVaild() const { return serviceIsVaild(Date::now()); }
  bool serviceIsVaild(Date now) const;
};

struct ProtectionPlan : ResultModel {
  std::optional<bool> alarmVideo;
  Text buyerId;
  Text cloudStorFullDay;  // a text, where localStorFullDay is a Boolean
  Text expireViewAt;
  std::optional<bool> fullDay;
  std::optional<bool> genAlarmThumb;
  Text keepDays;
  Text lastStoreTs;
  Text level;
  Text limitDevices;
  std::optional<bool> localStorFullDay;
  Text orderId;
  Text sku;  // not consulted by the validity test
  Text validTsEnd;
  Text validTsStart;

  static constexpr auto fields() {
    using P = ProtectionPlan;
    return std::make_tuple(
        field("alarmVideo", &P::alarmVideo), field("buyerId", &P::buyerId),
        field("cloudStorFullDay", &P::cloudStorFullDay), field("expireViewAt", &P::expireViewAt),
        field("fullDay", &P::fullDay), field("genAlarmThumb", &P::genAlarmThumb),
        field("keepDays", &P::keepDays), field("lastStoreTs", &P::lastStoreTs), field("level", &P::level),
        field("limitDevices", &P::limitDevices), field("localStorFullDay", &P::localStorFullDay),
        field("orderId", &P::orderId), field("sku", &P::sku), field("validTsEnd", &P::validTsEnd),
        field("validTsStart", &P::validTsStart));
  }

  // In service while the end lies after now; the product code is not asked.
  bool serviceIsVaild() const { return serviceIsVaild(Date::now()); }
  bool serviceIsVaild(Date now) const;
};

}  // namespace norvale::camera
