#pragma once
// CloudStorageManager: the client of the cloud-storage store portal: plan
// and order lists, linking a camera to an order, new orders, cancelling,
// the PayPal approval outcome, removing an order and an order's
// transactions. Every operation posts to the store portal's base URL
// (NetAPI::storePortalUrl) through the one sender; plan list, new order and
// cancel take their region path while the region switch is on, read at
// every call.
//
// Every completion runs once, on the main thread, as the shared sender
// delivers it (none on a session-ending 1008). The client checks no
// argument.
//
// Threads: any; no state of its own.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloud/base_net_manager.h"
#include "cloud/json_mapping.h"
#include "cloud/result_model.h"
#include "foundation/app_constants.h"
#include "store/orders_model.h"
#include "store/payment_records.h"
#include "store/plan_list_records.h"
#include "store/transaction_records.h"

namespace norvale::store {

class CloudStorageManager : public cloud::BaseNetManager {
 public:
  template <class R>
  using RecordComplete = std::function<void(std::shared_ptr<R>, std::optional<cloud::ErrorModel>)>;
  using ErrorComplete = std::function<void(std::optional<cloud::ErrorModel>)>;
  using Success = cloud::SuccessResultModel;

  static CloudStorageManager& sharedInstance();

  // The device type is not sent: the request always names "IPC".
  void fetchCloudPlanList(std::int64_t supportDevType, std::int64_t saleRegion,
                          RecordComplete<CloudPlansModel> complete);
  void fetchCloudPlanList(RecordComplete<CloudPlansModel> complete) {
    fetchCloudPlanList(IPCSupportDevType, 1, std::move(complete));
  }
  // "masterUid" is sent only when it is present, not empty and not "null".
  void fetchOrderList_ex(const std::optional<std::string>& masterUid, std::int64_t supportDevType,
                         const std::vector<std::string>& status, RecordComplete<OrdersModel> complete);
  void orderRelevanceDevice(cloud::OrderedJson data, RecordComplete<Success> complete);
  void orderUnrelevanceDevice(const std::string& orderId, const std::string& did, ErrorComplete complete);
  void requireOrder(cloud::OrderedJson data, RecordComplete<PayModel> complete);
  void cancelOrder(const std::string& orderId, RecordComplete<Success> complete);
  void cancelContext(const std::string& context, const std::string& orderId,
                     RecordComplete<Success> complete);
  void returnContext(const std::string& context, const std::string& orderId,
                     RecordComplete<Success> complete);
  void deleteOrder(const std::string& orderId, RecordComplete<Success> complete);
  // "refresh" goes out as the text "1" or "0".
  void fetchTransactionList(const std::string& orderId, bool refresh,
                            RecordComplete<TransactionsModel> complete);
  void orderReqnewAP(cloud::OrderedJson data, RecordComplete<PayModel> complete);
  void trialOrderReqnewAP(cloud::OrderedJson data, RecordComplete<PayModel> complete);
};

}  // namespace norvale::store
