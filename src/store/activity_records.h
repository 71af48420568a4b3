#pragma once
// The store's running promotion (CloudStorActivity), carried by the plan
// list and the order list, and the record of one free trial
// (CloudStorTrial), which nothing refers to. Every field starts absent.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "cloud/json_mapping.h"
#include "cloud/result_model.h"

namespace norvale::store {

struct CloudStorActivity : cloud::ResultModel {
  std::optional<std::string> subject;
  std::optional<std::vector<std::string>> vendorCodes;
  std::optional<std::vector<std::string>> regCountries;
  std::optional<std::string> startDate;
  std::optional<std::string> endDate;
  std::optional<std::string> supportDevTypeName;
  std::optional<bool> combineWithTrial;
  std::optional<std::vector<std::int64_t>> usersScopeTypes;
  std::optional<std::int64_t> discountPercentage;
  std::optional<std::int64_t> status;

  static constexpr auto fields() {
    using M = CloudStorActivity;
    using cloud::field;
    return std::make_tuple(field("subject", &M::subject), field("vendorCodes", &M::vendorCodes),
                           field("regCountries", &M::regCountries), field("startDate", &M::startDate),
                           field("endDate", &M::endDate), field("supportDevTypeName", &M::supportDevTypeName),
                           field("combineWithTrial", &M::combineWithTrial),
                           field("usersScopeTypes", &M::usersScopeTypes),
                           field("discountPercentage", &M::discountPercentage), field("status", &M::status));
  }

  // The dates as short month and day ("Mar.05"); none when the date is
  // absent or cannot be taken apart.
  std::optional<std::string> startDateMMdd() const;
  std::optional<std::string> endDateMMdd() const;

  // combineWithTrial, false when absent.
  bool combinesWithTrial() const { return combineWithTrial.value_or(false); }
};

struct CloudStorTrial : cloud::ResultModel {
  std::optional<std::string> uid;
  std::optional<std::string> username;
  std::optional<std::string> vendorCode;
  std::optional<std::string> tsStart;
  std::optional<std::string> tsEnd;
  std::optional<std::int64_t> days;
  std::optional<std::string> orderId;
  std::optional<std::string> memo;

  static constexpr auto fields() {
    using M = CloudStorTrial;
    using cloud::field;
    return std::make_tuple(field("uid", &M::uid), field("username", &M::username),
                           field("vendorCode", &M::vendorCode), field("tsStart", &M::tsStart),
                           field("tsEnd", &M::tsEnd), field("days", &M::days), field("orderId", &M::orderId),
                           field("memo", &M::memo));
  }
};

}  // namespace norvale::store
