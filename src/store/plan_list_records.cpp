/*
 * Derives plan and plan-list answers from the parsed fields at each call. lowestBucket ranks the
 * periods that bucketPlans collects by their per-month display text. The trial tests chain:
 * haveTrial uses isShowExperienceTips, gated by the promotion when one is present.
 */
#include "store/plan_list_records.h"

#include <array>

#include "foundation/localization.h"
#include "foundation/string_helpers.h"
#include "store/level_table.h"

namespace norvale::store {

std::vector<std::shared_ptr<const BucketModel>> CloudPlanModel::bucketPlans() const {
  std::vector<std::shared_ptr<const BucketModel>> out;
  // This order decides ties in lowestBucket, which keeps the first of equal prices.
  for (const auto& bucket : {yearly, quarterly, monthly})
    if (bucket) out.push_back(bucket);
  return out;
}

std::shared_ptr<const BucketModel> CloudPlanModel::lowestBucket() const {
  // The per-month text as shown, so prices equal to two decimals tie.
  auto value = [](const BucketModel& b) { return toFloat(b.unitPricePerMonth()).value_or(-1.0f); };
  std::shared_ptr<const BucketModel> pick;
  float lowest = 0.0f;
  // The first period is always taken, and a later one only when it is strictly lower: yearly "120"
  // over 12 months (10.00) beats monthly "12" (12.00).
  for (const auto& bucket : bucketPlans()) {
    const float v = value(*bucket);
    if (!pick || v < lowest) {
      pick = bucket;
      lowest = v;
    }
  }
  // An unreadable price counts as -1, below any real one, so once it is picked the whole answer is
  // none.
  if (!pick || lowest == -1.0f) return nullptr;
  return pick;
}

std::string CloudPlanModel::imageString() const {
  static constexpr std::array<std::string_view, 4> kTable{
      "cloud-strage_plan_basic_", "cloud-strage_plan_basic_", "cloud-strage_plan_extence_",
      "cloud-strage_plan_pro_"};
  return std::string(byLevel(level, kTable, "cloud-strage_plan_pro_"));
}

std::string CloudPlanModel::ipcBackBigBasicImageString() const {
  static constexpr std::array<std::string_view, 4> kTable{
      "cloud-strage_plan-bg_basic_", "cloud-strage_plan-bg_basic_", "cloud-strage_plan-bg_extented_",
      "cloud-strage_plan-bg_pro_"};
  return std::string(byLevel(level, kTable, "cloud-strage_plan-bg_pro_"));
}

std::string CloudPlanModel::batteryBackBigBasicImageString() const {
  static constexpr std::array<std::string_view, 4> kTable{
      "cloud-strage_battery-bg_basic_", "cloud-strage_battery-bg_basic_", "cloud-strage_battery-bg_extented_",
      "cloud-strage_battery-bg_pro_"};
  return std::string(byLevel(level, kTable, "cloud-strage_battery-bg-s_pro_"));
}

std::string CloudPlanModel::planName() const {
  static constexpr std::array<std::string_view, 4> kTable{"cloud_plan_basic", "cloud_plan_basic",
                                                          "cloud_plan_extended", "cloud_plan_pro"};
  return CameraLocalizedString(byLevel(level, kTable, "cloud_plan_pro"));
}

std::string CloudPlanModel::planSegmentName() const {
  static constexpr std::array<std::string_view, 4> kTable{"cloud_plan_basic_short", "cloud_plan_basic_short",
                                                          "cloud_plan_extended_short",
                                                          "cloud_plan_pro_short"};
  return CameraLocalizedString(byLevel(level, kTable, "cloud_plan_pro_short"));
}

bool CloudPlansModel::isShowExperienceTips() const {
  // A present count decides alone, even when a trial record with a start exists.
  if (usedTrials) return *usedTrials == 0;
  return !trial || !trial->tsStart;
}

bool CloudPlansModel::haveTrial() const {
  // With a promotion, the trial shows only if the promotion combines with it.
  if (havePolicy()) return combineWithTrial() && isShowExperienceTips();
  return isShowExperienceTips();
}

}  // namespace norvale::store
