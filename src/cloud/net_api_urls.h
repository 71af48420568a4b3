#pragma once
// The built-in address of each cloud endpoint, one small type per endpoint.
// Every apiUrl() is computed anew on each call from the cloud configuration
// (CloudConfig::current()) and, for NetSDCURL and NetHelpGuideURL, the
// region switch of the installed CloudEnvironment. The overloads taking a
// configuration (and the switch) compute the same without global state.
// Never fail; safe from any thread.

#include <concepts>
#include <optional>
#include <string>
#include <string_view>

#include "cloud/cloud_config.h"
#include "foundation/app_constants.h"

namespace norvale::cloud {

template <class T>
concept NetAPIProtocol = requires {
  { T::apiUrl() } -> std::convertible_to<std::string>;
};

// Data centre: the China-region host when the switch is "yes", else the global one; path "/api".
struct NetSDCURL {
  static std::string apiUrl();
  static std::string apiUrl(const CloudConfig& config, const std::optional<std::string>& regionSwitch);
};
struct NetAgreementURL {
  static std::string apiUrl();
  static std::string apiUrl(const CloudConfig& config);
};
struct NetPrivacyURL {
  static std::string apiUrl();
  static std::string apiUrl(const CloudConfig& config);
};
struct NetCloudStorAgreementURL {
  static std::string apiUrl();
  static std::string apiUrl(const CloudConfig& config);
};
// The mail-account guide of the vendor ("zqc", or "zqy" for a China-region sign-in).
struct NetHelpGuideURL {
  static constexpr std::string_view FromSign = "?from=a_sign";
  static constexpr std::string_view FromComplete = "?from=a_complete";
  static std::string apiUrl();
  static std::string apiUrl(const CloudConfig& config, const std::optional<std::string>& regionSwitch);
};
struct NetAppstoreInfoURL {
  static std::string apiUrl();
  static std::string apiUrl(const CloudConfig& config);
};
struct NetOldTessarinAppstoreAddressURL {
  static std::string apiUrl();
  static std::string apiUrl(const CloudConfig& config);
};
struct NetFAQURL {
  static std::string apiUrl();
  static std::string apiUrl(const CloudConfig& config);
};
struct NetUACURL {
  static std::string apiUrl();
  static std::string apiUrl(const CloudConfig& config);
};
// The capability service lives on the global data centre.
struct NetCapURL {
  static std::string apiUrl();
  static std::string apiUrl(const CloudConfig& config);
};
struct NetEmcPortalURL {
  static std::string apiUrl();
  static std::string apiUrl(const CloudConfig& config);
};
struct NetStorePortalURL {
  static std::string apiUrl();
  static std::string apiUrl(const CloudConfig& config);
};
// The client's public address before the cloud has told it: empty.
struct NetWanIP {
  static std::string apiUrl();
};
// Bare domains, no scheme or path.
struct NetB2OriginalAPI {
  static std::string apiUrl();
  static std::string apiUrl(const CloudConfig& config);
};
struct NetB2DelegateAPI {
  static std::string apiUrl();
  static std::string apiUrl(const CloudConfig& config);
};
struct NetUACPortalAPI {
  static std::string apiUrl();
  static std::string apiUrl(const CloudConfig& config);
};
struct NetSDCPortalAPI {
  static std::string apiUrl();
  static std::string apiUrl(const CloudConfig& config);
};

}  // namespace norvale::cloud
