#pragma once
// The session store's view of the token record: the record itself is the
// request core's (cloud/oauth_model.h); here the questions that need the
// account layer's sign-in kind and clock.

#include <cstdint>
#include <functional>
#include <optional>

#include "account/login_type.h"
#include "cloud/oauth_model.h"

namespace norvale::account {

using cloud::AllyModel;
using cloud::field;
using cloud::IdentModel;
using cloud::OauthModel;

// For `apple`: the first ally whose allyName is exactly "appleid"; none otherwise.
std::optional<AllyModel> getAlly(const OauthModel& record, LoginType type);
// The record's expiry marks from currentTimeStamp().
void setExpiresTime(OauthModel& record);

// Whole seconds since 1970 now by the request core's clock
// (ClientIdentity::now, the foundation's timeStamp read back; 0 when that
// fails), or what the installed source says.
std::int64_t currentTimeStamp();
// Installs the clock of currentTimeStamp (tests, and the application to share
// the request core's clock); null restores the system clock. Any thread.
void setCurrentTimeSource(std::function<std::int64_t()> source);

}  // namespace norvale::account
