/*
 * Decides, for each outgoing request, whether it may go now or must wait for the gate's own
 * start-up fetch or token refresh, and queues the callbacks of those that wait. shouldRetry picks
 * one of four outcomes under the lock. At most one fetch and one refresh run at a time: the first
 * waiter starts the call and later waiters only queue. The reply handlers clear the running flags
 * and then release the queues with the call's result. A session-ending error instead drops both
 * queues through endSession. The weak pointers to alive_ keep replies that arrive after
 * destruction from touching the gate.
 */
#include "cloud/zqc_request_retrier.h"

#include <array>

#include "cloud/base_net_manager.h"
#include "cloud/client_identity.h"
#include "cloud/cloud_operations.h"
#include "cloud/cloud_session.h"
#include "cloud/net_adapter.h"
#include "cloud/oauth_model.h"
#include "cloud/start_up_model.h"
#include "foundation/app_utils.h"
#include "foundation/app_variable.h"
#include "foundation/camera_utils.h"
#include "foundation/string_helpers.h"

namespace norvale::cloud {

namespace {

// Either code in a reply means the cloud has ended the session, so waiters are dropped rather than
// released; an absent error never counts.
bool endsSession(const std::optional<ErrorModel>& e) {
  return e && (e->eCode == LogoutCode || e->eCode == BeingKicked);
}

// Current time in whole seconds from the client identity's clock; empty when the timestamp does
// not convert, which callers read as not expired or as a failed refresh.
std::optional<std::int64_t> nowSeconds() { return toInt(timeStamp(ClientIdentity::current()->now())); }

}  // namespace

ZQCRequestRetrier::ZQCRequestRetrier(HttpSessionConfig config, NetAPI& api, std::function<void()> logout)
    : client_(std::move(config)), api_(api), logout_(std::move(logout)) {}

ZQCRequestRetrier::~ZQCRequestRetrier() = default;

// The exempt paths are the refresh itself and the sign-in family; gating them on an expired token
// would make the refresh wait on itself or block signing in.
bool ZQCRequestRetrier::notRefreshToken(std::string_view path) {
  static constexpr std::array<std::string_view, 6> kExempt = {
      RefreshTokenApi, ChallenageApi, SignUpApi, SignInApi, AccountActiveApi, FastSignInApi};
  for (auto exempt : kExempt)
    if (path == exempt) return true;
  return false;
}

// Expired only when both an expiry mark and the current time exist and the mark is strictly
// earlier; a missing session, mark or clock reads as not expired, so the request passes.
bool ZQCRequestRetrier::isTokenExpired() const {
  auto oauth = currentCloudSession()->userOauth();
  if (!oauth || !oauth->accessExpiresTmp) return false;
  const auto now = nowSeconds();
  if (!now) return false;
  return *oauth->accessExpiresTmp < *now;
}

bool ZQCRequestRetrier::isRefreshingToken() const {
  std::lock_guard guard(lock_);
  return isRefreshingToken_;
}

bool ZQCRequestRetrier::isFetchingAppStartup() const {
  std::lock_guard guard(lock_);
  return isFetchingAppStartup_;
}

void ZQCRequestRetrier::shouldRetry(const NetRequest& request, RetryCompletion completion,
                                    DropCompletion dropped) {
  // The outcome is chosen under the lock but acted on after it is released, so completions and new
  // calls never run while the lock is held.
  enum class Next { wait, pass, fetchStartup, refresh } next = Next::wait;
  {
    std::lock_guard guard(lock_);
    // Start-up comes first: until its reply has been applied, every request waits, whatever its
    // path and token state.
    if (!api_.haveLoadAppStartUpRequestSuccess()) {
      afterStartupToRetry_.push_back({std::move(completion), std::move(dropped)});
      if (!isFetchingAppStartup_) {
        isFetchingAppStartup_ = true;
        next = Next::fetchStartup;
      }
    } else if (!notRefreshToken(request.path()) && isTokenExpired()) {
      afterRefreshTokenToRetry_.push_back({std::move(completion), std::move(dropped)});
      if (!isRefreshingToken_) {
        isRefreshingToken_ = true;
        next = Next::refresh;
      }
    } else {
      next = Next::pass;
    }
  }
  // Calls start outside the lock: their replies and callbacks may decide
  // other requests.
  std::weak_ptr<int> alive = alive_;
  // On wait, a running call will release this waiter later; on pass, the request goes at once with
  // a delay of 0.
  switch (next) {
    case Next::wait:
      break;
    case Next::pass:
      completion(true, 0);
      break;
    case Next::fetchStartup:
      // The callback checks the weak copy first, so a reply that arrives after the gate is
      // destroyed does nothing.
      refreshAppStartup([this, alive](bool ok, double) {
        if (!alive.expired()) afterStartup(ok);
      });
      break;
    case Next::refresh:
      refreshToken([this, alive](bool ok, double) {
        if (!alive.expired()) afterRefresh(ok);
      });
      break;
  }
}

void ZQCRequestRetrier::afterStartup(bool ok) {
  // When a user is signed in, the start-up waiters are not released here but by afterRefresh, with
  // the refresh's result. If a refresh is already running, only the flag is set, and that refresh
  // releases both queues when it ends.
  if (currentCloudSession()->isLogin()) {
    // The token is refreshed whatever its mark; the start-up waiters go with
    // the refresh's result, also when a refresh was already running.
    bool start = false;
    {
      std::lock_guard guard(lock_);
      startupWaitsForRefresh_ = true;
      if (!isRefreshingToken_) {
        isRefreshingToken_ = true;
        start = true;
      }
    }
    if (start) {
      std::weak_ptr<int> alive = alive_;
      refreshToken([this, alive](bool refreshed, double) {
        if (!alive.expired()) afterRefresh(refreshed);
      });
    }
    return;
  }
  // When no user is signed in there is no token to refresh, so the start-up waiters get the
  // fetch's own result.
  Queue waiting;
  {
    std::lock_guard guard(lock_);
    // The queue is swapped out under the lock and released outside it, so a completion that calls
    // shouldRetry again lands in a fresh queue.
    waiting.swap(afterStartupToRetry_);
  }
  release(std::move(waiting), ok);
}

void ZQCRequestRetrier::afterRefresh(bool ok) {
  Queue startup, refresh;
  {
    std::lock_guard guard(lock_);
    // The start-up queue is taken only when afterStartup handed it to this refresh; otherwise its
    // waiters stay for their own fetch.
    if (startupWaitsForRefresh_) {
      startup.swap(afterStartupToRetry_);
      startupWaitsForRefresh_ = false;
    }
    refresh.swap(afterRefreshTokenToRetry_);
  }
  // Start-up waiters are released before the refresh waiters, and each waiter gets the same ok.
  release(std::move(startup), ok);
  release(std::move(refresh), ok);
}

void ZQCRequestRetrier::release(Queue queue, bool ok) {
  for (auto& w : queue) w.completion(ok, 0);
}

// Unlike endSession, this does not call logout_. A waiter without a dropped callback gets no call
// at all.
void ZQCRequestRetrier::clearRequestQueue(const ErrorModel& reason) {
  Queue startup, refresh;
  {
    std::lock_guard guard(lock_);
    startup.swap(afterStartupToRetry_);
    refresh.swap(afterRefreshTokenToRetry_);
    startupWaitsForRefresh_ = false;
  }
  for (auto* q : {&startup, &refresh})
    for (auto& w : *q)
      if (w.dropped) w.dropped(reason);
}

void ZQCRequestRetrier::endSession(const ErrorModel& reason) {
  Queue startup, refresh;
  {
    std::lock_guard guard(lock_);
    startup.swap(afterStartupToRetry_);
    refresh.swap(afterRefreshTokenToRetry_);
    startupWaitsForRefresh_ = false;
  }
  // logout_ runs before any waiter hears of the drop, so each dropped callback sees the session
  // already ended.
  if (logout_) logout_();
  for (auto* q : {&startup, &refresh})
    for (auto& w : *q)
      if (w.dropped) w.dropped(reason);
}

void ZQCRequestRetrier::refreshAppStartup(RetryCompletion completion) {
  {
    std::lock_guard guard(lock_);
    // The flag is set here as well, so a direct call that does not go through shouldRetry also
    // marks the fetch as running.
    isFetchingAppStartup_ = true;
  }
  OrderedJson data = OrderedJson::object();
  data["appVendorCode"] = AppUtils::appVendorCode();
  // The request goes to the start-up portal URL with the vendor code in its basic parameters. It
  // is signed by a NetAdapter built from the same request and sent on the gate's own client, so it
  // never passes the gate.
  DynamicUrlNetRequest<StartUpModel> request(api_.sdcPortalUrl(), std::string(AppStartupApi),
                                             BaseNetManager().basicParams(std::move(data)));
  std::weak_ptr<int> alive = alive_;
  auto signer = std::make_shared<NetAdapter>(request);
  client_.send(
      request,
      [this, alive, completion = std::move(completion)](std::shared_ptr<StartUpModel> record,
                                                        std::optional<ErrorModel> error) {
        if (alive.expired()) return;
        {
          std::lock_guard guard(lock_);
          // The flag clears before the outcome is handled, so after a failure or a session end the
          // next shouldRetry can start a fresh fetch.
          isFetchingAppStartup_ = false;
        }
        if (endsSession(error)) return endSession(*error);
        if (error) return completion(false, 0);
        // A reply without an app configuration passes null to setNetInfo and still counts as
        // success.
        api_.setNetInfo(record && record->appConfig ? record->appConfig.get() : nullptr);
        completion(true, 0);
        AppVariable::sharedInstance().setStartUpModel(record);
      },
      std::move(signer));
}

void ZQCRequestRetrier::refreshToken(RetryCompletion completion) {
  {
    std::lock_guard guard(lock_);
    isRefreshingToken_ = true;
  }
  std::weak_ptr<int> alive = alive_;
  // The node's result is not looked at: the refresh goes to the account
  // service's base URL as it then stands.
  accessUacNode([this, alive, completion = std::move(completion)](bool, double) mutable {
    // The refresh is sent whether or not the node lookup succeeded.
    if (!alive.expired()) sendRefresh(std::move(completion));
  });
}

void ZQCRequestRetrier::sendRefresh(RetryCompletion completion) {
  auto session = currentCloudSession();
  BaseNetManager base;
  // The refresh carries both the stored refresh token and the current access token.
  UACNetRequest<OauthModel> request(
      api_, std::string(RefreshTokenApi),
      base.basicParams(base.refreshTokenData(session->refreshToken(), session->accessToken())));
  std::weak_ptr<int> alive = alive_;
  auto signer = std::make_shared<NetAdapter>(request);
  client_.send(
      request,
      [this, alive, completion = std::move(completion)](std::shared_ptr<OauthModel> record,
                                                        std::optional<ErrorModel> error) {
        if (alive.expired()) return;
        {
          std::lock_guard guard(lock_);
          isRefreshingToken_ = false;
        }
        if (endsSession(error)) return endSession(*error);
        // A reply without new tokens and their lifetime leaves the old mark in
        // place, so it is a failed refresh, not a successful one.
        const auto now = nowSeconds();
        // A missing error alone is not enough: the reply must also have a record with a lifetime,
        // and the clock must read.
        if (error || !record || !record->accessExpiresIn || !now) return completion(false, 0);
        // The new expiry mark is set relative to this moment's seconds.
        record->setExpiresTime(*now);
        auto current = currentCloudSession();
        // The tokens are stored before the waiters are released, so the requests they retry carry
        // the new access token.
        current->setTokens(record->accessToken, record->refreshToken);
        current->saveOauth(*record);
        completion(true, 0);
      },
      std::move(signer));
}

void ZQCRequestRetrier::accessUacNode(RetryCompletion completion) {
  auto session = currentCloudSession();
  const auto identity = ClientIdentity::current();
  const LoginType kind = session->getAccountLoginType();
  const std::string accountType = loginStringType(kind);
  std::string username = session->curUsername().value_or("");
  std::string key = session->currentUacNodeAccountKey();
  // The cache key is the session's node account key, or the username when that key is empty.
  if (CameraUtils::isEmptyStr(key)) key = username;
  std::optional<OrderedJson> ext;
  switch (kind) {
    case LoginType::moblie:
      // For a mobile account, the code that getCountryCode returns for the stored login country is
      // put before the username in the query.
      username = CameraUtils::getCountryCode(session->loginCountryCode(username).value_or("")) + username;
      break;
    case LoginType::email:
      break;
    case LoginType::apple:
      username.clear();
      // An Apple account is looked up by its node account key in ext, with an empty username.
      ext = OrderedJson{{"allyName", "appleid"}, {"allyToken", session->currentUacNodeAccountKey()}};
      break;
  }
  // A cached node with a non-empty URL is tried first; the query is sent only if there is none or
  // setAccessNode rejects it.
  if (auto cached = session->getUacNode(key); cached && cached->uacNodeUrl && !cached->uacNodeUrl->empty()) {
    if (api_.setAccessNode(*cached)) return completion(true, 0);
  }
  OrderedJson data =
      accountNodeData(username, identity->localeRegionCode(), identity->localeIdentifier(), accountType, ext);
  // Sent on the gate's own client: the lookup runs for a refresh the gate is
  // making, and must not wait on the gate itself.
  DynamicUrlNetRequest<AccessNodeModel> request(api_.uacPortalUrl(), std::string(AccountNodeQueryApi),
                                                BaseNetManager().basicParams(std::move(data)));
  std::weak_ptr<int> alive = alive_;
  auto signer = std::make_shared<NetAdapter>(request);
  client_.send(
      request,
      [this, alive, key, completion = std::move(completion)](std::shared_ptr<AccessNodeModel> node,
                                                             std::optional<ErrorModel> error) {
        if (alive.expired()) return;
        // Success needs no error, a non-empty node URL and setAccessNode accepting the node; only
        // then is the node cached under key for the next lookup.
        if (!error && node && node->uacNodeUrl && !node->uacNodeUrl->empty() && api_.setAccessNode(*node)) {
          currentCloudSession()->saveUacNode(key, *node);
          return completion(true, 0);
        }
        completion(false, 0);
      },
      std::move(signer));
}

}  // namespace norvale::cloud
