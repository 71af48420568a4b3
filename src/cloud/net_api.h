#pragma once
// NetAPI: the process-wide table of the cloud services' base URLs and web-page
// addresses. Every value starts from its built-in default (net_api_urls.h);
// the start-up reply replaces some through setNetInfo, the account's node
// replaces the account service's URL, and the request descriptions of the
// data-centre, account, capability, message-centre portal and store-portal
// services read and write their host here (net_request.h).
//
// Threads: shared() is created once, safely from any thread. Every member may
// be called from any thread; a lock keeps each value whole. Setters only
// store (no notification, no persistence), except the per-user flags.
//
// Server texts are checked before they replace a base URL: a value that is
// empty or not an https URL would break that service for the rest of the run,
// so setNetInfo and setAccessNode ignore it and keep the previous address.
// The data-centre URL and the application name follow the region switch: when
// the switch changes after creation (a first China-region sign-in), the next
// read gives the new region's values, so the two never disagree.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "cloud/access_node_model.h"
#include "cloud/cloud_config.h"
#include "cloud/cloud_environment.h"
#include "cloud/server_urls_model.h"

namespace norvale::platform {
class NotificationCenter;
}

namespace norvale::cloud {

// The services whose request descriptions keep their host in NetAPI.
enum class ServiceHost { sdc, uac, cap, emcPortal, storePortal };

// Whether `text` is an https URL with a host: "https://" (any letter case)
// followed by at least one character that is not "/", and no white space or
// control characters anywhere.
bool isHttpsUrl(std::string_view text);

class NetAPI {
 public:
  // The one instance, created on first use with the installed environment
  // (cloud_environment.h), CloudConfig::current() and the default
  // notification centre; lives until the process ends.
  static NetAPI& shared();

  // A separate table, for tests and tools. `center` must outlive it.
  NetAPI(std::shared_ptr<CloudEnvironment> environment, CloudConfig config,
         platform::NotificationCenter& center, std::filesystem::path resourcesDir);
  NetAPI(const NetAPI&) = delete;
  NetAPI& operator=(const NetAPI&) = delete;

  bool haveLoadAppStartUpRequestSuccess() const;
  void setHaveLoadAppStartUpRequestSuccess(bool value);
  bool haveFirstRefreshedToken() const;
  void setHaveFirstRefreshedToken(bool value);

  std::string sdcUrl() const;
  void setSdcUrl(std::string url);
  // The region switch of the environment this holder was created with, the
  // one the data centre follows.
  std::optional<std::string> regionSwitch() const;
  std::string agreementUrl() const;
  void setAgreementUrl(std::string url);
  std::string privacyUrl() const;
  void setPrivacyUrl(std::string url);
  std::string cloudStorAgreementUrl() const;
  void setCloudStorAgreementUrl(std::string url);
  std::string helpGuideUrl() const;
  void setHelpGuideUrl(std::string url);
  std::string appstoreInfoUrl() const;
  void setAppstoreInfoUrl(std::string url);
  std::string oldTessarinAppstoreAddressUrl() const;
  void setOldTessarinAppstoreAddressUrl(std::string url);
  std::string faqUrl() const;
  void setFaqUrl(std::string url);
  std::string uacUrl() const;
  void setUacUrl(std::string url);
  std::string capUrl() const;
  void setCapUrl(std::string url);
  std::string emcPortalUrl() const;
  void setEmcPortalUrl(std::string url);
  std::string storePortalUrl() const;
  void setStorePortalUrl(std::string url);
  std::string wanIP() const;
  void setWanIP(std::string address);
  std::optional<std::string> sptMallUrl() const;
  void setSptMallUrl(std::optional<std::string> url);
  std::optional<std::string> cloudBaseUrl() const;
  void setCloudBaseUrl(std::optional<std::string> url);
  std::string uacPortalUrl() const;
  void setUacPortalUrl(std::string url);
  std::string sdcPortalUrl() const;
  void setSdcPortalUrl(std::string url);
  const std::string& b2OriginalAPI() const { return b2OriginalAPI_; }
  const std::string& b2DelegateAPI() const { return b2DelegateAPI_; }

  // The base URL of a service whose descriptions compute their host, and its write-back.
  std::string host(ServiceHost service) const;
  void setHost(ServiceHost service, std::string url);

  // Applies the "appConfig" record of a start-up reply (none for a reply
  // without one): marks the start-up as applied, then copies each present
  // field (wanIp also when empty; URLs only when isHttpsUrl holds).
  void setNetInfo(const ServerUrlsModel* info);

  // Makes the node's uacNodeUrl the account service's base URL when it is an
  // https URL; returns whether it did. Callers cache the node only then.
  bool setAccessNode(const AccessNodeModel& node);

  // cloudBaseUrl (empty when none) + "/#" + path.
  std::string webCloudUrl(std::string_view path) const;
  std::string ipcCloudTrailUrl() const { return webCloudUrl("/info/IPC"); }
  std::string cloudPlanDetailExplainUrl() const { return webCloudUrl("/info/planDetails"); }
  std::string ipcCloudExpireUrl() const { return webCloudUrl("/info/expired"); }
  std::string ipcCloudPlanUrl() const { return webCloudUrl("/buy/planList"); }
  std::string ipcCloudTrailLittleUrl() const { return webCloudUrl("/info/IPC_little"); }
  std::string ipcCloudExpireLittleUrl() const { return webCloudUrl("/info/expired_little"); }
  std::string ipcCloudIntroductionUrl() const { return webCloudUrl("/info/introduction"); }
  std::string ipcCloudActivityUrl() const { return webCloudUrl("/activity/IPC"); }
  std::string ipcCloudActivityTitleUrl() const { return webCloudUrl("/activity/IPC_little"); }

  // Per-user flags in the user defaults under "HaveNewMallURL-" / "HaveNewCloudURL-"
  // + user name. Writing false does nothing; writing true posts the
  // notification of the same name (no object), stores true and flushes.
  bool haveNewMallUrl() const;
  void setHaveNewMallUrl(bool value);
  bool haveNewCloudUrl() const;
  void setHaveNewCloudUrl(bool value);

  // Registers the defaults of the settings file's "PreferenceSpecifiers"
  // ("Key" -> "DefaultValue") unless the certificate-check switch has a value.
  void registRootSetting();
  // Always none.
  std::optional<std::string> initRootSetting() const { return std::nullopt; }

  const CloudConfig& config() const { return config_; }

 private:
  std::string text(const std::string NetAPI::*member) const;
  void setText(std::string NetAPI::*member, std::string value);
  bool flag(std::string_view prefix) const;
  void raiseFlag(std::string_view prefix);

  std::shared_ptr<CloudEnvironment> environment_;
  const CloudConfig config_;
  platform::NotificationCenter& center_;
  const std::filesystem::path resourcesDir_;

  mutable std::mutex mutex_;
  bool haveLoadAppStartUpRequestSuccess_ = false;
  bool haveFirstRefreshedToken_ = false;
  mutable std::string sdcUrl_;
  mutable bool sdcChina_ = false;  // the region sdcUrl_ belongs to
  std::string agreementUrl_;
  std::string privacyUrl_;
  std::string cloudStorAgreementUrl_;
  std::string helpGuideUrl_;
  std::string appstoreInfoUrl_;
  std::string oldTessarinAppstoreAddressUrl_;
  std::string faqUrl_;
  std::string uacUrl_;
  std::string capUrl_;
  std::string emcPortalUrl_;
  std::string storePortalUrl_;
  std::string wanIP_;
  std::optional<std::string> sptMallUrl_;
  std::optional<std::string> cloudBaseUrl_;
  std::string uacPortalUrl_;
  std::string sdcPortalUrl_;
  const std::string b2OriginalAPI_;
  const std::string b2DelegateAPI_;
};

}  // namespace norvale::cloud
