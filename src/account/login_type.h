#pragma once
// How an account signs in: the request core's kind, with its raw values.

#include "cloud/login_type.h"

namespace norvale::account {

using cloud::LoginType;
using cloud::loginTypeFromRaw;
using cloud::rawValue;

}  // namespace norvale::account
