/*
 * Declares the records an order reply is split into. Each lists its JSON keys and members in
 * fields() for the generic mapping to read. ProductModel holds the Plan and Price records through
 * pointers to const. Every other member, here and in the other four records, is optional text.
 */
#pragma once
// The parts of a cloud-storage order: the product bought, each device the
// order covers, the buyer, the PayPal agreement behind a subscription and
// the service card an order was paid with. Data only; every field starts
// absent.
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "cloud/json_mapping.h"
#include "cloud/result_model.h"
#include "store/plan_records.h"

namespace norvale::store {

struct ProductModel : cloud::ResultModel {
  std::optional<std::string> serviceMonths;  // text here, unlike BucketModel's
  // A null pointer stands for an absent plan; the const target lets readers share the decoded plan
  // without changing it.
  std::shared_ptr<const Plan> plan;
  std::optional<std::string> buyMode;  // "prepay" or "subscription"
  std::optional<std::string> unit;
  std::shared_ptr<const Price> price;

  static constexpr auto fields() {
    using M = ProductModel;
    using cloud::field;
    return std::make_tuple(field("serviceMonths", &M::serviceMonths), field("plan", &M::plan),
                           field("buyMode", &M::buyMode), field("unit", &M::unit), field("price", &M::price));
  }
};

struct CloudDeviceModel : cloud::ResultModel {
  std::optional<std::string> did;
  std::optional<std::string> mts;
  std::optional<std::string> devGatewayUrl;
  // The host text is kept as received; nothing here checks its scheme.
  std::optional<std::string> devCloudStorUrl;
  std::optional<std::string> devTzName;
  // The time-zone value is kept as text, not as a number.
  std::optional<std::string> devTzValue;
  std::optional<std::string> devVendorCode;

  static constexpr auto fields() {
    using M = CloudDeviceModel;
    using cloud::field;
    return std::make_tuple(field("did", &M::did), field("mts", &M::mts),
                           field("devGatewayUrl", &M::devGatewayUrl),
                           field("devCloudStorUrl", &M::devCloudStorUrl), field("devTzName", &M::devTzName),
                           field("devTzValue", &M::devTzValue), field("devVendorCode", &M::devVendorCode));
  }
};

struct BuyerModel : cloud::ResultModel {
  std::optional<std::string> uid;
  std::optional<std::string> email;
  std::optional<std::string> username;

  static constexpr auto fields() {
    using M = BuyerModel;
    return std::make_tuple(cloud::field("uid", &M::uid), cloud::field("email", &M::email),
                           cloud::field("username", &M::username));
  }
};

struct PPState : cloud::ResultModel {
  std::optional<std::string> agreementId;
  std::optional<std::string> agreementState;
  std::optional<std::string> paymentToken;
  // The date and the millisecond stamp are both kept as text; nothing here checks that they agree.
  std::optional<std::string> nextBillingDate;
  std::optional<std::string> nextBillingTs;  // milliseconds since 1970
  std::optional<std::string> planId;
  std::optional<std::string> subscribeUrl;

  static constexpr auto fields() {
    using M = PPState;
    using cloud::field;
    return std::make_tuple(field("agreementId", &M::agreementId), field("agreementState", &M::agreementState),
                           field("paymentToken", &M::paymentToken),
                           field("nextBillingDate", &M::nextBillingDate),
                           field("nextBillingTs", &M::nextBillingTs), field("planId", &M::planId),
                           field("subscribeUrl", &M::subscribeUrl));
  }
};

struct Zqcard : cloud::ResultModel {
  std::optional<std::string> no;

  // "no" is the only key mapped for a service card.
  static constexpr auto fields() { return std::make_tuple(cloud::field("no", &Zqcard::no)); }
};

}  // namespace norvale::store
