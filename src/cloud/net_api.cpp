/*
 * Keeps the base URLs and page addresses of the cloud services behind one mutex. The constructor
 * fills every value from the built-in defaults for the config and the region switch. Later values
 * overwrite them through the setters, setNetInfo and setAccessNode. Most accessors go through the
 * private text/setText pair, which copy a string member under the lock through a pointer to
 * member. The data-centre URL is rebuilt on read when the region switch has changed, and the
 * per-user flags live in the environment's stored values rather than in this object.
 */
#include "cloud/net_api.h"

#include <utility>

#include "cloud/net_api_urls.h"
#include "cloud/start_up_model.h"
#include "foundation/app_constants.h"
#include "platform/notification_center.h"

namespace norvale::cloud {

bool isHttpsUrl(std::string_view text) {
  constexpr std::string_view scheme = "https://";
  if (text.size() <= scheme.size()) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != scheme[i]) return false;
  }
  if (text[scheme.size()] == '/') return false;
  for (unsigned char c : text)
    if (c <= 0x20 || c == 0x7F) return false;
  return true;
}

// The instance is heap-allocated and never deleted, so it outlives statics destroyed at exit. The
// language runs this initialisation once even when several first calls race.
NetAPI& NetAPI::shared() {
  static NetAPI* instance = new NetAPI(cloudEnvironment(), CloudConfig::current(),
                                       platform::NotificationCenter::defaultCenter(), resourcesDirectory());
  return *instance;
}

NetAPI::NetAPI(std::shared_ptr<CloudEnvironment> environment, CloudConfig config,
               platform::NotificationCenter& center, std::filesystem::path resourcesDir)
    : environment_(std::move(environment)),
      config_(std::move(config)),
      center_(center),
      resourcesDir_(std::move(resourcesDir)),
      b2OriginalAPI_(NetB2OriginalAPI::apiUrl(config_)),
      b2DelegateAPI_(NetB2DelegateAPI::apiUrl(config_)) {
  // The switch is read once here. sdcChina_ records which region the first sdcUrl_ was built for,
  // so sdcUrl() can tell when that URL belongs to the other region.
  const auto regionSwitch = environment_->regionSwitch();
  sdcUrl_ = NetSDCURL::apiUrl(config_, regionSwitch);
  sdcChina_ = isChinaRegion(regionSwitch);
  agreementUrl_ = NetAgreementURL::apiUrl(config_);
  privacyUrl_ = NetPrivacyURL::apiUrl(config_);
  cloudStorAgreementUrl_ = NetCloudStorAgreementURL::apiUrl(config_);
  helpGuideUrl_ = NetHelpGuideURL::apiUrl(config_, regionSwitch);
  appstoreInfoUrl_ = NetAppstoreInfoURL::apiUrl(config_);
  oldTessarinAppstoreAddressUrl_ = NetOldTessarinAppstoreAddressURL::apiUrl(config_);
  faqUrl_ = NetFAQURL::apiUrl(config_);
  uacUrl_ = NetUACURL::apiUrl(config_);
  capUrl_ = NetCapURL::apiUrl(config_);
  emcPortalUrl_ = NetEmcPortalURL::apiUrl(config_);
  storePortalUrl_ = NetStorePortalURL::apiUrl(config_);
  wanIP_ = NetWanIP::apiUrl();
  // The held start-up record's store-portal web URL seeds cloudBaseUrl_ as it stands. Without that
  // record the value stays none until setNetInfo or setCloudBaseUrl supplies one.
  if (auto held = environment_->heldStartUp(); held && held->appConfig)
    cloudBaseUrl_ = held->appConfig->storePortalWebUrl;
  uacPortalUrl_ = NetUACPortalAPI::apiUrl(config_);
  sdcPortalUrl_ = NetSDCPortalAPI::apiUrl(config_);
}

// Copies the named member while holding the lock, so a caller never sees a string that setText has
// only half written.
std::string NetAPI::text(const std::string NetAPI::*member) const {
  std::lock_guard lock(mutex_);
  return this->*member;
}

void NetAPI::setText(std::string NetAPI::*member, std::string value) {
  std::lock_guard lock(mutex_);
  this->*member = std::move(value);
}

bool NetAPI::haveLoadAppStartUpRequestSuccess() const {
  std::lock_guard lock(mutex_);
  return haveLoadAppStartUpRequestSuccess_;
}
void NetAPI::setHaveLoadAppStartUpRequestSuccess(bool value) {
  std::lock_guard lock(mutex_);
  haveLoadAppStartUpRequestSuccess_ = value;
}
bool NetAPI::haveFirstRefreshedToken() const {
  std::lock_guard lock(mutex_);
  return haveFirstRefreshedToken_;
}
void NetAPI::setHaveFirstRefreshedToken(bool value) {
  std::lock_guard lock(mutex_);
  haveFirstRefreshedToken_ = value;
}

// This is const but refreshes the mutable cache. If the table was created outside China and the
// switch later says China, the next read rebuilds sdcUrl_ from the config and sets sdcChina_ to
// true. While the region is unchanged, the cached or set URL is returned as it is.
std::string NetAPI::sdcUrl() const {
  // Ask the switch outside the lock: the environment may be slow (a file).
  const auto regionSwitch = environment_->regionSwitch();
  const bool china = isChinaRegion(regionSwitch);
  std::lock_guard lock(mutex_);
  if (china != sdcChina_) {
    sdcUrl_ = NetSDCURL::apiUrl(config_, regionSwitch);
    sdcChina_ = china;
  }
  return sdcUrl_;
}
void NetAPI::setSdcUrl(std::string url) {
  // Storing the current region together with the URL keeps the next sdcUrl() from replacing that
  // URL until the region changes.
  const bool china = isChinaRegion(environment_->regionSwitch());
  std::lock_guard lock(mutex_);
  sdcUrl_ = std::move(url);
  sdcChina_ = china;
}

std::optional<std::string> NetAPI::regionSwitch() const { return environment_->regionSwitch(); }

std::string NetAPI::agreementUrl() const { return text(&NetAPI::agreementUrl_); }
void NetAPI::setAgreementUrl(std::string url) { setText(&NetAPI::agreementUrl_, std::move(url)); }
std::string NetAPI::privacyUrl() const { return text(&NetAPI::privacyUrl_); }
void NetAPI::setPrivacyUrl(std::string url) { setText(&NetAPI::privacyUrl_, std::move(url)); }
std::string NetAPI::cloudStorAgreementUrl() const { return text(&NetAPI::cloudStorAgreementUrl_); }
void NetAPI::setCloudStorAgreementUrl(std::string url) {
  setText(&NetAPI::cloudStorAgreementUrl_, std::move(url));
}
std::string NetAPI::helpGuideUrl() const { return text(&NetAPI::helpGuideUrl_); }
void NetAPI::setHelpGuideUrl(std::string url) { setText(&NetAPI::helpGuideUrl_, std::move(url)); }
std::string NetAPI::appstoreInfoUrl() const { return text(&NetAPI::appstoreInfoUrl_); }
void NetAPI::setAppstoreInfoUrl(std::string url) { setText(&NetAPI::appstoreInfoUrl_, std::move(url)); }
std::string NetAPI::oldTessarinAppstoreAddressUrl() const {
  return text(&NetAPI::oldTessarinAppstoreAddressUrl_);
}
void NetAPI::setOldTessarinAppstoreAddressUrl(std::string url) {
  setText(&NetAPI::oldTessarinAppstoreAddressUrl_, std::move(url));
}
std::string NetAPI::faqUrl() const { return text(&NetAPI::faqUrl_); }
void NetAPI::setFaqUrl(std::string url) { setText(&NetAPI::faqUrl_, std::move(url)); }
std::string NetAPI::uacUrl() const { return text(&NetAPI::uacUrl_); }
void NetAPI::setUacUrl(std::string url) { setText(&NetAPI::uacUrl_, std::move(url)); }
std::string NetAPI::capUrl() const { return text(&NetAPI::capUrl_); }
void NetAPI::setCapUrl(std::string url) { setText(&NetAPI::capUrl_, std::move(url)); }
std::string NetAPI::emcPortalUrl() const { return text(&NetAPI::emcPortalUrl_); }
void NetAPI::setEmcPortalUrl(std::string url) { setText(&NetAPI::emcPortalUrl_, std::move(url)); }
std::string NetAPI::storePortalUrl() const { return text(&NetAPI::storePortalUrl_); }
void NetAPI::setStorePortalUrl(std::string url) { setText(&NetAPI::storePortalUrl_, std::move(url)); }
std::string NetAPI::wanIP() const { return text(&NetAPI::wanIP_); }
void NetAPI::setWanIP(std::string address) { setText(&NetAPI::wanIP_, std::move(address)); }
std::string NetAPI::uacPortalUrl() const { return text(&NetAPI::uacPortalUrl_); }
void NetAPI::setUacPortalUrl(std::string url) { setText(&NetAPI::uacPortalUrl_, std::move(url)); }
std::string NetAPI::sdcPortalUrl() const { return text(&NetAPI::sdcPortalUrl_); }
void NetAPI::setSdcPortalUrl(std::string url) { setText(&NetAPI::sdcPortalUrl_, std::move(url)); }

std::optional<std::string> NetAPI::sptMallUrl() const {
  std::lock_guard lock(mutex_);
  return sptMallUrl_;
}
void NetAPI::setSptMallUrl(std::optional<std::string> url) {
  std::lock_guard lock(mutex_);
  sptMallUrl_ = std::move(url);
}
std::optional<std::string> NetAPI::cloudBaseUrl() const {
  std::lock_guard lock(mutex_);
  return cloudBaseUrl_;
}
void NetAPI::setCloudBaseUrl(std::optional<std::string> url) {
  std::lock_guard lock(mutex_);
  cloudBaseUrl_ = std::move(url);
}

std::string NetAPI::host(ServiceHost service) const {
  // Each case goes through the locking accessor, so sdc also gets the region refresh; a value
  // outside the enumeration gives the empty text.
  switch (service) {
    case ServiceHost::sdc:
      return sdcUrl();
    case ServiceHost::uac:
      return uacUrl();
    case ServiceHost::cap:
      return capUrl();
    case ServiceHost::emcPortal:
      return emcPortalUrl();
    case ServiceHost::storePortal:
      return storePortalUrl();
  }
  return {};
}

void NetAPI::setHost(ServiceHost service, std::string url) {
  switch (service) {
    case ServiceHost::sdc:
      return setSdcUrl(std::move(url));
    case ServiceHost::uac:
      return setUacUrl(std::move(url));
    case ServiceHost::cap:
      return setCapUrl(std::move(url));
    case ServiceHost::emcPortal:
      return setEmcPortalUrl(std::move(url));
    case ServiceHost::storePortal:
      return setStorePortalUrl(std::move(url));
  }
}

void NetAPI::setNetInfo(const ServerUrlsModel* info) {
  // The lock is held for the whole update, so a reader sees either all old or all new values.
  // Fields are written directly because the locking setters would lock this non-recursive mutex a
  // second time.
  std::lock_guard lock(mutex_);
  // The start-up counts as applied even when the reply carried no record.
  haveLoadAppStartUpRequestSuccess_ = true;
  if (!info) return;
  // A missing or non-https value leaves the current URL as it was.
  auto takeUrl = [](const std::optional<std::string>& from, std::string& to) {
    if (from && isHttpsUrl(*from)) to = *from;
  };
  takeUrl(info->agreementUrl, agreementUrl_);
  takeUrl(info->privacyUrl, privacyUrl_);
  takeUrl(info->cloudStorAgreementUrl, cloudStorAgreementUrl_);
  takeUrl(info->capUrl, capUrl_);
  takeUrl(info->emcPortalUrl, emcPortalUrl_);
  takeUrl(info->storePortalUrl, storePortalUrl_);
  if (info->wanIp) wanIP_ = *info->wanIp;  // an address, not a URL: empty means unknown
  takeUrl(info->faqv2Url, faqUrl_);
  // The check runs before the copy, so cloudBaseUrl_ only ever receives a present https value from
  // here and is never reset to none.
  if (info->storePortalWebUrl && isHttpsUrl(*info->storePortalWebUrl))
    cloudBaseUrl_ = info->storePortalWebUrl;
}

bool NetAPI::setAccessNode(const AccessNodeModel& node) {
  // A rejected node changes nothing and returns false.
  if (!node.uacNodeUrl || !isHttpsUrl(*node.uacNodeUrl)) return false;
  setUacUrl(*node.uacNodeUrl);
  return true;
}

std::string NetAPI::webCloudUrl(std::string_view path) const {
  std::string url = cloudBaseUrl().value_or(std::string());
  url += "/#";
  url += path;
  return url;
}

bool NetAPI::flag(std::string_view prefix) const {
  // The key is the prefix, a hyphen and the current user name. With nobody signed in it is just
  // prefix + "-", so each user has a separate flag.
  return environment_->boolValue(std::string(prefix) + "-" + environment_->currentUsername().value_or(""));
}

void NetAPI::raiseFlag(std::string_view prefix) {
  // Posts the notification named by the prefix first, then stores true under the same per-user key
  // that flag() reads.
  center_.post(std::string(prefix));
  environment_->setBoolValue(std::string(prefix) + "-" + environment_->currentUsername().value_or(""), true);
}

bool NetAPI::haveNewMallUrl() const { return flag(norvale::HaveNewMallURL); }
void NetAPI::setHaveNewMallUrl(bool value) {
  if (value) raiseFlag(norvale::HaveNewMallURL);
}
bool NetAPI::haveNewCloudUrl() const { return flag(norvale::HaveNewCloudURL); }
void NetAPI::setHaveNewCloudUrl(bool value) {
  if (value) raiseFlag(norvale::HaveNewCloudURL);
}

void NetAPI::registRootSetting() {
  // Once the certificate-check key has any value, the settings file is not read again.
  if (environment_->hasValue(kCertificateCheckKey)) return;
  Json defaults = Json::object();
  // A file that can't be read, or whose content is not an object, still leads to registering an
  // empty defaults object.
  if (auto settings = readJsonFile(settingsFile(resourcesDir_)); settings && settings->is_object()) {
    if (auto specs = settings->find("PreferenceSpecifiers"); specs != settings->end() && specs->is_array()) {
      for (const auto& entry : *specs) {
        if (!entry.is_object()) continue;
        auto key = entry.find("Key");
        auto value = entry.find("DefaultValue");
        // Entries that are not objects, or that lack a string Key, are skipped. If a Key repeats,
        // the last default seen wins.
        if (key == entry.end() || !key->is_string()) continue;
        // A key without a default has nothing to register.
        if (value == entry.end() || value->is_null()) continue;
        defaults[key->get<std::string>()] = *value;
      }
    }
  }
  environment_->registerDefaults(defaults);
}

}  // namespace norvale::cloud
