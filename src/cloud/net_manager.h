#pragma once
// The shared sender of every cloud service client. Around the HTTP client it
// adds: the pre-send gate; a fresh signing adapter that travels with each
// request; and reply handling, the same for one record and for a list: 1008
// ends the session, -999 on a cloud host is sent once more to the host's
// "-acc." variant, and every error text gets a suffix " (<tag><code>)" (tag
// "4" device list, "5" device configuration, "6" device information, ""
// otherwise; the account activation keeps its text).
//
// Every call ends in exactly one completion, on the main thread: with 1008
// the session ends and the caller gets that error; a request the gate drops
// at the end of the session gets the gate call's error.
//
// Threads: main thread only. shared() is created once, safely from any thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cloud/af_net_client.h"
#include "cloud/net_adapter.h"
#include "cloud/net_api.h"
#include "cloud/zqc_request_retrier.h"

namespace norvale::cloud {

class NetManager : public AFNetClient {
 public:
  // The one sender, on defaultSessionConfig(), NetAPI::shared() and the
  // configured cloud domain; created on first use, never destroyed.
  static NetManager& shared();

  // The sender every service client sends through: the one installed, else
  // shared(). Installing is the one way to put another sender in place: the
  // start-up installs the sender it built from its configuration, tests one
  // on their simulated cloud. Null restores shared(); an installed sender
  // must stay alive until it is replaced. Any thread.
  static NetManager& current();
  static void setCurrent(NetManager* sender);

  // A sender of its own (tests, tools). `api` must outlive it.
  NetManager(HttpSessionConfig config, NetAPI& api, std::string cloudDomain);
  ~NetManager() override;

  template <NetRequestType R>
  void send(R request, SendCompletion<R> complete) {
    gatedSend<false>(std::make_shared<R>(std::move(request)), std::move(complete));
  }

  // As send, for replies whose "result" is a list; the same reply handling.
  template <NetRequestType R>
  void arrSend(R request, ArrSendCompletion<R> complete) {
    gatedSend<true>(std::make_shared<R>(std::move(request)), std::move(complete));
  }

  // For operations whose reply record is not needed.
  template <NetRequestType R>
  void send(R request, std::function<void(std::optional<ErrorModel>)> complete) {
    send<R>(std::move(request),
            SendCompletion<R>([complete = std::move(complete)](std::shared_ptr<typename R::Response>,
                                                               std::optional<ErrorModel> error) {
              complete(std::move(error));
            }));
  }

  // Ends the session locally (the installed CloudSession's doLogout) and
  // writes the entry "setupLoginViewController".
  void logout();

  ZQCRequestRetrier& requestRetrier() { return requestRetrier_; }
  // The base-URL table this sender's gate and the service hosts use.
  NetAPI& api() const { return api_; }
  const std::string& zqcNet() const { return zqcNet_; }
  const std::string& aacZqcNet() const { return aacZqcNet_; }

 private:
  // Writes the "-acc." host into the request when its host is a cloud host
  // not yet switched; returns whether it did.
  bool switchToAccHost(NetRequest& request) const;
  // Steps 1 to 3 of the reply handling for an error (1008, proxy text, tag);
  // 1008 ends the session only on a request that speaks for it.
  void handleReplyError(const NetRequest& request, std::optional<ErrorModel>& error, bool forSession);
  // Whether the request carries the session's signature and its session
  // codes count: every service request but a camera's own service, and a
  // probe (anyHost) only when its address is https on the cloud domain, so
  // no other server receives the signing headers or can end the session.
  bool speaksForSession(const NetRequest& request) const;

  // Through the gate, signed by its own adapter, then the reply handling.
  template <bool List, NetRequestType R>
  void gatedSend(std::shared_ptr<R> request, Completion<List, R> complete) {
    std::weak_ptr<int> alive = alive_;
    requestRetrier_.shouldRetry(
        *request,
        [this, alive, request, complete](bool, double) {
          if (alive.expired()) return;
          const bool forSession = speaksForSession(*request);
          Completion<List, R> onReply = [this, alive, request, complete, forSession](
                                            auto reply, std::optional<ErrorModel> error) {
            if (alive.expired()) return;
            if (forSession && error && error->eCode == kErrorCancelled && switchToAccHost(*request))
              return gatedSend<List>(request, complete);
            handleReplyError(*request, error, forSession);
            complete(std::move(reply), std::move(error));
          };
          auto signer = forSession ? std::make_shared<NetAdapter>(*request) : nullptr;
          transfer<List>(*request, std::move(onReply), std::move(signer));
        },
        [complete](ErrorModel reason) { complete({}, std::move(reason)); });
  }

  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  NetAPI& api_;
  ZQCRequestRetrier requestRetrier_;
  std::string aacZqcNet_;
  std::string zqcNet_;
};

// Every occurrence of `from` in `text` replaced by `to`.
std::string replacingOccurrences(std::string text, std::string_view from, std::string_view to);

}  // namespace norvale::cloud
