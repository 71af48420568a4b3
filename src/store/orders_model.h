#pragma once
// The store's order list: the account's orders, the devices linked to
// orders, the trials used and the promotion in force, with the answers read
// from the list alone. Every field starts absent.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "cloud/json_mapping.h"
#include "cloud/result_model.h"
#include "store/activity_records.h"
#include "store/order_model.h"

namespace norvale::store {

struct OrdersModel : cloud::ResultModel {
  std::optional<std::vector<OrderModel>> orders;
  std::optional<std::vector<std::string>> relDids;
  std::optional<std::int64_t> usedTrials;
  std::shared_ptr<const CloudStorActivity> activityPolicy;

  static constexpr auto fields() {
    using M = OrdersModel;
    using cloud::field;
    return std::make_tuple(field("orders", &M::orders), field("relDids", &M::relDids),
                           field("usedTrials", &M::usedTrials), field("activityPolicy", &M::activityPolicy));
  }

  // Some order is in use or cancelled but still running.
  bool haveCloud() const;
  // The first device entry, in order and device order, whose did is the id
  // decides all three, whatever its order's state or its own fields.
  std::optional<std::string> devCloudStorUrl(const std::string& deviceId) const;
  std::optional<std::string> devTzValue(const std::string& deviceId) const;
  const OrderModel* orderForDevice(const std::string& deviceId) const;
  bool haveTrial() const;
  bool combineWithTrial() const { return activityPolicy && activityPolicy->combinesWithTrial(); }
  bool isShowExperienceTips() const { return usedTrials == 0; }

 private:
  struct Match {
    const OrderModel* order;
    const CloudDeviceModel* device;
  };
  std::optional<Match> firstMatch(const std::string& deviceId) const;
};

}  // namespace norvale::store
