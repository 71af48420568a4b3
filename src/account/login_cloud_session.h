#pragma once
// The session store and the account client's tokens as the request core
// sees them (cloud::CloudSession): the gate reads the stored record and the
// node cache, refreshes the tokens and stores the new record through it.
// installLoginSession() (login.h) installs one.
//
// Threads: as the request core calls it (main thread); Login and the tokens
// are safe from any thread.
#include <memory>

#include "cloud/cloud_session.h"

namespace norvale::account {

std::shared_ptr<cloud::CloudSession> makeLoginCloudSession();

}  // namespace norvale::account
