#pragma once
// The reply of the store portal's new-order operations: the payment mode of
// the order just made and what PayPal or Alipay needs to finish paying. The
// records only carry the values; every field starts absent.
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "cloud/json_mapping.h"
#include "cloud/result_model.h"

namespace norvale::store {

struct PaypalModel : cloud::ResultModel {
  std::optional<std::string> approvalUrl;
  std::optional<std::string> subscribeUrl;
  std::optional<std::string> orderId;

  static constexpr auto fields() {
    using M = PaypalModel;
    return std::make_tuple(cloud::field("approvalUrl", &M::approvalUrl),
                           cloud::field("subscribeUrl", &M::subscribeUrl),
                           cloud::field("orderId", &M::orderId));
  }
};

struct AlipayModel : cloud::ResultModel {
  std::optional<std::string> orderString;
  std::optional<std::string> gatewayUrl;

  static constexpr auto fields() {
    using M = AlipayModel;
    return std::make_tuple(cloud::field("orderString", &M::orderString),
                           cloud::field("gatewayUrl", &M::gatewayUrl));
  }
};

struct PayModel : cloud::ResultModel {
  std::optional<std::string> payMode;
  std::shared_ptr<const PaypalModel> paypal;
  std::shared_ptr<const AlipayModel> alipay;

  static constexpr auto fields() {
    using M = PayModel;
    return std::make_tuple(cloud::field("payMode", &M::payMode), cloud::field("paypal", &M::paypal),
                           cloud::field("alipay", &M::alipay));
  }
};

}  // namespace norvale::store
