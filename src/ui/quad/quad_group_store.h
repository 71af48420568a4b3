#pragma once
// The per-user quad groups: named sets of up to four of the account's
// cameras, each bound to one tile of the four-tile view, kept in the user
// defaults under "quadScreenLocalKey" + the signed-in account name.
//
// Stored form: { group id: { "KRC": name, device id: tile number text } }.
// The name entry is the key of exactly three characters; every other key is
// a device id whose value is its tile number "1" to "4".
//
// Reading is forgiving of what the editor never writes: an entry that is not
// a dictionary is no group, and a camera whose tile number is not text, lies
// outside 1 to 4 or repeats a tile already taken is left out, so no reader
// ever indexes a tile that does not exist.
//
// Every change reads the whole store, changes the copy and writes it back
// under the same key, then flushes. Without a signed-in account the store
// reads empty and changes write nothing.
//
// Threads: main thread (like every window that uses it).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace norvale::platform {
class NotificationCenter;
class UserDefaults;
}  // namespace norvale::platform

namespace norvale::ui {

inline constexpr const char* kShouldUpdateQuadTable = "shouldUpdateQuadTable";
inline constexpr const char* kquadDeletedNotificationName = "kquadDeletedNotificationName";
inline constexpr const char* kQuadScreenLocalKey = "quadScreenLocalKey";
inline constexpr const char* kQuadGroupNameKey = "KRC";
inline constexpr int kQuadTileCount = 4;

// One camera of a group: its device id and tile number (1 top left, 2 top
// right, 3 bottom left, 4 bottom right; tile index viewINndex - 1).
struct singleCameraModel {
  std::string cameraID;
  std::int64_t viewINndex = 0;
  bool operator==(const singleCameraModel&) const = default;
};

// One group as the lists show it.
struct QuadTableModel {
  std::string timeStamp;  // the group id
  std::optional<std::string> groupName;
  std::vector<singleCameraModel> cameraList;
  bool isSelected = false;
};

class QuadGroupStore {
 public:
  struct Services {
    platform::UserDefaults* defaults = nullptr;            // the standard store when null
    std::function<std::optional<std::string>()> userName;  // Login::curUsername when empty
    platform::NotificationCenter* center = nullptr;        // the default centre when null
    std::function<double()> now_s;                         // Unix time; the system clock when empty
  };

  enum class Removal { none, camera, group };

  // Over the application's defaults, session and centre.
  static QuadGroupStore& shared();
  QuadGroupStore();
  explicit QuadGroupStore(Services services);

  // "quadScreenLocalKey" + the account name; none while nobody is signed in.
  std::optional<std::string> key() const;

  // An empty store where there is none; an existing one is left alone.
  void makeSureExists();
  // Once per build number: the marker "yes" under it. The account's groups
  // are kept (an update must not lose them).
  void resetForNewBuild(const std::string& buildNumber);

  // Every group, ascending by id compared as text.
  std::vector<QuadTableModel> listAll() const;
  // The group under `id`, or none.
  std::optional<QuadTableModel> readGroup(const std::string& id) const;

  // Creates (empty `id`) or replaces the group `id` with `name` exactly as
  // typed and `cameras`; posts "shouldUpdateQuadTable" with the id, which it
  // returns. A new id is the current Unix second ("%.0f"), or the next
  // second not yet taken, so two groups saved within one second both stay.
  std::string saveGroup(const std::string& id, const std::string& name,
                        const std::vector<singleCameraModel>& cameras);

  // Takes `cameraId` out of group `groupId`; its last camera takes the group
  // with it. Posts "shouldUpdateQuadTable" with the id, or with
  // "kquadDeletedNotificationName" when the group went. A group or camera no
  // longer stored (removed elsewhere meanwhile) changes and posts nothing.
  Removal removeCamera(const std::string& groupId, const std::string& cameraId);

  // Removes the group; posts nothing.
  void removeGroup(const std::string& groupId);

 private:
  platform::UserDefaults& defaults() const;
  platform::NotificationCenter& center() const;

  Services services_;
};

}  // namespace norvale::ui
