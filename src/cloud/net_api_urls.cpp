/*
 * Builds each cloud endpoint address by joining a host origin from a CloudConfig with a fixed path
 * or query. Each type's no-argument apiUrl reads the current configuration on every call, and for
 * NetSDCURL and NetHelpGuideURL also the installed environment's region switch. It then forwards
 * to the overload that takes these explicitly, so that overload holds the whole rule. NetWanIP
 * yields an empty string, and the B2 types return configured domains unchanged.
 */
#include "cloud/net_api_urls.h"

#include "cloud/cloud_environment.h"

namespace norvale::cloud {
namespace {

// The switch is read anew on each call, so a change of region is seen by the next apiUrl without
// caching.
std::optional<std::string> currentSwitch() { return cloudEnvironment()->regionSwitch(); }
const CloudConfig& cfg() { return CloudConfig::current(); }

}  // namespace

std::string NetSDCURL::apiUrl() { return apiUrl(cfg(), currentSwitch()); }
std::string NetSDCURL::apiUrl(const CloudConfig& c, const std::optional<std::string>& regionSwitch) {
  return c.origin(isChinaRegion(regionSwitch) ? CloudHost::sdcChina : CloudHost::sdcGlobal) + "/api";
}

std::string NetAgreementURL::apiUrl() { return apiUrl(cfg()); }
std::string NetAgreementURL::apiUrl(const CloudConfig& c) {
  return c.origin(CloudHost::docs) + "/docs/zqc/en/agreement.html";
}

std::string NetPrivacyURL::apiUrl() { return apiUrl(cfg()); }
std::string NetPrivacyURL::apiUrl(const CloudConfig& c) {
  return c.origin(CloudHost::docs) + "/docs/zqc/en/privacy.html";
}

std::string NetCloudStorAgreementURL::apiUrl() { return apiUrl(cfg()); }
std::string NetCloudStorAgreementURL::apiUrl(const CloudConfig& c) {
  return c.origin(CloudHost::docs) + "/docs/zqc/en/cloudstor-agreement.html";
}

std::string NetHelpGuideURL::apiUrl() { return apiUrl(cfg(), currentSwitch()); }
std::string NetHelpGuideURL::apiUrl(const CloudConfig& c, const std::optional<std::string>& regionSwitch) {
  // With a China-region switch the result is origin + "/mail-account-guide/zqy/"; otherwise it is
  // origin + "/mail-account-guide/zqc/". It always ends in "/".
  return c.origin(CloudHost::docs) + "/mail-account-guide/" + (isChinaRegion(regionSwitch) ? "zqy" : "zqc") +
         "/";
}

std::string NetAppstoreInfoURL::apiUrl() { return apiUrl(cfg()); }
std::string NetAppstoreInfoURL::apiUrl(const CloudConfig& c) {
  // The store id is appended as it stands, without encoding; an empty id yields a URL ending in
  // "?id=".
  return c.origin(CloudHost::appStore) + "/CN/lookup?id=" + c.mobileAppStoreId;
}

std::string NetOldTessarinAppstoreAddressURL::apiUrl() { return apiUrl(cfg()); }
std::string NetOldTessarinAppstoreAddressURL::apiUrl(const CloudConfig& c) {
  return c.origin(CloudHost::appStore) + "/cn/app/tessarin/id" + c.oldAppStoreId + "?mt=8";
}

std::string NetFAQURL::apiUrl() { return apiUrl(cfg()); }
std::string NetFAQURL::apiUrl(const CloudConfig& c) { return c.origin(CloudHost::faq) + "/"; }

std::string NetUACURL::apiUrl() { return apiUrl(cfg()); }
std::string NetUACURL::apiUrl(const CloudConfig& c) { return c.origin(CloudHost::uac) + "/api"; }

std::string NetCapURL::apiUrl() { return apiUrl(cfg()); }
// Always the global data-centre host, whatever the region switch, unlike NetSDCURL.
std::string NetCapURL::apiUrl(const CloudConfig& c) { return c.origin(CloudHost::sdcGlobal) + "/api"; }

std::string NetEmcPortalURL::apiUrl() { return apiUrl(cfg()); }
std::string NetEmcPortalURL::apiUrl(const CloudConfig& c) { return c.origin(CloudHost::emcPortal) + "/api"; }

std::string NetStorePortalURL::apiUrl() { return apiUrl(cfg()); }
std::string NetStorePortalURL::apiUrl(const CloudConfig& c) {
  return c.origin(CloudHost::storePortal) + "/api";
}

// Reads no configuration; callers always get an empty string.
std::string NetWanIP::apiUrl() { return {}; }

std::string NetB2OriginalAPI::apiUrl() { return apiUrl(cfg()); }
// Returned as configured, with no origin or path added.
std::string NetB2OriginalAPI::apiUrl(const CloudConfig& c) { return c.b2OriginalDomain; }

std::string NetB2DelegateAPI::apiUrl() { return apiUrl(cfg()); }
std::string NetB2DelegateAPI::apiUrl(const CloudConfig& c) { return c.b2DelegateDomain; }

std::string NetUACPortalAPI::apiUrl() { return apiUrl(cfg()); }
std::string NetUACPortalAPI::apiUrl(const CloudConfig& c) { return c.origin(CloudHost::uacPortal) + "/api"; }

std::string NetSDCPortalAPI::apiUrl() { return apiUrl(cfg()); }
std::string NetSDCPortalAPI::apiUrl(const CloudConfig& c) { return c.origin(CloudHost::sdcPortal) + "/api"; }

}  // namespace norvale::cloud
