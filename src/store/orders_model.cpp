/*
 * Answers questions about the order list by scanning it at each call; firstMatch is the one search
 * that the three device lookups share.
 */
#include "store/orders_model.h"

namespace norvale::store {

bool OrdersModel::haveCloud() const {
  if (!orders) return false;
  for (const auto& order : *orders)
    if (order.orderStatus() != OrderStatusEnum::isExpired) return true;
  return false;
}

std::optional<OrdersModel::Match> OrdersModel::firstMatch(const std::string& deviceId) const {
  if (!orders) return std::nullopt;
  for (const auto& order : *orders) {
    if (!order.devices) continue;
    for (const auto& device : *order.devices)
      if (device.did == deviceId) return Match{&order, &device};
  }
  return std::nullopt;
}

std::optional<std::string> OrdersModel::devCloudStorUrl(const std::string& deviceId) const {
  auto match = firstMatch(deviceId);
  return match ? match->device->devCloudStorUrl : std::nullopt;
}

std::optional<std::string> OrdersModel::devTzValue(const std::string& deviceId) const {
  auto match = firstMatch(deviceId);
  return match ? match->device->devTzValue : std::nullopt;
}

const OrderModel* OrdersModel::orderForDevice(const std::string& deviceId) const {
  auto match = firstMatch(deviceId);
  return match ? match->order : nullptr;
}

bool OrdersModel::haveTrial() const {
  // An absent usedTrials is not 0, so it gives no trial in either branch.
  if (activityPolicy) return combineWithTrial() && usedTrials == 0;
  return usedTrials == 0;
}

}  // namespace norvale::store
