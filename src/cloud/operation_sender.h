#pragma once
// The one send of every row of the operation table (cloud_operations.h): the
// body by the row's form, the request description by the row's address, then
// the current shared sender (NetManager::current()) with its gate, signer and
// reply handling. The service hosts come from that sender's NetAPI at the
// moment of sending; a device's own address (gateway, keep-alive, data
// centre) is resolved by the device layer and handed in.
//
// Threads: the main thread, as the shared sender.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "cloud/base_net_manager.h"
#include "cloud/cloud_operations.h"
#include "cloud/net_manager.h"
#include "cloud/net_request.h"

namespace norvale::cloud {

template <class Reply>
using RecordDone = std::function<void(std::shared_ptr<Reply>, std::optional<ErrorModel>)>;
template <class Reply>
using ListDone = std::function<void(std::optional<std::vector<Reply>>, std::optional<ErrorModel>)>;
using StatusDone = std::function<void(std::optional<ErrorModel>)>;

// Which device a row is about: the address of a device row (the whole
// address of a probe), the id a device-meta body carries and whose type
// rewrites a device path, and the URL query (empty for none).
struct OperationTarget {
  std::string host;
  std::string deviceId;
  QueryItems query;
};

class OperationSender {
 public:
  // A record row; `R` is the row's reply record unless the caller decodes
  // into a record of its own with the same keys.
  template <CloudOp Op, class R = OperationReplyT<Op>>
  static void send(OrderedJson data, std::type_identity_t<RecordDone<R>> complete,
                   const OperationTarget& target = {}) {
    static_assert(cloudOperation(Op).reply == ReplyKind::record, "a record operation");
    sendRow<Op, R>(std::move(data), std::move(complete), target);
  }

  template <CloudOp Op>
  static void sendStatus(OrderedJson data, StatusDone complete, const OperationTarget& target = {}) {
    static_assert(cloudOperation(Op).reply == ReplyKind::status, "a status operation");
    sendRow<Op, StatusReply>(std::move(data), std::move(complete), target);
  }

  template <CloudOp Op>
  static void sendList(OrderedJson data, std::type_identity_t<ListDone<OperationReplyT<Op>>> complete,
                       const OperationTarget& target = {}) {
    static_assert(cloudOperation(Op).reply == ReplyKind::list, "a list operation");
    sendRow<Op, OperationReplyT<Op>>(std::move(data), std::move(complete), target);
  }

  // The body of a row's form: {"meta", "data"} (with "deviceId" in the meta
  // block for a device-meta row), or the caller's object as it is.
  static OrderedJson body(BodyForm form, const std::string& deviceId, OrderedJson data);

  // The path a row is sent to now: its region path while the region switch
  // ("loginTypeIsNorvaleCN" holding "yes") is on, read at every call; then,
  // for a device path, the device-type rewrite of `deviceId`.
  static std::string path(const CloudOperation& row, const std::string& deviceId);

 private:
  // The body, the description of the row's address, then the sender's
  // send of the row's reply kind.
  template <CloudOp Op, class R, class Done>
  static void sendRow(OrderedJson data, Done complete, const OperationTarget& target) {
    constexpr ReplyKind kind = cloudOperation(Op).reply;
    NetManager& sender = NetManager::current();
    auto go = [&sender](auto request, Done done) {
      using Request = decltype(request);
      if constexpr (kind == ReplyKind::record)
        sender.send(std::move(request), SendCompletion<Request>(std::move(done)));
      else if constexpr (kind == ReplyKind::status)
        sender.send(std::move(request), std::move(done));
      else
        sender.arrSend(std::move(request), ArrSendCompletion<Request>(std::move(done)));
    };
    dispatch<Op, R>(sender, body(cloudOperation(Op).body, target.deviceId, std::move(data)), target, go,
                    std::move(complete));
  }

  // Builds the row's description (its type fixes where the host lives) and
  // hands it to `go`.
  template <CloudOp Op, class R, class Go, class Done>
  static void dispatch(NetManager& sender, OrderedJson parameter, const OperationTarget& target, Go go,
                       Done done) {
    constexpr const CloudOperation& row = cloudOperation(Op);
    std::string path = OperationSender::path(row, target.deviceId);
    const std::string& host = target.host;
    QueryItems query = target.query;
    NetAPI& api = sender.api();
    if constexpr (row.address == AddressKind::accountService)
      go(UACNetRequest<R>(api, std::move(path), std::move(parameter), std::move(query), row.method),
         std::move(done));
    else if constexpr (row.address == AddressKind::dataCentreService)
      go(SDCNetRequest<R>(api, std::move(path), std::move(parameter), std::move(query), row.method),
         std::move(done));
    else if constexpr (row.address == AddressKind::capabilityService)
      go(CapNetRequest<R>(api, std::move(path), std::move(parameter), std::move(query), row.method),
         std::move(done));
    else if constexpr (row.address == AddressKind::storePortal)
      go(StorePortalNetRequest<R>(api, std::move(path), std::move(parameter), std::move(query), row.method),
         std::move(done));
    else if constexpr (row.address == AddressKind::accountPortal)
      go(DynamicUrlNetRequest<R>(api.uacPortalUrl(), std::move(path), std::move(parameter), std::move(query),
                                 row.method),
         std::move(done));
    else if constexpr (row.address == AddressKind::dataCentrePortal)
      go(DynamicUrlNetRequest<R>(api.sdcPortalUrl(), std::move(path), std::move(parameter), std::move(query),
                                 row.method),
         std::move(done));
    else if constexpr (row.address == AddressKind::deviceDataCentre)
      go(DynamicUrlNetRequest<R>(host, std::move(path), std::move(parameter), std::move(query), row.method),
         std::move(done));
    else if constexpr (row.address == AddressKind::cloudRecording)
      go(CloudStorNetRequest<R>(host, std::move(path), std::move(parameter), std::move(query), row.method),
         std::move(done));
    else if constexpr (row.address == AddressKind::memoryCard)
      go(MemoryCardNetRequest<R>(host, std::move(path), std::move(parameter), std::move(query), row.method),
         std::move(done));
    else if constexpr (row.address == AddressKind::emcPortal)
      go(EMCPortalNetRequest<R>(api, std::move(path), std::move(parameter), std::move(query), row.method),
         std::move(done));
    else if constexpr (row.address == AddressKind::emcCentre)
      go(EMCNetRequest<R>(host, std::move(path), std::move(parameter), std::move(query), row.method),
         std::move(done));
    else if constexpr (row.address == AddressKind::probe)
      go(DiagnoseNetRequest<R>(host, std::move(path), std::move(query), row.method), std::move(done));
    else
      go(DeviceNetRequest<R>(host, std::move(path), std::move(parameter), std::move(query), row.method),
         std::move(done));
  }
};

}  // namespace norvale::cloud
