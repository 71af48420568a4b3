/*
 * Holds the play-data facade's two stored fields behind one mutex; each getter and setter locks it
 * for a single read or write, and the instance is made once through a function-local static.
 */
#include "devices/play_view_data_manager.h"

#include <utility>

namespace norvale::devices {

PlayViewDataManager& PlayViewDataManager::sharedInstance() {
  static PlayViewDataManager* instance = new PlayViewDataManager();  // lives until the process ends
  return *instance;
}

bool PlayViewDataManager::isUsingTfLcalURL() const {
  std::lock_guard lock(mutex_);
  return isUsingTfLcalURL_;
}

void PlayViewDataManager::setIsUsingTfLcalURL(bool value) {
  std::lock_guard lock(mutex_);
  isUsingTfLcalURL_ = value;
}

PlayViewDataManager::Groups PlayViewDataManager::quadGroups() const {
  std::lock_guard lock(mutex_);
  // Returns a copy taken under the lock, so callers never share the stored group list.
  return quadGroups_;
}

void PlayViewDataManager::setQuadGroups(Groups groups) {
  std::lock_guard lock(mutex_);
  quadGroups_ = std::move(groups);
}

}  // namespace norvale::devices
