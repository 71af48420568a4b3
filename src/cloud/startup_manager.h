#pragma once
// StartupManager keeps the last start-up record the windows hand it and
// derives whether a newer release of this desktop client exists, whether it
// is mandatory (and its download address), and the client's public address
// as the cloud saw it. Each setModel posts "kNeedUpdateNotificationName" (no
// object) on its notification centre, on the calling thread, after the
// values are in place.
//
// The policy compares whole calendar days: a release is newer when its
// "yyyyMMdd" date is a later day than the running build's date (characters 5
// to 10 of the short version string, "x.y.YYMMDD"); a priority "4" release is
// mandatory when more than mustUpgradeBeforeDays days newer. A release date
// that cannot be read is never newer; a build date that cannot be read (a
// short version string under 10 characters included) counts as 1970-01-01.
//
// Threads: any thread; a lock keeps the values consistent, the notification
// is posted outside it.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "cloud/start_up_model.h"

namespace norvale::platform {
class NotificationCenter;
}

namespace norvale::cloud {

inline constexpr const char* kNeedUpdateNotificationName = "kNeedUpdateNotificationName";

class StartupManager {
 public:
  // The one instance, with bundleShortVersionString() and the default centre.
  static StartupManager& shareInstance();

  // For tests and tools: `shortVersion` is the running version string;
  // `center` must outlive the manager.
  StartupManager(std::string shortVersion, platform::NotificationCenter& center);
  StartupManager(const StartupManager&) = delete;
  StartupManager& operator=(const StartupManager&) = delete;

  // Applies the policy to `model` (none included) and posts the notification.
  void setModel(std::shared_ptr<const StartUpModel> model);

  // This client's release entry of the held record: the first app whose os is
  // exactly "macos"; none without one.
  std::optional<AppModel> currentOsModel() const;

  // Seconds since 1970 of local midnight of a "yyyyMMdd" text; 0 when missing
  // or not such a date.
  static double timeIntervalWithDateString(const std::optional<std::string>& text);

  std::shared_ptr<const StartUpModel> model() const;
  void setModelValue(std::shared_ptr<const StartUpModel> model);  // stores only
  // The url of the last newer release found; kept when a later record has none.
  std::optional<std::string> updateUrl() const;
  void setUpdateUrl(std::optional<std::string> url);
  bool isNeedUpdate() const;
  void setIsNeedUpdate(bool value);
  bool isForceUpdate() const;
  void setIsForceUpdate(bool value);
  std::optional<std::string> updateDesc() const;
  void setUpdateDesc(std::optional<std::string> text);
  std::optional<std::string> latestWanIp() const;
  void setLatestWanIp(std::optional<std::string> address);

 private:
  const std::string shortVersion_;
  platform::NotificationCenter& center_;

  mutable std::mutex mutex_;
  std::shared_ptr<const StartUpModel> model_;
  std::optional<std::string> updateUrl_;
  bool isNeedUpdate_ = false;
  bool isForceUpdate_ = false;
  std::optional<std::string> updateDesc_;
  std::optional<std::string> latestWanIp_;
};

}  // namespace norvale::cloud
