#pragma once
// CameraStatusManager: the video quality each user last chose per camera,
// kept in <data>/CameraStatus/<user name>.plist (an XML property list whose
// root dictionary maps camera ids to quality number texts) and mirrored in
// memory. Every update rewrites the whole file atomically.
//
// The user name becomes part of a file name only when it is a safe path
// component; with an unsafe name, or none, a load leaves the store without a
// dictionary (reads give none, updates do nothing) and touches no file.
//
// A file that cannot be read as a dictionary (XML or binary) is moved aside
// as <user name>.plist.unreadable (or .unreadable-2, -3, ... when taken); the
// store then starts empty and writes a fresh file, so the user's choices are
// remembered again at once.
//
// Threads: the main thread only; no lock. No operation reports an error.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "account/property_list.h"

namespace norvale::account {

// Where the store finds the user name and the documents folder; empty members
// take Login::curUsername and the application's data folder.
struct CameraStatusEnvironment {
  std::function<std::optional<std::string>()> userName;
  std::function<std::filesystem::path()> documents;
};

class CameraStatusManager {
 public:
  // The process-wide store on the application's environment, made on first use.
  static CameraStatusManager& shareInstance();

  // Creates <documents>/CameraStatus when missing; loads nothing.
  explicit CameraStatusManager(CameraStatusEnvironment environment = {});

  // Points the store at the current user's file and loads it (see above).
  void loadCameraStatus();
  // The stored quality number text; none when absent, empty or not a text. Reads no file.
  std::optional<std::string> readResolutionWithDid(const std::string& did) const;
  // Stores the value under the camera id and rewrites the file; nothing when
  // either is missing or no file is loaded. A failed write keeps the value in memory.
  void updateResolution(const std::optional<std::string>& resolution,
                        const std::optional<std::string>& cameraId);

  const std::optional<PlistDict>& curCameraStatusDictionary() const { return dictionary_; }
  const std::optional<std::string>& curCameraStatusPlistPath() const { return path_; }

 private:
  std::filesystem::path folder() const;
  bool write() const;

  CameraStatusEnvironment env_;
  std::optional<PlistDict> dictionary_;
  std::optional<std::string> path_;
};

}  // namespace norvale::account
