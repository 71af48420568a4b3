#pragma once
// What a cloud-storage plan costs and for how long it runs: the plan
// descriptor (Plan, its reference entries RefsModel), the price (Price) and
// one purchasable period of a plan (BucketModel) with its display answers.
// Every field starts absent; every answer is derived from the fields at the
// call, in single precision where it computes. Texts that need an absent
// value give "unknow" ("$" for a missing currency).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "cloud/json_mapping.h"
#include "cloud/result_model.h"
#include "foundation/date_helpers.h"

namespace norvale::store {

// How a period is bought; made from its raw text by exact comparison.
enum class ContinuousType { Continuous, Optional };
std::string_view rawValue(ContinuousType type);  // "infinite", "Optional"
std::optional<ContinuousType> continuousTypeFromRaw(std::string_view raw);

struct RefsModel : cloud::ResultModel {
  std::optional<std::string> id;
  std::optional<std::string> type;
  std::optional<std::string> group;

  static constexpr auto fields() {
    using M = RefsModel;
    return std::make_tuple(cloud::field("id", &M::id), cloud::field("type", &M::type),
                           cloud::field("group", &M::group));
  }
};

struct Plan : cloud::ResultModel {
  std::optional<std::string> _description;  // key "description"
  std::optional<std::string> name;
  std::optional<std::vector<RefsModel>> refs;

  static constexpr auto fields() {
    using M = Plan;
    return std::make_tuple(cloud::field("description", &M::_description), cloud::field("name", &M::name),
                           cloud::field("refs", &M::refs));
  }

  // The first entry of refs whose type is "infinite+trial", "fixed+trial",
  // "infinite" or "fixed", as the two wishes choose; none without a match.
  const RefsModel* getRef(bool isTrail, bool isContinuous) const;
};

struct Price : cloud::ResultModel {
  std::optional<std::string> currency;
  std::optional<std::string> oriAmount;
  std::optional<std::string> curAmount;

  static constexpr auto fields() {
    using M = Price;
    return std::make_tuple(cloud::field("currency", &M::currency), cloud::field("oriAmount", &M::oriAmount),
                           cloud::field("curAmount", &M::curAmount));
  }
};

struct BucketModel : cloud::ResultModel {
  std::shared_ptr<const Plan> plan;
  std::optional<std::vector<std::string>> buyModes;
  std::optional<float> serviceMonths;
  std::shared_ptr<const Price> price;
  std::optional<std::string> unit;
  std::optional<std::string> imageString;

  static constexpr auto fields() {
    using M = BucketModel;
    return std::make_tuple(cloud::field("plan", &M::plan), cloud::field("buyModes", &M::buyModes),
                           cloud::field("serviceMonths", &M::serviceMonths), cloud::field("price", &M::price),
                           cloud::field("unit", &M::unit), cloud::field("imageString", &M::imageString));
  }

  // The current amount (a decimal comma allowed) over the months, times 12.
  float yearPrice() const;
  std::optional<float> curValidFloatAmount() const;
  // The current amount scaled from serviceMonths to monthNum months.
  std::optional<float> comparedLaterPrice(std::optional<std::int64_t> monthNum) const;
  ContinuousType continousType() const;
  std::string oriAmount() const;
  std::string curAmount() const;
  std::string currency() const;
  std::string bucketUnit() const;
  // The amount per month with two decimals ("10.00"); no decimal comma.
  std::string unitPricePerMonth() const;
  std::string oriPricePerMonth() const;
  std::string newBucketUnit() const;
  std::string serviceLength() const;
  std::string monthsLength() const;
  // "yyyy.MM.dd-yyyy.MM.dd": today and today plus the whole months bought.
  std::string validityPeriod(Date now = Date::now()) const;
};

// The shortest decimal text that reads back as the same float, a whole
// value with ".0" ("6.0", "6.5", "24.0").
std::string shortestFloatText(float value);

// The whole part of `value` as decimal text ("-2" for -2.7, "0" for -0.5);
// none when it is not finite. No integer conversion: any magnitude is
// written exactly.
std::optional<std::string> wholePartText(double value);

}  // namespace norvale::store
