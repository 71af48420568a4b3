#pragma once
// The application's current releases per operating system, the "appVersion"
// object of the start-up reply. The update policy (StartupManager) reads the
// entry whose os is "macos"; the mobile rule below looks at the "ios" entries
// and has no caller in this client.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "cloud/result_model.h"

namespace norvale::cloud {

class CloudEnvironment;

// Verdicts of the mobile rule.
enum class ForceRule { Must, Optional, None };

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

  // The running system's major version as this client knows it: its version
  // text is empty, so the rule's fallback.
  static constexpr std::int64_t kFallbackOsMajor = 11;

  // The first "ios" entry whose osVers holds `osMajor`; none without one.
  std::optional<AppModel> getCurAppRule(std::int64_t osMajor = kFallbackOsMajor) const;
  // The url of that entry.
  std::optional<std::string> address() const;
  // The mobile rule for the running `version` ("x.y.YYMMDDnn": the last
  // component without its last two characters is the build's date). Dates
  // are whole calendar days of the calendar year. A newer "9" release is Must;
  // a newer "4" release is Must when `version` is listed or the release is
  // more than mustUpgradeBeforeDays (90 when not a number) days newer, else
  // None when the user dismissed it (the Boolean default under its
  // versionName) and Optional otherwise; every other case is None.
  ForceRule upgradeRule(const std::string& version, const CloudEnvironment& environment) const;
  // The same for this client's version and the installed environment.
  ForceRule upgradeRule() const;
};

}  // namespace norvale::cloud
