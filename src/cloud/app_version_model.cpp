/*
 * Picks the first "ios" release whose osVers holds the given system major and turns it into a
 * download address or an upgrade verdict. upgradeRule compares the running version's build date
 * with the entry's release date as whole day numbers from calendar_day, then applies the priority,
 * the listed versions, the day limit and the dismissal flag in that order.
 */
#include "cloud/app_version_model.h"

#include <algorithm>

#include "cloud/bundle_info.h"
#include "cloud/calendar_day.h"
#include "cloud/cloud_environment.h"
#include "foundation/string_helpers.h"

namespace norvale::cloud {

std::optional<AppModel> AppVersionModel::getCurAppRule(std::int64_t osMajor) const {
  if (!apps) return std::nullopt;
  // The optional os equals "ios" only when it holds that text, so an entry with no os never
  // matches.
  for (const auto& app : *apps)
    if (app.os == "ios" && std::find(app.osVers.begin(), app.osVers.end(), osMajor) != app.osVers.end())
      return app;
  return std::nullopt;
}

std::optional<std::string> AppVersionModel::address() const {
  auto entry = getCurAppRule();
  return entry ? entry->url : std::nullopt;
}

ForceRule AppVersionModel::upgradeRule(const std::string& version,
                                       const CloudEnvironment& environment) const {
  const auto entry = getCurAppRule();
  if (!entry || !entry->releaseDate) return ForceRule::None;
  const auto release = calendarDayFromYyyyMMdd(*entry->releaseDate);
  const auto dot = version.rfind('.');
  // Without a dot the whole version is the last component.
  const std::string last = dot == std::string::npos ? version : version.substr(dot + 1);
  if (last.size() < 2) return ForceRule::None;
  // For "1.2.26010503" the last component "26010503" loses "03", giving "20260105"; "0.1.261212"
  // gives "202612", which is not eight digits, so build is none.
  const auto build = calendarDayFromYyyyMMdd("20" + last.substr(0, last.size() - 2));
  // A build of the same day as the release counts as up to date.
  if (!release || !build || !(*build < *release)) return ForceRule::None;
  if (entry->priority == "9") return ForceRule::Must;
  if (entry->priority != "4") return ForceRule::None;
  const auto& must = entry->mustUpgradeVersions;
  if (std::find(must.begin(), must.end(), version) != must.end()) return ForceRule::Must;
  const std::int64_t days =
      entry->mustUpgradeBeforeDays ? toInt(*entry->mustUpgradeBeforeDays).value_or(90) : 90;
  // Build 2026-01-05 against release 2026-04-10 is 95 days, above the default 90, so Must.
  if (*release - *build > days) return ForceRule::Must;
  if (entry->versionName && environment.boolValue(*entry->versionName)) return ForceRule::None;
  return ForceRule::Optional;
}

ForceRule AppVersionModel::upgradeRule() const {
  return upgradeRule(bundleShortVersionString(), *cloudEnvironment());
}

}  // namespace norvale::cloud
