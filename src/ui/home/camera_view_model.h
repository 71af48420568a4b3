#pragma once
// One row of the camera list: the camera's id, display name and the row
// status derived from its settings record, the cloud's online code and its
// connection record.
//
// Status codes, shared with the badge: 1 online and connected, 2 offline,
// 3 switched off, 4 upgrading, 5 settings not yet received, 6 share revoked,
// 7 connecting; 0 until a derivation sets one.
//
// Main thread only.
#include <cstdint>
#include <string>
#include <unordered_map>

namespace norvale::devices {
class DevicesManager;
class PlayViewQueries;
}  // namespace norvale::devices
namespace norvale::session {
class KRConnectionManager;
}

namespace norvale::ui {

// Where a row reads its camera from; everything must outlive the rows.
struct CameraRowSources {
  devices::DevicesManager& devices;
  devices::PlayViewQueries& queries;
  session::KRConnectionManager& connections;
  // A list rebuild reads every connection status once, here, rather than
  // searching the manager's list once per row.
  const std::unordered_map<std::string, std::int64_t>* connectionStatus = nullptr;

  std::int64_t statusForCamera(const std::string& id) const;
};

class CameraViewModel {
 public:
  enum Status : std::uint64_t {
    kUnknown = 0,
    kOnline = 1,
    kOffline = 2,
    kSwitchedOff = 3,
    kUpgrading = 4,
    kNoSettings = 5,
    kShareRevoked = 6,
    kConnecting = 7,
  };

  CameraViewModel(std::string cameraId, const CameraRowSources& sources);

  // Reads the record again and derives the status; the name stays the one
  // taken at creation until the list is rebuilt.
  void updateCameraStatus(const CameraRowSources& sources);

  const std::string& cameraID() const { return cameraID_; }
  const std::string& cameraName() const { return cameraName_; }
  const std::string& cameraModel() const { return cameraModel_; }
  std::uint64_t status() const { return status_; }
  bool isSelected() const { return isSelected_; }
  void setIsSelected(bool value) { isSelected_ = value; }

 private:
  void loadCameraStatus(const CameraRowSources& sources);

  std::string cameraID_;
  std::string cameraName_;
  std::string cameraModel_;
  std::uint64_t status_ = kUnknown;
  bool isSelected_ = false;
};

}  // namespace norvale::ui
