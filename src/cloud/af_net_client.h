#pragma once
// The HTTP client under every cloud request: forms the URL from a request
// description, sends its parameters as a JSON body through the client's own
// session (pinned trust for the cloud domain, the request-adapter slot),
// writes one debug entry per finished exchange (secrets redacted), and turns
// the reply into a record or an ErrorModel through the envelope rules.
//
// Failures: a transport error gives its code (transport_error.h); a reply
// whose body is not JSON gives its HTTP status; a reply with JSON goes to the
// envelope whatever its status. Nothing is retried here; a request is signed
// by the signer its sender hands in with it.
//
// Threads: call from the main thread; every completion runs once, on the
// session's main queue. The session (and so its worker) lives as long as the
// client.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "cloud/http_session.h"
#include "cloud/json_mapping.h"
#include "cloud/net_request.h"
#include "cloud/result_model.h"

namespace norvale::cloud {

template <class R>
using SendCompletion = std::function<void(std::shared_ptr<typename R::Response>, std::optional<ErrorModel>)>;
template <class R>
using ArrSendCompletion =
    std::function<void(std::optional<std::vector<typename R::Response>>, std::optional<ErrorModel>)>;

class AFNetClient {
 public:
  // A client on defaultSessionConfig().
  AFNetClient();
  explicit AFNetClient(HttpSessionConfig config);
  virtual ~AFNetClient() = default;
  AFNetClient(const AFNetClient&) = delete;
  AFNetClient& operator=(const AFNetClient&) = delete;

  const std::shared_ptr<HttpSession>& afManager() const { return afManager_; }

  // `signer`, when given, adapts this request alone just before it starts.
  template <NetRequestType R>
  void send(const R& request, SendCompletion<R> completion,
            std::shared_ptr<RequestAdapter> signer = nullptr) {
    transfer<false>(request, std::move(completion), std::move(signer));
  }

  // As send, for replies whose "result" is a list.
  template <NetRequestType R>
  void arrSend(const R& request, ArrSendCompletion<R> completion,
               std::shared_ptr<RequestAdapter> signer = nullptr) {
    transfer<true>(request, std::move(completion), std::move(signer));
  }

  // The reply handed on: one record, or the "result" list.
  template <bool List, class R>
  using Completion = std::conditional_t<List, ArrSendCompletion<R>, SendCompletion<R>>;

  template <bool List, NetRequestType R>
  void transfer(const R& request, Completion<List, R> completion, std::shared_ptr<RequestAdapter> signer) {
    constexpr std::string_view name = List ? "arrSend(_:_:)" : "send(_:_:)";
    exchange(request, name, std::move(signer), [completion = std::move(completion)](JsonOutcome out) {
      if (out.error) return completion({}, std::move(out.error));
      using Response = typename R::Response;
      // A record without fields: only the envelope's verdict counts.
      using Decoded = std::conditional_t<Record<Response>, Response, SuccessResultModel>;
      if constexpr (List) {
        auto reply = parseArr<Decoded>(*out.json);
        if constexpr (Record<Response>) {
          completion(std::move(reply.list), std::move(reply.error));
        } else {
          std::optional<std::vector<Response>> list;
          if (reply.list) list.emplace(reply.list->size());
          completion(std::move(list), std::move(reply.error));
        }
      } else {
        auto reply = parse<Decoded>(*out.json);
        if constexpr (Record<Response>)
          completion(std::move(reply.record), std::move(reply.error));
        else
          completion(reply.record ? std::make_shared<Response>() : nullptr, std::move(reply.error));
      }
    });
  }

  // Never true on this platform, which reports no cellular path; the pinned
  // policy always applies.
  virtual bool isReachableOnWWAN() const { return false; }

  // host, "/" + path when the path is not empty, "?" + the encoded query when
  // there is one; the empty text when a query cannot be set on the URL.
  static std::string urlText(const NetRequest& request);

 protected:
  struct JsonOutcome {
    std::optional<Json> json;
    std::optional<ErrorModel> error;
  };
  // One request on the wire and its reply body, decoded as JSON. A test
  // sender that scripts the cloud in memory replaces this alone, so the
  // gate, the signer and the reply handling above it run as in the product.
  virtual void exchange(const NetRequest& request, std::string_view methodName,
                        std::shared_ptr<RequestAdapter> signer, std::function<void(JsonOutcome)> done);

 private:
  std::shared_ptr<HttpSession> afManager_;
};

}  // namespace norvale::cloud
