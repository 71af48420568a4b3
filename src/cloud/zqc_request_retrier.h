#pragma once
// The pre-send gate of the shared sender. A request passes at once, or waits
// for one of the gate's own calls:
// - until the start-up configuration of the run has been applied (the gate
//   fetches it once for all waiting requests and, when a user is signed in,
//   refreshes the access token right after);
// - until the access token has been refreshed, when the stored access mark
//   has passed and the path is not one of the six exempt account paths.
// The gate's start-up call, token refresh and account-node query go out on
// its own client, signed, without passing the gate, so nothing re-enters it.
//
// Every waiting request ends: it is released with the result of the call it
// waited for (true when that call succeeded), or, when the cloud ends the
// session (1008 or 1011 in reply to a gate call), dropped: its `dropped`
// callback gets that error and the session is ended through `logout`.
//
// Threads: main thread only. The lock guards the flags and queues; no
// callback runs while it is held, so a callback may call shouldRetry again.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "cloud/af_net_client.h"
#include "cloud/net_api.h"
#include "cloud/net_request.h"
#include "cloud/result_model.h"

namespace norvale::cloud {

// (passed or the awaited call succeeded, delay in seconds: always 0)
using RetryCompletion = std::function<void(bool, double)>;
// The request will never go: the session ended while it waited.
using DropCompletion = std::function<void(ErrorModel)>;

class NetRetrier {
 public:
  virtual ~NetRetrier() = default;
  virtual void shouldRetry(const NetRequest& request, RetryCompletion completion, DropCompletion dropped) = 0;
};

class ZQCRequestRetrier final : public NetRetrier {
 public:
  // `logout` ends the session locally (the sender's logout()); `api` is the
  // base-URL table the gate reads and writes.
  ZQCRequestRetrier(HttpSessionConfig config, NetAPI& api, std::function<void()> logout);
  ~ZQCRequestRetrier() override;

  void shouldRetry(const NetRequest& request, RetryCompletion completion, DropCompletion dropped) override;

  bool isTokenExpired() const;
  static bool notRefreshToken(std::string_view path);

  bool isRefreshingToken() const;
  bool isFetchingAppStartup() const;
  AFNetClient& zqcNetClient() { return client_; }

  // The gate's own calls; each ends in exactly one call of `completion`
  // unless the session ends (then the queues are dropped as described above).
  void refreshAppStartup(RetryCompletion completion);
  void refreshToken(RetryCompletion completion);
  void accessUacNode(RetryCompletion completion);
  // Drops both queues; their `dropped` callbacks get `reason`.
  void clearRequestQueue(const ErrorModel& reason);

 private:
  struct Waiting {
    RetryCompletion completion;
    DropCompletion dropped;
  };
  using Queue = std::deque<Waiting>;

  void afterStartup(bool ok);
  void afterRefresh(bool ok);
  void sendRefresh(RetryCompletion completion);
  void endSession(const ErrorModel& reason);
  static void release(Queue queue, bool ok);

  AFNetClient client_;
  NetAPI& api_;
  std::function<void()> logout_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);

  mutable std::mutex lock_;
  bool isRefreshingToken_ = false;
  bool isFetchingAppStartup_ = false;
  // Start-up waiters that are to go when the running refresh ends.
  bool startupWaitsForRefresh_ = false;
  Queue afterStartupToRetry_;
  Queue afterRefreshTokenToRetry_;
};

}  // namespace norvale::cloud
