#pragma once
// The application's current releases per operating system, the "appVersion"
// object of the start-up reply. The update policy (StartupManager) reads the
// entry whose os is "macos".

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "cloud/result_model.h"

namespace norvale::cloud {

// One release for one operating system.
struct AppModel : ResultModel {
  std::optional<std::string> os;  // "macos" is this client
  std::vector<std::int64_t> osVers;
  std::optional<std::string> url;  // download address
  std::optional<std::string> urlType;
  std::optional<std::string> versionName;
  std::optional<std::string> versionValue;
  std::optional<std::string> priority;  // "9" mandatory, "4" mandatory under conditions, else optional
  std::vector<std::string> mustUpgradeVersions;      // running versions that must update
  std::optional<std::string> mustUpgradeBeforeDays;  // decimal day count
  std::optional<std::string> releaseDate;            // "yyyyMMdd"

  static constexpr auto fields() {
    using M = AppModel;
    return std::make_tuple(field("os", &M::os), field("osVers", &M::osVers), field("url", &M::url),
                           field("urlType", &M::urlType), field("versionName", &M::versionName),
                           field("versionValue", &M::versionValue), field("priority", &M::priority),
                           field("mustUpgradeVersions", &M::mustUpgradeVersions),
                           field("mustUpgradeBeforeDays", &M::mustUpgradeBeforeDays),
                           field("releaseDate", &M::releaseDate));
  }
};

struct AppVersionModel : ResultModel {
  std::optional<std::string> appName;
  std::optional<std::string> appVendorCode;
  std::optional<std::vector<AppModel>> apps;

  static constexpr auto fields() {
    using M = AppVersionModel;
    return std::make_tuple(field("appName", &M::appName), field("appVendorCode", &M::appVendorCode),
                           field("apps", &M::apps));
  }
};

}  // namespace norvale::cloud
