#pragma once
// The "appConfig" object of the start-up reply: service base URLs, page
// addresses, the client's public address, country lists and store pages.
// Every field is text or absent. NetAPI::setNetInfo copies the URLs it uses.

#include <optional>
#include <string>
#include <tuple>

#include "cloud/result_model.h"

namespace norvale::cloud {

struct ServerUrlsModel : ResultModel {
  std::optional<std::string> uacUrl;  // not read: the account node decides the account service
  std::optional<std::string> agreementUrl;
  std::optional<std::string> privacyUrl;
  std::optional<std::string> cloudStorAgreementUrl;
  std::optional<std::string> capUrl;
  std::optional<std::string> emcPortalUrl;
  std::optional<std::string> storePortalUrl;
  std::optional<std::string> wanIp;
  std::optional<std::string> faqUrl;  // not read: faqv2Url is
  std::optional<std::string> faqv2Url;
  std::optional<std::string> mktCountryCodes;      // two-letter codes joined by ","
  std::optional<std::string> lanDiscoVendorCodes;  // vendor codes joined by ","
  std::optional<std::string> country;              // "CN" means the China configuration
  std::optional<std::string> mallUrl;              // "<region>=<url>" items joined by ";"
  std::optional<std::string> storePortalWebUrl;

  static constexpr auto fields() {
    using M = ServerUrlsModel;
    return std::make_tuple(
        field("uacUrl", &M::uacUrl), field("agreementUrl", &M::agreementUrl),
        field("privacyUrl", &M::privacyUrl), field("cloudStorAgreementUrl", &M::cloudStorAgreementUrl),
        field("capUrl", &M::capUrl), field("emcPortalUrl", &M::emcPortalUrl),
        field("storePortalUrl", &M::storePortalUrl), field("wanIp", &M::wanIp), field("faqUrl", &M::faqUrl),
        field("faqv2Url", &M::faqv2Url), field("mktCountryCodes", &M::mktCountryCodes),
        field("lanDiscoVendorCodes", &M::lanDiscoVendorCodes), field("country", &M::country),
        field("mallUrl", &M::mallUrl), field("storePortalWebUrl", &M::storePortalWebUrl));
  }
};

}  // namespace norvale::cloud
