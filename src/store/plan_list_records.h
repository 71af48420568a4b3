#pragma once
// The store's plan list: the plans on sale (CloudPlanModel) with up to three
// purchasable periods each, the account's trial record and counters, and
// the running promotion; and PricePolicy, a record of the store's interface
// that nothing reads. Every field starts absent; the answers are derived at
// each call.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "cloud/json_mapping.h"
#include "cloud/result_model.h"
#include "store/activity_records.h"
#include "store/plan_records.h"

namespace norvale::store {

struct CloudPlanModel : cloud::ResultModel {
  std::optional<std::string> _id;
  std::optional<std::string> alarmVideo;
  std::optional<std::string> cycleDays;
  std::optional<std::int64_t> level;
  std::optional<std::string> name;
  std::optional<std::string> limitDevices;
  std::optional<std::string> limitFullDayDevices;
  std::optional<std::string> sku;
  std::optional<std::string> status;
  std::optional<std::string> trialDays;
  std::optional<std::vector<std::string>> payModes;
  std::shared_ptr<const BucketModel> monthly;
  std::shared_ptr<const BucketModel> yearly;
  std::shared_ptr<const BucketModel> quarterly;

  static constexpr auto fields() {
    using M = CloudPlanModel;
    using cloud::field;
    return std::make_tuple(
        field("_id", &M::_id), field("alarmVideo", &M::alarmVideo), field("cycleDays", &M::cycleDays),
        field("level", &M::level), field("name", &M::name), field("limitDevices", &M::limitDevices),
        field("limitFullDayDevices", &M::limitFullDayDevices), field("sku", &M::sku),
        field("status", &M::status), field("trialDays", &M::trialDays), field("payModes", &M::payModes),
        field("monthly", &M::monthly), field("yearly", &M::yearly), field("quarterly", &M::quarterly));
  }

  // yearly, quarterly, monthly: those present, in that order.
  std::vector<std::shared_ptr<const BucketModel>> bucketPlans() const;
  // The period with the lowest per-month price, the earlier of equals; none
  // when a price cannot be worked out and nothing is lower than that.
  std::shared_ptr<const BucketModel> lowestBucket() const;
  // Picture name beginnings (each ends in "_") and plan names by level.
  std::string imageString() const;
  std::string ipcBackBigBasicImageString() const;
  std::string batteryBackBigBasicImageString() const;
  std::string planName() const;
  std::string planSegmentName() const;
};

struct TrialModel : cloud::ResultModel {
  std::optional<std::string> days;
  std::optional<std::string> tsEnd;
  std::optional<std::string> tsStart;
  std::optional<std::string> uid;

  static constexpr auto fields() {
    using M = TrialModel;
    using cloud::field;
    return std::make_tuple(field("days", &M::days), field("tsEnd", &M::tsEnd), field("tsStart", &M::tsStart),
                           field("uid", &M::uid));
  }
};

struct PricePolicy : cloud::ResultModel {
  std::optional<std::string> discountPercentage;
  std::optional<std::string> policyCode;
  std::optional<std::string> status;

  static constexpr auto fields() {
    using M = PricePolicy;
    using cloud::field;
    return std::make_tuple(field("discountPercentage", &M::discountPercentage),
                           field("policyCode", &M::policyCode), field("status", &M::status));
  }
};

struct CloudPlansModel : cloud::ResultModel {
  std::shared_ptr<const TrialModel> trial;
  std::optional<std::vector<CloudPlanModel>> plans;
  std::optional<std::int64_t> totalTrials;
  std::optional<std::int64_t> usedTrials;
  std::shared_ptr<const CloudStorActivity> activityPolicy;

  static constexpr auto fields() {
    using M = CloudPlansModel;
    using cloud::field;
    return std::make_tuple(field("trial", &M::trial), field("plans", &M::plans),
                           field("totalTrials", &M::totalTrials), field("usedTrials", &M::usedTrials),
                           field("activityPolicy", &M::activityPolicy));
  }

  bool havePolicy() const { return activityPolicy != nullptr; }
  bool combineWithTrial() const { return activityPolicy && activityPolicy->combinesWithTrial(); }
  // A promotion hides the trial unless it combines with it.
  bool haveTrial() const;
  // No trial used yet: usedTrials 0, or no count and no trial start.
  bool isShowExperienceTips() const;
};

}  // namespace norvale::store
