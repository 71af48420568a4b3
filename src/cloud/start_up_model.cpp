/*
 * Derives answers from the start-up record: the chosen data centre and its URL, device capability
 * flags, the China flag, the first banner's values and the store page for a region. Each one walks
 * the optional lists and returns its fallback when a link is absent, and the archive form writes
 * and reads only the activity list.
 */
#include "cloud/start_up_model.h"

#include "cloud/cloud_environment.h"
#include "cloud/net_api.h"
#include "foundation/string_helpers.h"

namespace norvale::cloud {

const MultiSdcModel* StartUpModel::curMultiSdc() const {
  if (!multiSdc) return nullptr;
  // Two passes, so a serverOpt entry wins over an earlier defaultOpt entry.
  for (const auto& sdc : *multiSdc)
    if (sdc.serverOpt.value_or(false)) return &sdc;
  for (const auto& sdc : *multiSdc)
    if (sdc.defaultOpt.value_or(false)) return &sdc;
  return nullptr;
}

std::optional<std::string> StartUpModel::dataCentreUrl(const std::optional<std::string>& name) const {
  if (!multiSdc) return std::nullopt;
  for (const auto& sdc : *multiSdc) {
    // Optional comparison, so an absent name matches only an entry that has no name.
    if (sdc.name != name) continue;
    if (sdc.appUrl && isHttpsUrl(*sdc.appUrl)) return sdc.appUrl;
    // The first entry with the name decides; a later entry of the same name with an https URL is
    // not tried.
    return std::nullopt;
  }
  return std::nullopt;
}

bool StartUpModel::supportOnvif(const std::optional<std::string>& deviceMode) const {
  if (!modeCapabilities) return false;
  for (const auto& row : *modeCapabilities)
    if (row.deviceMode == deviceMode) return row.capability && row.capability->onvif;
  return false;
}

bool StartUpModel::isChina() const { return appConfig && appConfig->country == "CN"; }

const ActivityModel* StartUpModel::firstActivity() const {
  if (!appActivity || appActivity->empty()) return nullptr;
  return &appActivity->front();
}

std::optional<std::string> StartUpModel::navTitle() const {
  const auto* a = firstActivity();
  return a ? a->clickUrlTitle : std::nullopt;
}

std::optional<std::string> StartUpModel::clickedUrl() const {
  const auto* a = firstActivity();
  return a ? a->clickUrl : std::nullopt;
}

std::optional<std::string> StartUpModel::startTimeStamp() const {
  const auto* a = firstActivity();
  return a ? a->startTimestamp : std::nullopt;
}

std::optional<std::string> StartUpModel::endTimeStamp() const {
  const auto* a = firstActivity();
  return a ? a->endTimestamp : std::nullopt;
}

std::int64_t StartUpModel::duration() const {
  const auto* a = firstActivity();
  return a && a->durationSec ? *a->durationSec : 3;
}

std::optional<std::string> StartUpModel::imageUrl() const {
  const auto* a = firstActivity();
  if (!a || !a->iosAdvUrls) return std::nullopt;
  return a->iosAdvUrls->large;
}

std::optional<std::string> StartUpModel::getMallUrl(const std::optional<std::string>& accountRegion) const {
  if (!accountRegion || accountRegion->empty() || *accountRegion == "null") return std::nullopt;
  if (!appConfig || !appConfig->mallUrl) return std::nullopt;
  const std::string& mall = *appConfig->mallUrl;
  std::optional<std::string> fallback;
  // For "US=u1;O1=o1;DE=d1", region "DE" gives "d1" and "FR" gives "o1"; items without '=' are
  // skipped and keys compare exactly.
  for (const std::string_view item : splitAll(mall, ';')) {
    if (auto eq = item.find('='); eq != std::string_view::npos) {
      const std::string_view key = item.substr(0, eq);
      std::string value(item.substr(eq + 1));
      if (key == *accountRegion) return value;
      // Overwritten on each "O1" item, so the last one becomes the fallback, while a region match
      // returns at once.
      if (key == "O1") fallback = std::move(value);
    }
  }
  return fallback;
}

void StartUpModel::encodeWithCoder(platform::KeyedArchiver& coder) const {
  if (appActivity) coder.encodeObjects("appActivity", *appActivity);
}

StartUpModel StartUpModel::initWithCoder(const platform::KeyedUnarchiver& coder) {
  StartUpModel m;
  m.appActivity = coder.decodeObjects<ActivityModel>("appActivity");
  return m;
}

std::optional<std::string> StartUpModel::getMallUrl() const {
  return getMallUrl(cloudEnvironment()->accountRegion());
}

}  // namespace norvale::cloud
