/*
 * Answers an order's questions from its raw store fields at each call and keeps no state of its
 * own. The status text decides the state, and the product's buy mode and unit decide the price and
 * period texts. A PayPal next billing time that reads as a number above 0 takes the place of
 * validTsEnd in the end date and in the days left. Level tables pick the picture names and
 * localisation keys.
 */
#include "store/order_model.h"

#include <algorithm>
#include <array>

#include "foundation/app_constants.h"
#include "foundation/localization.h"
#include "foundation/string_helpers.h"
#include "store/level_table.h"
#include "store/plan_records.h"

namespace norvale::store {

namespace {

// 86,400,000 milliseconds in a day.
constexpr double kMillisPerDay = 1000.0 * 24 * 3600;

// The stamp as yyyy.MM.dd, or "" when it is absent or cannot be written as a date.
std::string millisDate(const std::optional<std::string>& millis) {
  if (!millis) return {};
  return milliStampToDate(*millis, "yyyy.MM.dd").value_or("");
}

// Whole days of a span in milliseconds; "0" when it is no number at all.
std::string wholeDays(double spanMillis) { return wholePartText(spanMillis / kMillisPerDay).value_or("0"); }

}  // namespace

std::string_view rawValue(OrderStatusEnum status) {
  switch (status) {
    case OrderStatusEnum::isInUse:
      return "1";
    case OrderStatusEnum::isCanceled:
      return "2";
    case OrderStatusEnum::isExpired:
      return "3";
  }
  // Reached only by a value outside the three enumerators, which then reads as expired.
  return "3";
}

std::optional<OrderStatusEnum> orderStatusFromRaw(std::string_view raw) {
  if (raw == "1") return OrderStatusEnum::isInUse;
  if (raw == "2") return OrderStatusEnum::isCanceled;
  if (raw == "3") return OrderStatusEnum::isExpired;
  return std::nullopt;
}

// True only when supportDevTypes is present and lists IPCSupportDevType; when the types are
// absent, imageString uses its battery table.
bool OrderModel::isIpcType() const {
  return supportDevTypes && std::find(supportDevTypes->begin(), supportDevTypes->end(), IPCSupportDevType) !=
                                supportDevTypes->end();
}

OrderStatusEnum OrderModel::orderStatus() const {
  // Unlike orderStatusFromRaw, an absent or unknown status never fails here: it falls through to
  // expired.
  if (isValid()) return OrderStatusEnum::isInUse;
  if (isInUseCanceled()) return OrderStatusEnum::isCanceled;
  return OrderStatusEnum::isExpired;
}

std::string OrderModel::orderPrice() const {
  // A missing product, price or amount gives "$" and "0", so a bare order reads "$0/unknow";
  // "9.99" monthly gives "$9.99/" followed by the monthly unit text.
  const Price* price = product ? product->price.get() : nullptr;
  const std::string currency = price && price->currency ? *price->currency : "$";
  const std::string amount = price && price->curAmount ? *price->curAmount : "0";
  if (isPrepay()) return currency + amount;
  return currency + amount + "/" + orderUnit();
}

std::string OrderModel::orderUnit() const {
  if (!product || !product->unit) return "unknow";
  const std::string& unit = *product->unit;
  // Prefix tests, so "month" and "monthly" both match; an unknown unit is shown as its raw text.
  if (unit.starts_with("month")) return CameraLocalizedString("cloud_plan_unit_monthly");
  if (unit.starts_with("quarter")) return CameraLocalizedString("cloud_plan_unit_quarterly");
  if (unit.starts_with("year")) return CameraLocalizedString("cloud_plan_unit_yearly");
  return unit;
}

std::string OrderModel::subscriptionUnit() const {
  if (!product || !product->unit) return "unknow";
  const std::string& unit = *product->unit;
  if (unit.starts_with("month")) return CameraLocalizedString("cloud_plan_subscription_monthly");
  if (unit.starts_with("quarter")) return CameraLocalizedString("cloud_plan_subscription_quarterly");
  // Only the yearly case looks at prepay: a prepaid year reads as a one-time payment.
  if (unit.starts_with("year"))
    return CameraLocalizedString(isPrepay() ? "cloud_one_time_payment" : "cloud_plan_subscription_yearly");
  return unit;
}

std::string OrderModel::startTime(std::string_view formatter) const {
  if (!validTsStart) return {};
  return milliStampToDate(*validTsStart, formatter).value_or("");
}

std::optional<double> OrderModel::nextBillingMillis() const {
  if (!paypal || !paypal->nextBillingTs) return std::nullopt;
  const auto next = toDouble(*paypal->nextBillingTs);
  // The negated test also drops NaN, which compares false with 0.
  if (!next || !(*next > 0)) return std::nullopt;
  return next;
}

std::optional<std::string> OrderModel::validTsEndTime() const {
  // Hands back the PayPal text itself, not the parsed number.
  if (nextBillingMillis()) return paypal->nextBillingTs;
  return validTsEnd;
}

std::string OrderModel::validityPeriod() const {
  std::string end = millisDate(validTsEnd);
  // The same choice as validTsEndTime: a usable next billing time replaces the end date.
  if (nextBillingMillis()) end = millisDate(paypal->nextBillingTs);
  return startTime("yyyy.MM.dd") + "-" + end;
}

std::string OrderModel::leftMaturityDays(Date now) const {
  // A now that does not read as a number counts as 0.
  const double nowMillis = toDouble(milliStamp(now)).value_or(0);
  // No floor here: a next billing time already passed gives a negative count, truncated toward
  // zero, so 36 hours late reads "-1".
  if (auto next = nextBillingMillis()) return wholeDays(*next - nowMillis);
  const auto end = validTsEnd ? toDouble(*validTsEnd) : std::nullopt;
  // An end at or before now, or an unreadable one, gives "0"; an end 36 hours ahead is 1.5 days,
  // written "1".
  if (!end || !(*end > nowMillis)) return "0";
  return wholeDays(*end - nowMillis);
}

std::string OrderModel::imageString() const {
  static constexpr std::array<std::string_view, 5> kIpc{
      "cloud-strage_plan_basic_", "cloud-strage_plan_basic_", "cloud-strage_plan_extence_",
      "cloud-strage_plan_pro_", "cloud-strage_plan_full-time_"};
  static constexpr std::array<std::string_view, 4> kBattery{
      "cloud-strage_plan_battery_basic_", "cloud-strage_plan_battery_basic_",
      "cloud-cloud-strage_plan_battery_extended_", "cloud-strage_plan_battery_pro_"};
  constexpr std::string_view kFallback = "cloud-strage_plan_pro_";
  // The device type chooses the table; byLevel then takes the level, that table and the pro prefix
  // as its fallback.
  return std::string(isIpcType() ? byLevel(level, kIpc, kFallback) : byLevel(level, kBattery, kFallback));
}

std::string OrderModel::backSmallBasicImageString() const {
  static constexpr std::array<std::string_view, 5> kTable{
      "cloud-strage_plan-bg-s_basic_", "cloud-strage_plan-bg-s_basic_", "cloud-strage_plan-bg-s_extented_",
      "cloud-strage_plan-bg-s_pro_", "cloud-strage_plan-bg-s_full_"};
  return std::string(byLevel(level, kTable, "cloud-strage_plan-bg-s_pro_"));
}

std::string OrderModel::planName() const {
  static constexpr std::array<std::string_view, 5> kTable{"cloud_plan_basic", "cloud_plan_basic",
                                                          "cloud_plan_extended", "cloud_plan_pro",
                                                          "cloud_plan_basic_plus"};
  return CameraLocalizedString(byLevel(level, kTable, "cloud_plan_pro"));
}

}  // namespace norvale::store
