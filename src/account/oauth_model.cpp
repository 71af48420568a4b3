/*
 * Supplies the account layer's clock, which a mutex-guarded function can replace. The Apple-ally
 * lookup and the expiry stamping are built on that clock.
 */
#include "account/oauth_model.h"

#include <mutex>

#include "cloud/client_identity.h"
#include "foundation/date_helpers.h"
#include "foundation/string_helpers.h"

namespace norvale::account {
namespace {

std::mutex timeSourceMutex;
std::function<std::int64_t()>& timeSource() {
  static auto* source = new std::function<std::int64_t()>();
  return *source;
}

}  // namespace

std::int64_t currentTimeStamp() {
  std::function<std::int64_t()> source;
  {
    std::lock_guard lock(timeSourceMutex);
    source = timeSource();
  }
  // The source is copied under the lock and called outside it, so it may itself call
  // setCurrentTimeSource. An empty function means the request core's clock is used.
  if (source) return source();
  return toInt(timeStamp(cloud::ClientIdentity::current()->now())).value_or(0);
}

void setCurrentTimeSource(std::function<std::int64_t()> source) {
  std::lock_guard lock(timeSourceMutex);
  timeSource() = std::move(source);
}

std::optional<AllyModel> getAlly(const OauthModel& record, LoginType type) {
  if (type != LoginType::apple || !record.ident || !record.ident->allies) return std::nullopt;
  for (const auto& ally : *record.ident->allies)
    if (ally.allyName == "appleid") return ally;
  return std::nullopt;
}

void setExpiresTime(OauthModel& record) { record.setExpiresTime(currentTimeStamp()); }

}  // namespace norvale::account
