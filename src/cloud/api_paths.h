#pragma once
// Paths of the account and start-up operations that the gate and the sender
// compare request paths against (relative to the service's base URL).
#include <string_view>

namespace norvale::cloud {

inline constexpr std::string_view RefreshTokenApi = "v1/refresh-token";
inline constexpr std::string_view ChallenageApi = "v3/outer-challenge";
inline constexpr std::string_view SignInApi = "v1/signin";
inline constexpr std::string_view DeviceListApi = "v3/device-list";
inline constexpr std::string_view SmsSignUpApi = "v2/sms-signup";
inline constexpr std::string_view SignUpApi = "v2/signup";
inline constexpr std::string_view AppStartupApi = "v1/app-startup";
inline constexpr std::string_view TimezonesApi = "v1/timezones";
inline constexpr std::string_view SignoutApi = "v3/signout";
inline constexpr std::string_view LogoutApi = "v3/logout";
inline constexpr std::string_view ResetPassword = "v2/reset-password";
inline constexpr std::string_view SmsResetPassword = "v2/sms-reset-password";
inline constexpr std::string_view AccountActiveApi = "v2/account-active";
inline constexpr std::string_view FastSignInApi = "v1/fast-signin";

// Device-gateway paths the sender's error tags look for.
inline constexpr std::string_view DevConfigApi = "v1/dev-config";
inline constexpr std::string_view FetchInfosApi = "v1/fetch-infos";

// The account-node query of the account-service portal.
inline constexpr std::string_view AccountNodeQueryApi = "v1/account-node-query";

}  // namespace norvale::cloud
