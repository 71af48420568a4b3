/*
 * Works out what a purchasable period costs and how long it runs from its raw text fields, and
 * adds two number-to-text helpers that the other store files use. Amounts are parsed to float at
 * each call: parseWithComma accepts a decimal comma, while the per-month texts go through toFloat
 * directly. Number texts are written with std::to_chars, so they never depend on the process
 * locale.
 */
#include "store/plan_records.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "foundation/localization.h"
#include "foundation/string_helpers.h"

namespace norvale::store {

namespace {

constexpr std::string_view kUnknow = "unknow";

// Rewrites every comma as a dot before parsing, so "9,99" reads as 9.99.
std::optional<float> parseWithComma(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string dotted = *text;
  for (auto& c : dotted)
    if (c == ',') c = '.';
  return toFloat(dotted);
}

std::optional<float> currentAmount(const std::shared_ptr<const Price>& price) {
  return price ? parseWithComma(price->curAmount) : std::nullopt;
}

std::string twoDecimals(double value) {
  // Not printf: the process locale could write a decimal comma.
  char buf[400];
  // 400 characters hold any finite double in fixed form, whose whole part has at most 309 digits;
  // a failure still gives "unknow".
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
  return ec == std::errc() ? std::string(buf, end) : std::string(kUnknow);
}

// Prefix tests on the raw unit pick one of three localisation keys; an unknown unit is returned
// raw and an absent one as "unknow".
std::string unitText(const std::optional<std::string>& unit, std::string_view month, std::string_view quarter,
                     std::string_view year) {
  if (!unit) return std::string(kUnknow);
  if (unit->starts_with("month")) return CameraLocalizedString(month);
  if (unit->starts_with("quarter")) return CameraLocalizedString(quarter);
  if (unit->starts_with("year")) return CameraLocalizedString(year);
  return *unit;
}

}  // namespace

std::string_view rawValue(ContinuousType type) {
  return type == ContinuousType::Continuous ? "infinite" : "Optional";
}

std::optional<ContinuousType> continuousTypeFromRaw(std::string_view raw) {
  if (raw == "infinite") return ContinuousType::Continuous;
  if (raw == "Optional") return ContinuousType::Optional;
  return std::nullopt;
}

const RefsModel* Plan::getRef(bool isTrail, bool isContinuous) const {
  // The two flags choose one exact type text, and the first matching entry wins.
  const std::string_view wanted =
      isTrail ? (isContinuous ? "infinite+trial" : "fixed+trial") : (isContinuous ? "infinite" : "fixed");
  if (!refs) return nullptr;
  for (const auto& ref : *refs)
    if (ref.type == wanted) return &ref;
  return nullptr;
}

float BucketModel::yearPrice() const {
  // A missing amount counts as 0 and missing months as 1: amount 30 over 3 months gives 30 / 3 ×
  // 12 = 120.
  const float amount = currentAmount(price).value_or(0.0f);
  const float months = serviceMonths.value_or(1.0f);
  return amount / months * 12.0f;
}

std::optional<float> BucketModel::curValidFloatAmount() const { return currentAmount(price); }

std::optional<float> BucketModel::comparedLaterPrice(std::optional<std::int64_t> monthNum) const {
  // Zero months gives none rather than a division by zero.
  if (!serviceMonths || !monthNum || *serviceMonths == 0.0f) return std::nullopt;
  const float amount = currentAmount(price).value_or(0.0f);
  // Amount 30 over 3 months, scaled to 12 months, gives 30 × 12 / 3 = 120.
  return amount * (static_cast<float>(*monthNum) / *serviceMonths);
}

ContinuousType BucketModel::continousType() const {
  // Two or more buy modes make it optional; absent or fewer make it continuous.
  return buyModes && buyModes->size() >= 2 ? ContinuousType::Optional : ContinuousType::Continuous;
}

std::string BucketModel::oriAmount() const {
  return price && price->oriAmount ? *price->oriAmount : std::string(kUnknow);
}

std::string BucketModel::curAmount() const {
  return price && price->curAmount ? *price->curAmount : std::string(kUnknow);
}

std::string BucketModel::currency() const { return price && price->currency ? *price->currency : "$"; }

std::string BucketModel::bucketUnit() const {
  return unitText(unit, "cloud_plan_unit_monthly", "cloud_plan_unit_quarterly", "cloud_plan_unit_yearly");
}

std::string BucketModel::newBucketUnit() const {
  return unitText(unit, "cloud_storage_monthly", "cloud_storage_quarterly", "cloud_storage_annually");
}

namespace {

std::string perMonth(const std::optional<float>& months, const std::string& amountText) {
  if (!months) return std::string(kUnknow);
  const auto amount = toFloat(amountText);
  // Amount "120" over 12 months gives "10.00"; an unreadable amount or zero months gives "unknow".
  if (!amount || *months == 0.0f) return std::string(kUnknow);
  return twoDecimals(static_cast<double>(*amount / *months));
}

}  // namespace

std::string BucketModel::unitPricePerMonth() const { return perMonth(serviceMonths, curAmount()); }

std::string BucketModel::oriPricePerMonth() const { return perMonth(serviceMonths, oriAmount()); }

std::string BucketModel::serviceLength() const {
  if (!serviceMonths) return std::string(kUnknow);
  const float m = *serviceMonths;
  if (m == 1.0f) return CameraLocalizedString("cloud_plan_unit_month");
  if (m == 2.0f) return "2 " + CameraLocalizedString("cloud_months");
  if (m == 3.0f) return CameraLocalizedString("cloud_plan_unit_quarter");
  // 4 to 11 months are written with no space, "6.0" directly followed by the months text.
  if (m >= 4.0f && m <= 11.0f) return shortestFloatText(m) + CameraLocalizedString("cloud_months");
  if (m == 12.0f) return CameraLocalizedString("cloud_plan_unit_year");
  return shortestFloatText(m) + " " + CameraLocalizedString("cloud_months");
}

std::string BucketModel::monthsLength() const {
  if (!serviceMonths) return std::string(kUnknow);
  const float m = *serviceMonths;
  // Under one month counts 30 days per month, truncated: 0.5 gives 15, filled into the localised
  // days text.
  if (m >= 0.0f && m < 1.0f) {
    // The localised text is filled, never used as a printf format.
    const auto days = wholePartText(static_cast<double>(30.0f * m));
    return fillTextPlaceholders(CameraLocalizedString("cloud_days"), {days.value_or("0")});
  }
  if (m == 1.0f) return "1 " + CameraLocalizedString("cloud_plan_unit_monthly");
  // Other counts are truncated to whole months, so 6.5 reads "6"; a non-finite count gives
  // "unknow".
  const auto whole = wholePartText(static_cast<double>(m));
  if (!whole) return std::string(kUnknow);
  return *whole + " " + CameraLocalizedString("cloud_months");
}

std::string BucketModel::validityPeriod(Date now) const {
  // The start is today's yyyyMMdd text with any dashes turned into dots.
  std::string start = yyyyMMdd(now);
  for (auto& c : start)
    if (c == '-') c = '.';
  // Whole months, never below 0: a period never ends before it starts. A
  // count beyond any calendar gives no end rather than a wrapped integer.
  std::int64_t months = 0;
  // 6.9 months end 6 months after today; under 1, NaN or infinite means 0 months, so the end is
  // today. The 9.0e18f cap stays below the int64 maximum, so the cast is defined.
  if (serviceMonths && std::isfinite(*serviceMonths) && *serviceMonths >= 1.0f)
    months = *serviceMonths < 9.0e18f ? static_cast<std::int64_t>(*serviceMonths)
                                      : std::numeric_limits<std::int64_t>::max();
  return start + "-" + postpone(now, 0, months, 0, "yyyy.MM.dd");
}

std::string shortestFloatText(float value) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  if (ec != std::errc()) return {};
  std::string text(buf, end);
  // Infinity and NaN get no ".0", and exponent forms such as "1e+20" keep theirs.
  if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

std::optional<std::string> wholePartText(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  // + 0.0 turns a negative zero into zero.
  const double whole = std::trunc(value) + 0.0;
  char buf[400];
  // Fixed form with no decimals writes the whole value digit by digit; 400 characters fit the
  // largest double.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, whole, std::chars_format::fixed, 0);
  if (ec != std::errc()) return std::nullopt;
  return std::string(buf, end);
}

}  // namespace norvale::store
