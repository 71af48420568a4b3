#pragma once
// The start-up configuration reply ("v1/app-startup"): service URLs, the
// release list, activity banners, capability rows per device model and the
// service data centres. Filled once by the record mapping and only read
// afterwards; every field is absent until the reply gives it. Sub-records
// are shared when a record is copied.
//
// The derived operations read the record, change nothing and never fail:
// each missing link gives the fallback documented below.
//
// The keyed-archive form of StartUpModel keeps only the activity list
// ("appActivity"); the other fields come back absent.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "cloud/activity_model.h"
#include "cloud/app_version_model.h"
#include "cloud/result_model.h"
#include "cloud/server_urls_model.h"

namespace norvale::cloud {

struct ModeCapability : ResultModel {
  std::optional<std::string> diagnose;
  std::optional<std::string> networkConfig;
  bool onvif = false;
  bool ptz = false;

  static constexpr auto fields() {
    using M = ModeCapability;
    return std::make_tuple(field("diagnose", &M::diagnose), field("networkConfig", &M::networkConfig),
                           field("onvif", &M::onvif), field("ptz", &M::ptz));
  }
};

// The capabilities of one device model.
struct ModeCapabilityModel : ResultModel {
  std::optional<std::string> deviceMode;
  std::shared_ptr<const ModeCapability> capability;

  static constexpr auto fields() {
    using M = ModeCapabilityModel;
    return std::make_tuple(field("deviceMode", &M::deviceMode), field("capability", &M::capability));
  }
};

// One service data centre.
struct MultiSdcModel : ResultModel {
  std::optional<std::string> appUrl;  // the data centre's base URL for the client
  std::optional<bool> defaultOpt;
  std::optional<std::string> devUrl;
  std::optional<std::string> name;  // devices name their data centre by it
  std::optional<std::string> portalMgrUrl;
  std::optional<bool> serverOpt;
  std::optional<std::vector<std::string>> regionOpts;

  static constexpr auto fields() {
    using M = MultiSdcModel;
    return std::make_tuple(field("appUrl", &M::appUrl), field("defaultOpt", &M::defaultOpt),
                           field("devUrl", &M::devUrl), field("name", &M::name),
                           field("portalMgrUrl", &M::portalMgrUrl), field("serverOpt", &M::serverOpt),
                           field("regionOpts", &M::regionOpts));
  }
};

struct StartUpModel : ResultModel {
  std::shared_ptr<const ServerUrlsModel> appConfig;
  std::shared_ptr<const AppVersionModel> appVersion;
  std::optional<std::vector<ActivityModel>> appActivity;  // the first entry is "the first activity"
  std::optional<std::vector<ModeCapabilityModel>> modeCapabilities;
  std::optional<std::vector<MultiSdcModel>> multiSdc;

  static constexpr auto fields() {
    using M = StartUpModel;
    return std::make_tuple(field("appConfig", &M::appConfig), field("appVersion", &M::appVersion),
                           field("appActivity", &M::appActivity),
                           field("modeCapabilities", &M::modeCapabilities), field("multiSdc", &M::multiSdc));
  }

  // The first data centre whose serverOpt is true, else the first whose
  // defaultOpt is true, else none.
  const MultiSdcModel* curMultiSdc() const;

  // The base URL of the data centre named `name`: the appUrl of the first
  // entry of that name (a device without a name takes the first entry without
  // one), when it is an https URL; none otherwise, so that the caller falls
  // back to its default data centre.
  std::optional<std::string> dataCentreUrl(const std::optional<std::string>& name) const;

  // The onvif flag of the first capability row whose deviceMode equals
  // `deviceMode` (two absent values are equal); false without such a row or
  // without its capability.
  bool supportOnvif(const std::optional<std::string>& deviceMode) const;

  // appConfig.country is exactly "CN".
  bool isChina() const;

  // Values of the first activity; none (duration: 3) without one.
  std::optional<std::string> navTitle() const;
  std::optional<std::string> clickedUrl() const;
  std::optional<std::string> startTimeStamp() const;
  std::optional<std::string> endTimeStamp() const;
  std::int64_t duration() const;
  std::optional<std::string> imageUrl() const;  // always the large image

  // The store page for `accountRegion` from appConfig.mallUrl
  // ("<region>=<url>" items joined by ";"): the first item whose key is the
  // region, else the last "O1" item, else none; none when the region is
  // none, "null" or empty.
  std::optional<std::string> getMallUrl(const std::optional<std::string>& accountRegion) const;
  // The same for the signed-in account's region (the installed CloudEnvironment).
  std::optional<std::string> getMallUrl() const;

  static constexpr std::string_view archiveClassName = "StartUpModel";
  void encodeWithCoder(platform::KeyedArchiver& coder) const;
  static StartUpModel initWithCoder(const platform::KeyedUnarchiver& coder);

 private:
  const ActivityModel* firstActivity() const;
};

}  // namespace norvale::cloud
