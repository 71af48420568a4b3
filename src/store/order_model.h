#pragma once
// One cloud-storage order of the signed-in account as the store reports it,
// with its derived answers: state, payment and device-type tests, price and
// billing period texts, validity dates, days left and plan names. Every field
// starts absent except alarmVideo (false) and devShareCount (3). Times are
// milliseconds since 1970 written as decimal text.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "cloud/json_mapping.h"
#include "cloud/result_model.h"
#include "foundation/date_helpers.h"
#include "store/order_component_records.h"

namespace norvale::store {

// The derived state of an order; made from its raw text ("1", "2", "3") by
// exact comparison.
enum class OrderStatusEnum { isInUse, isCanceled, isExpired };
std::string_view rawValue(OrderStatusEnum status);
std::optional<OrderStatusEnum> orderStatusFromRaw(std::string_view raw);

struct OrderModel : cloud::ResultModel {
  std::shared_ptr<const ProductModel> product;
  std::optional<std::int64_t> limitDevices;
  bool alarmVideo = false;
  std::optional<std::string> limitFullDayDevices;
  std::optional<std::string> status;
  std::optional<std::string> _id;
  std::optional<std::string> sku;
  std::optional<std::int64_t> level;
  std::optional<std::string> cycleDays;
  std::optional<std::string> payMode;
  std::optional<std::vector<CloudDeviceModel>> devices;
  std::optional<std::string> trialPeriod;
  std::optional<std::string> validTsStart;
  std::optional<std::string> validTsEnd;
  std::shared_ptr<const BuyerModel> buyer;
  std::shared_ptr<const PPState> paypal;
  std::shared_ptr<const Zqcard> zqcard;
  std::optional<std::vector<std::int64_t>> supportDevTypes;
  std::int64_t devShareCount = 3;
  std::optional<bool> cloudStorFullDay;
  std::optional<std::string> billingSyncState;
  std::optional<std::string> billingVendorCode;
  std::optional<std::string> createDateGMT;
  std::optional<std::string> endMode;
  std::optional<std::string> genAlarmThumb;
  std::optional<std::string> lastSyncedFlag;
  std::optional<std::string> lastTransDateGMT;
  std::optional<std::string> localStorFullDay;
  std::optional<std::string> name;
  std::optional<std::string> nextBillingSyncTs;
  std::optional<std::string> nextPaidDeadlineDateGMT;
  std::optional<std::string> nextPaidDeadlineTs;
  std::optional<std::string> saleRegion;
  std::optional<std::string> stateSyncedTs;
  std::optional<std::string> supportDevTypeName;
  std::optional<std::string> vendorCode;
  std::optional<std::string> version;

  static constexpr auto fields() {
    using M = OrderModel;
    using cloud::field;
    return std::make_tuple(
        field("product", &M::product), field("limitDevices", &M::limitDevices),
        field("alarmVideo", &M::alarmVideo), field("limitFullDayDevices", &M::limitFullDayDevices),
        field("status", &M::status), field("_id", &M::_id), field("sku", &M::sku), field("level", &M::level),
        field("cycleDays", &M::cycleDays), field("payMode", &M::payMode), field("devices", &M::devices),
        field("trialPeriod", &M::trialPeriod), field("validTsStart", &M::validTsStart),
        field("validTsEnd", &M::validTsEnd), field("buyer", &M::buyer), field("paypal", &M::paypal),
        field("zqcard", &M::zqcard), field("supportDevTypes", &M::supportDevTypes),
        field("devShareCount", &M::devShareCount), field("cloudStorFullDay", &M::cloudStorFullDay),
        field("billingSyncState", &M::billingSyncState), field("billingVendorCode", &M::billingVendorCode),
        field("createDateGMT", &M::createDateGMT), field("endMode", &M::endMode),
        field("genAlarmThumb", &M::genAlarmThumb), field("lastSyncedFlag", &M::lastSyncedFlag),
        field("lastTransDateGMT", &M::lastTransDateGMT), field("localStorFullDay", &M::localStorFullDay),
        field("name", &M::name), field("nextBillingSyncTs", &M::nextBillingSyncTs),
        field("nextPaidDeadlineDateGMT", &M::nextPaidDeadlineDateGMT),
        field("nextPaidDeadlineTs", &M::nextPaidDeadlineTs), field("saleRegion", &M::saleRegion),
        field("stateSyncedTs", &M::stateSyncedTs), field("supportDevTypeName", &M::supportDevTypeName),
        field("vendorCode", &M::vendorCode), field("version", &M::version));
  }

  bool isFullTimeOrder() const { return cloudStorFullDay.value_or(false); }
  bool isFromZqcard() const { return payMode == "zqcard"; }
  bool isIpcType() const;
  bool isTrialPlan() const { return trialPeriod == "1"; }
  bool isPrepay() const { return product && product->buyMode == "prepay"; }
  bool isSubscription() const { return product && product->buyMode == "subscription"; }
  bool isValid() const { return status == "1"; }
  bool isReallyCancelled() const { return paypal && paypal->agreementState == "Cancelled"; }
  bool isInUseCanceled() const { return status == "2"; }
  bool isExpired() const { return status == "3"; }
  // isInUse for "1", isCanceled for "2", isExpired for anything else.
  OrderStatusEnum orderStatus() const;
  // Currency and amount, with "/" and the billing period unless prepaid.
  std::string orderPrice() const;
  std::string orderUnit() const;
  std::string subscriptionUnit() const;
  // validTsStart written with `formatter`; "" when absent or unwritable.
  std::string startTime(std::string_view formatter) const;
  // The next billing time when it is a number above 0, else validTsEnd.
  std::optional<std::string> validTsEndTime() const;
  // "yyyy.MM.dd-yyyy.MM.dd" of the start and the (next billing or) end.
  std::string validityPeriod() const;
  // Whole days until the next billing (may be negative) or until the end
  // (never below 0), as decimal text.
  std::string leftMaturityDays(Date now = Date::now()) const;
  std::string imageString() const;
  std::string backSmallBasicImageString() const;
  std::string planName() const;

 private:
  // The next billing time when it reads as a number above 0.
  std::optional<double> nextBillingMillis() const;
};

}  // namespace norvale::store
