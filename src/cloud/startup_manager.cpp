/*
 * Holds the last start-up record and turns its macOS release entry into update flags by comparing
 * the calendar day of the release date with the day inside the running version string. setModel is
 * the only path that recomputes these; the plain setters just store a value, and every accessor
 * takes the same mutex.
 */
#include "cloud/startup_manager.h"

#include <algorithm>

#include "cloud/bundle_info.h"
#include "cloud/calendar_day.h"
#include "platform/notification_center.h"

namespace norvale::cloud {
namespace {

std::optional<AppModel> macEntry(const StartUpModel* model) {
  if (!model || !model->appVersion || !model->appVersion->apps) return std::nullopt;
  for (const auto& app : *model->appVersion->apps)
    if (app.os == "macos") return app;
  return std::nullopt;
}

// The running build's day: "20" + the six characters from index 4.
std::int64_t buildDay(const std::string& version) {
  if (version.size() < 10) return 0;
  // For "1.2.240315" the six characters from index 4 are "240315", parsed as "20240315"; a date
  // that cannot be parsed gives 0.
  return calendarDayFromYyyyMMdd("20" + version.substr(4, 6)).value_or(0);
}

}  // namespace

StartupManager& StartupManager::shareInstance() {
  // Never deleted, so the instance stays usable during static destruction at exit.
  static auto* instance =
      new StartupManager(bundleShortVersionString(), platform::NotificationCenter::defaultCenter());
  return *instance;
}

StartupManager::StartupManager(std::string shortVersion, platform::NotificationCenter& center)
    : shortVersion_(std::move(shortVersion)), center_(center) {}

void StartupManager::setModel(std::shared_ptr<const StartUpModel> model) {
  {
    std::lock_guard lock(mutex_);
    model_ = std::move(model);
    // Both flags are cleared on every record so an earlier verdict never survives a newer record;
    // updateUrl_ is left as it was.
    isNeedUpdate_ = false;
    isForceUpdate_ = false;
    latestWanIp_ = model_ && model_->appConfig ? model_->appConfig->wanIp : std::nullopt;
    const auto entry = macEntry(model_.get());
    if (entry && !shortVersion_.empty()) {
      const std::int64_t build = buildDay(shortVersion_);
      const auto release = entry->releaseDate ? calendarDayFromYyyyMMdd(*entry->releaseDate) : std::nullopt;
      // Equal days are not newer, and a missing or unreadable release date skips the whole
      // derivation.
      if (release && *release > build) {
        isNeedUpdate_ = true;
        updateUrl_ = entry->url;
        if (entry->priority == "9") {
          isForceUpdate_ = true;
        } else if (entry->priority == "4") {
          // A running version listed here is forced no matter how recent the release is.
          const auto& must = entry->mustUpgradeVersions;
          if (std::find(must.begin(), must.end(), shortVersion_) != must.end()) {
            isForceUpdate_ = true;
          } else {
            const std::int64_t days = leadingInteger(entry->mustUpgradeBeforeDays.value_or(""));
            // With build 2024-03-15 and release 2024-03-25, a lead of 10 days is forced with "7"
            // but not with "10"; priorities other than "9" and "4" mark the update as needed,
            // never forced.
            isForceUpdate_ = *release - build > days;
          }
        }
      }
    }
  }
  // Posted after the lock is released, because an observer reading the getters on this thread
  // would otherwise block on the non-recursive mutex.
  center_.post(kNeedUpdateNotificationName);
}

std::optional<AppModel> StartupManager::currentOsModel() const {
  std::lock_guard lock(mutex_);
  return macEntry(model_.get());
}

double StartupManager::timeIntervalWithDateString(const std::optional<std::string>& text) {
  return text ? localMidnightFromYyyyMMdd(*text) : 0;
}

std::shared_ptr<const StartUpModel> StartupManager::model() const {
  std::lock_guard lock(mutex_);
  return model_;
}
void StartupManager::setModelValue(std::shared_ptr<const StartUpModel> model) {
  std::lock_guard lock(mutex_);
  model_ = std::move(model);
}
std::optional<std::string> StartupManager::updateUrl() const {
  std::lock_guard lock(mutex_);
  return updateUrl_;
}
void StartupManager::setUpdateUrl(std::optional<std::string> url) {
  std::lock_guard lock(mutex_);
  updateUrl_ = std::move(url);
}
bool StartupManager::isNeedUpdate() const {
  std::lock_guard lock(mutex_);
  return isNeedUpdate_;
}
void StartupManager::setIsNeedUpdate(bool value) {
  std::lock_guard lock(mutex_);
  isNeedUpdate_ = value;
}
bool StartupManager::isForceUpdate() const {
  std::lock_guard lock(mutex_);
  return isForceUpdate_;
}
void StartupManager::setIsForceUpdate(bool value) {
  std::lock_guard lock(mutex_);
  isForceUpdate_ = value;
}
std::optional<std::string> StartupManager::updateDesc() const {
  std::lock_guard lock(mutex_);
  return updateDesc_;
}
void StartupManager::setUpdateDesc(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  updateDesc_ = std::move(text);
}
std::optional<std::string> StartupManager::latestWanIp() const {
  std::lock_guard lock(mutex_);
  return latestWanIp_;
}
void StartupManager::setLatestWanIp(std::optional<std::string> address) {
  std::lock_guard lock(mutex_);
  latestWanIp_ = std::move(address);
}

}  // namespace norvale::cloud
