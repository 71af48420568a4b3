#pragma once
// PlayViewDataManager: the play-data facade object that the windows and the
// connection layer ask about cameras. This file holds the object and its two
// stored fields; its camera queries are added beside it.
//
// Threads: sharedInstance() is created once, safely from any thread; both
// fields are guarded by a lock and may be read and written from any thread.
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "devices/group_records.h"

namespace norvale::devices {

class PlayViewDataManager {
 public:
  using Groups = std::optional<std::vector<GroupsModel>>;

  static PlayViewDataManager& sharedInstance();

  PlayViewDataManager() = default;
  PlayViewDataManager(const PlayViewDataManager&) = delete;
  PlayViewDataManager& operator=(const PlayViewDataManager&) = delete;

  // False at creation; read by the cloud-storage client for memory-card playback.
  bool isUsingTfLcalURL() const;
  void setIsUsingTfLcalURL(bool value);
  // The account's quad-screen groups of the last device list (absent when it had none).
  Groups quadGroups() const;
  void setQuadGroups(Groups groups);

 private:
  mutable std::mutex mutex_;
  bool isUsingTfLcalURL_ = false;
  Groups quadGroups_;
};

}  // namespace norvale::devices
