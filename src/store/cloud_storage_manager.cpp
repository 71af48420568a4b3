/*
 * Forwards each store-portal operation to the shared OperationSender. A body is built by
 * operationData, by hand in fetchOrderList_ex, or taken from the caller as it stands. Operations
 * with a record reply use send; orderUnrelevanceDevice, whose completion takes only an error, uses
 * sendStatus. Unlike the per-camera client, no host or device target is passed, and nothing is
 * kept between calls.
 */
#include "store/cloud_storage_manager.h"

#include "cloud/operation_sender.h"
#include "devices/operation_data.h"
#include "foundation/camera_utils.h"
#include "store/store_operations.h"

namespace norvale::store {

namespace {

using cloud::CloudOp;
using cloud::OperationSender;
using devices::operationData;

// The plan-list and order-list bodies carry this name as the device type. Both ignore the numeric
// supportDevType they receive.
constexpr const char* kSupportDevTypeName = "IPC";

}  // namespace

CloudStorageManager& CloudStorageManager::sharedInstance() {
  static CloudStorageManager* instance = new CloudStorageManager();
  return *instance;
}

void CloudStorageManager::fetchCloudPlanList([[maybe_unused]] std::int64_t supportDevType,
                                             std::int64_t saleRegion,
                                             RecordComplete<CloudPlansModel> complete) {
  OperationSender::send<CloudOp::fetchCloudPlanList>(
      operationData<CloudOp::fetchCloudPlanList>(kSupportDevTypeName, saleRegion), std::move(complete));
}

void CloudStorageManager::fetchOrderList_ex(const std::optional<std::string>& masterUid,
                                            [[maybe_unused]] std::int64_t supportDevType,
                                            const std::vector<std::string>& status,
                                            RecordComplete<OrdersModel> complete) {
  cloud::OrderedJson data = cloud::OrderedJson::object();
  // The status list becomes a JSON array of strings in the given order; an empty vector sends [].
  data["status"] = status;
  data["supportDevTypeName"] = kSupportDevTypeName;
  // CameraUtils::isEmptyStr decides whether the key is left out entirely; otherwise the text is
  // copied as given.
  if (!CameraUtils::isEmptyStr(masterUid)) data["masterUid"] = *masterUid;
  OperationSender::send<CloudOp::fetchOrderList_ex>(std::move(data), std::move(complete));
}

// The caller's object is moved into the sender unchanged. The same holds for requireOrder,
// orderReqnewAP and trialOrderReqnewAP, which differ only in operation and reply type.
void CloudStorageManager::orderRelevanceDevice(cloud::OrderedJson data, RecordComplete<Success> complete) {
  OperationSender::send<CloudOp::orderRelevanceDevice>(std::move(data), std::move(complete));
}

void CloudStorageManager::orderUnrelevanceDevice(const std::string& orderId, const std::string& did,
                                                 ErrorComplete complete) {
  OperationSender::sendStatus<CloudOp::orderUnrelevanceDevice>(
      operationData<CloudOp::orderUnrelevanceDevice>(orderId, did), std::move(complete));
}

void CloudStorageManager::requireOrder(cloud::OrderedJson data, RecordComplete<PayModel> complete) {
  OperationSender::send<CloudOp::requireOrder>(std::move(data), std::move(complete));
}

void CloudStorageManager::cancelOrder(const std::string& orderId, RecordComplete<Success> complete) {
  OperationSender::send<CloudOp::cancelOrder>(operationData<CloudOp::cancelOrder>(orderId),
                                              std::move(complete));
}

void CloudStorageManager::cancelContext(const std::string& context, const std::string& orderId,
                                        RecordComplete<Success> complete) {
  // cancelContext and returnContext pass the context ahead of the order id to operationData.
  OperationSender::send<CloudOp::cancelContext>(operationData<CloudOp::cancelContext>(context, orderId),
                                                std::move(complete));
}

void CloudStorageManager::returnContext(const std::string& context, const std::string& orderId,
                                        RecordComplete<Success> complete) {
  OperationSender::send<CloudOp::returnContext>(operationData<CloudOp::returnContext>(context, orderId),
                                                std::move(complete));
}

void CloudStorageManager::deleteOrder(const std::string& orderId, RecordComplete<Success> complete) {
  OperationSender::send<CloudOp::deleteOrder>(operationData<CloudOp::deleteOrder>(orderId),
                                              std::move(complete));
}

void CloudStorageManager::fetchTransactionList(const std::string& orderId, bool refresh,
                                               RecordComplete<TransactionsModel> complete) {
  // The std::string is built explicitly, so operationData receives text rather than a character
  // pointer.
  OperationSender::send<CloudOp::fetchTransactionList>(
      operationData<CloudOp::fetchTransactionList>(orderId, std::string(refresh ? "1" : "0")),
      std::move(complete));
}

void CloudStorageManager::orderReqnewAP(cloud::OrderedJson data, RecordComplete<PayModel> complete) {
  OperationSender::send<CloudOp::orderReqnewAP>(std::move(data), std::move(complete));
}

void CloudStorageManager::trialOrderReqnewAP(cloud::OrderedJson data, RecordComplete<PayModel> complete) {
  OperationSender::send<CloudOp::trialOrderReqnewAP>(std::move(data), std::move(complete));
}

}  // namespace norvale::store
