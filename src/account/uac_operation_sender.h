#pragma once
// The one send of every account operation of the table (uac_operations.h):
// the body {"meta", "data"} of the client base, one UACNetRequest of the
// row's path and reply record, handed to a shared sender. The request's host
// is the account service's base URL of the NetAPI at the moment it is sent.
//
// Threads: the main thread, as the shared sender. The sender and the NetAPI
// given must outlive this object.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "account/uac_operations.h"
#include "cloud/base_net_manager.h"
#include "cloud/net_api.h"
#include "cloud/net_manager.h"
#include "cloud/net_request.h"

namespace norvale::account {

template <class Reply>
using UacRecordCompletion = std::function<void(std::shared_ptr<Reply>, std::optional<cloud::ErrorModel>)>;
template <class Reply>
using UacListCompletion = std::function<void(std::optional<std::vector<Reply>>, std::optional<cloud::ErrorModel>)>;
using UacStatusCompletion = std::function<void(std::optional<cloud::ErrorModel>)>;

class UACOperationSender {
 public:
  // On NetManager::shared() and NetAPI::shared(), made on first use.
  static UACOperationSender& shared();

  UACOperationSender(cloud::NetManager& sender, cloud::NetAPI& api) : sender_(sender), api_(api) {}

  cloud::NetAPI& api() const { return api_; }
  const cloud::BaseNetManager& base() const { return base_; }

  template <UacOp Op>
  void send(cloud::OrderedJson data, UacRecordCompletion<UacReply<Op>> complete) const {
    static_assert(uacOperation(Op).reply == UacReplyKind::record, "a record operation");
    sender_.send(request<Op>(std::move(data)), cloud::SendCompletion<cloud::UACNetRequest<UacReply<Op>>>(
                                                   std::move(complete)));
  }

  template <UacOp Op>
  void sendStatus(cloud::OrderedJson data, UacStatusCompletion complete) const {
    static_assert(uacOperation(Op).reply == UacReplyKind::status, "a status operation");
    sender_.send(request<Op>(std::move(data)), std::move(complete));
  }

  template <UacOp Op>
  void sendList(cloud::OrderedJson data, UacListCompletion<UacReply<Op>> complete) const {
    static_assert(uacOperation(Op).reply == UacReplyKind::list, "a list operation");
    sender_.arrSend(request<Op>(std::move(data)), cloud::ArrSendCompletion<cloud::UACNetRequest<UacReply<Op>>>(
                                                      std::move(complete)));
  }

 private:
  template <UacOp Op>
  cloud::UACNetRequest<UacReply<Op>> request(cloud::OrderedJson data) const {
    return cloud::UACNetRequest<UacReply<Op>>(api_, std::string(uacOperation(Op).path),
                                              base_.basicParams(std::move(data)));
  }

  cloud::NetManager& sender_;
  cloud::NetAPI& api_;
  cloud::BaseNetManager base_;
};

}  // namespace norvale::account
