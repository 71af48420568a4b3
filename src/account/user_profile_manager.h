#pragma once
// UserProfileManager: the signed-in user's folders and the names of what the
// live view writes into them.
//
//   personal        <data>/<user>                 personalPath
//   cover           <data>/<user>/cover           cameraPreviewPath
//   cover temp      <data>/<user>/cover/temp      cameraPreviewPathTemp
//   snapshots       <pictures>/Norvale/<user>     cameraSnapPath
//   recordings      <videos>/Norvale/<user>       cameraVideoRecordPath
//   player temp     <videos>/Norvale/<user>/.temp cameraVideoRecordTempPath
//
// <data> is the application's data folder, <pictures> and <videos> the
// user's XDG folders. The cover paths keep the user name the instance was
// made with; the others follow the current user name on every call.
//
// The user name is a path component only when it is safe (no separator, no
// leading dot, not empty): for any other name, or none, every path is absent
// and no folder is made. Each path operation creates its folder when it is
// missing, so a folder removed while the app runs comes back on next use.
//
// New recording and snapshot names carry the local time to the second; a
// second name within the same second (a file of that name exists, or the
// name was already handed out) gets "-2", "-3", ... before the extension.
//
// Threads: the main thread (as every per-user store); shareInstance and
// resetInstance are also safe from elsewhere. No operation reports an error;
// failures to create folders are logged by the file utilities.
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "foundation/date_helpers.h"
#include "foundation/path_component.h"

namespace norvale::platform {
class MainQueue;
}

namespace norvale::account {

inline constexpr const char* kFolderBrand = "Norvale";

// Where the manager finds the user name, its folders, the time and the main
// queue. Every member is optional: an empty one takes the application's own
// (Login::curUsername, the platform folders, the system time, the shared main
// queue).
struct UserProfileEnvironment {
  std::function<std::optional<std::string>()> userName;
  std::function<std::filesystem::path()> documents;
  std::function<std::filesystem::path()> pictures;
  std::function<std::filesystem::path()> videos;
  std::function<Date()> now;
  platform::MainQueue* queue = nullptr;
};

class UserProfileManager {
 public:
  // The shared instance, made (and its folders laid out) when there is none.
  static std::shared_ptr<UserProfileManager> shareInstance();
  // Drops the shared instance; the next shareInstance lays out the then current user's folders.
  static void resetInstance();
  // Used by instances made from now on; also resets the shared instance.
  static void setEnvironment(UserProfileEnvironment environment);

  explicit UserProfileManager(UserProfileEnvironment environment);

  // Sets personalPath and creates the missing folders of the current user.
  void loadUserData();

  // <data>/<user> as fixed at creation; none without a usable user name.
  const std::optional<std::string>& personalPath() const { return personalPath_; }

  std::optional<std::string> cameraPreviewPath();
  std::optional<std::string> cameraPreviewPathTemp();
  std::optional<std::string> cameraSnapPath();
  std::optional<std::string> cameraVideoRecordPath();
  std::optional<std::string> cameraVideoRecordTempPath();

  // The path of a new recording: "Norvale-record-<yyyy-MM-dd HH-mm-ss>.mp4"
  // in the recordings folder, made unique within its second.
  std::optional<std::string> cameraVideoRecordPathWithFileName();
  // The path of a new snapshot: "<yyyy-MM-dd_HHmmss>.jpg" in the snapshot
  // folder, made unique within its second.
  std::optional<std::string> cameraSnapFilePath();

  // One second later on the main queue, moves every "...vlc-record-<20
  // characters>..." entry of the player temp folder to the recordings folder
  // as "Norvale-record-<those 20 characters>.mov". Entries with fewer than 20
  // characters after the marker, and moves onto an existing name, are left
  // in place.
  void renameVideoFileName();

  // The current local time as "yyyy-MM-dd HH-mm-ss" (Gregorian).
  std::string dateStringWithDate() const;
  // The current local time as "yyyy-MM-dd_HHmmss".
  std::string snapshotDateString() const;

 private:
  std::optional<std::string> currentUser() const;
  std::optional<std::string> userFolder(const std::filesystem::path& base, bool create) const;
  std::string uniqueName(const std::string& folder, const std::string& stem, const std::string& extension);
  void moveStreamRecordings(const std::string& user) const;

  UserProfileEnvironment env_;
  std::optional<std::string> personalPath_;
  StampedFileNames names_;
};

}  // namespace norvale::account
