#pragma once
// How the device clients reach the cloud: the request body builders of the
// service-client base and one send that goes to the shared cloud sender, or
// to an installed exchange (tests and tools script the reply body there and
// see every request as it would go out).
//
// Threads: install before the clients are used; send may be called from any
// thread the shared sender allows. Completions run where the sender (or the
// exchange) calls them.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "cloud/json_mapping.h"
#include "cloud/net_manager.h"
#include "cloud/net_request.h"
#include "cloud/result_model.h"

namespace norvale::devices {

template <class Reply>
using RecordCompletion = std::function<void(std::shared_ptr<Reply>, std::optional<cloud::ErrorModel>)>;
using StatusCompletion = std::function<void(std::optional<cloud::ErrorModel>)>;

class CloudTransport {
 public:
  // The reply of one exchange: a parsed body, or a transport error.
  struct Outcome {
    std::optional<cloud::Json> body;
    std::optional<cloud::ErrorModel> error;
  };
  using Exchange = std::function<void(const cloud::NetRequest&, std::function<void(Outcome)>)>;

  // Null restores the shared cloud sender.
  static void setExchange(Exchange exchange);
  // Another sender in place of NetManager::shared() (tests and tools); null
  // restores the shared one. It must outlive its use.
  static void setSender(cloud::NetManager* sender);

  // {"meta": the client's meta block, "data": data or {}}.
  static cloud::OrderedJson basicParams(cloud::OrderedJson data);
  // The same with "deviceId" added to the meta block.
  static cloud::OrderedJson basicParams(const std::string& deviceId, cloud::OrderedJson data);

  template <cloud::NetRequestType R>
  static void send(R request, RecordCompletion<typename R::Response> complete) {
    if (auto exchange = installedExchange()) {
      exchange(request, [complete = std::move(complete)](Outcome out) {
        if (out.error) return complete(nullptr, std::move(out.error));
        auto reply = cloud::parse<typename R::Response>(out.body ? *out.body : cloud::Json());
        complete(std::move(reply.record), std::move(reply.error));
      });
      return;
    }
    sender().send(std::move(request), cloud::SendCompletion<R>(std::move(complete)));
  }

 private:
  static Exchange installedExchange();
  static cloud::NetManager& sender();
};

}  // namespace norvale::devices
