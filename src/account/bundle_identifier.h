#pragma once
// The application's identifier, the keychain service of the session password
// and of remembered e-mail passwords.
#include <string_view>

namespace norvale::account {

inline constexpr std::string_view kBundleIdentifier = "org.norvale.client";

}  // namespace norvale::account
