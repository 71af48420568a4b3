#pragma once
// DevicesManager: the signed-in account's devices for the whole process: the
// device ids of the account's device list in reply order, the camera lists
// derived from it (own, shared, home order with pinned devices first), the
// pin list, and one CameraInfomation per device id.
//
// Threads: every member may be called from any thread (the main queue, the
// dial queue and the device-session receive thread all look devices up). One
// lock guards the id lists, the pin list, the flags and the record table;
// looking an id up and inserting its new record is one step under that lock,
// so concurrent lookups of one id always share one record. Lists are handed
// out as copies; records are shared (see camera_infomation.h). The lock is
// never held while calling out of the manager.
//
// Lookups by an unknown id create and keep an empty record, except the empty
// id, which gets a fresh record that is never stored.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cloud/result_model.h"
#include "devices/camera_infomation.h"
#include "devices/device_records.h"
#include "foundation/device_type_source.h"

namespace norvale::devices {

class PlayViewDataManager;

class DevicesManager {
 public:
  using Ids = std::vector<std::string>;

  // The one manager, writing the shared facade's groups; created on first use.
  static DevicesManager& sharedInstance();
  // Installs the shared instance as the device-type source of the camera
  // helpers and of the request layer's per-device path rule.
  static void installDeviceTypeSource();

  // A separate manager (tests, tools); `facade` receives each list's groups
  // and must outlive it.
  explicit DevicesManager(PlayViewDataManager& facade);
  DevicesManager(const DevicesManager&) = delete;
  DevicesManager& operator=(const DevicesManager&) = delete;

  // Record lookup: the id's record, created empty on first request. Never null.
  std::shared_ptr<CameraInfomation> cameraInfomation(const std::string& deviceId);
  // The record when the table holds one; never creates.
  std::shared_ptr<CameraInfomation> existingCameraInfomation(const std::string& deviceId) const;
  std::shared_ptr<const CameraSummaryModel> cameraSummary(const std::string& deviceId);
  std::shared_ptr<const DevGeneralModel> devGeneralInfo(const std::string& deviceId);
  std::shared_ptr<const ConDeviceModel> conDeviceInfo(const std::string& deviceId);
  std::shared_ptr<const camera::CameraModel> cameraInfo(const std::string& deviceId);
  // The stored invitations, or a new empty record for the id, stored first.
  std::shared_ptr<const UserInviteModel> userInvite(const std::string& deviceId);
  std::size_t recordCount() const;

  // Id lists (copies).
  Ids devicesArray() const;
  void setDevicesArray(Ids ids);
  // Types 3, 1, 4, 6, 5 in that order, recomputed on every read.
  Ids camerasArray();
  void setCamerasArray(Ids ids);
  Ids hostCamerasArray() const;
  Ids sharedCamerasArray() const;
  Ids pinnerArray() const;
  // devicesArray with pinned devices first: the first pinned the highest
  // rank; ranks of devices no longer pinned are reset first.
  Ids homeListArray();

  bool haveLoadDevicesListSuccess() const;
  void setHaveLoadDevicesListSuccess(bool value);
  bool setNickname() const;
  void setSetNickname(bool value);

  // Ids of devicesArray whose entry has one of `types`, grouped by the order
  // of `types`; the host and shared forms keep only Bound/ChildDevice and
  // Shared entries.
  Ids fetchDevicesArray(const std::vector<DeviceModeType>& types) const;
  Ids fetchHostDevicesArray(const std::vector<DeviceModeType>& types) const;
  Ids fetchSharedDevicesArray(const std::vector<DeviceModeType>& types) const;

  // Rebuilds the lists, pin list, entries, general data and invitations from
  // a device-list reply (none empties the lists and keeps the records), and
  // hands its groups to the facade.
  void loadLocalData(const DevicesModel* devicesModel);
  // The outcome of the account's device-list call, as the fetch takes it: an
  // error is returned unchanged and nothing changes; a success without a
  // record is an error too (code -1, "Server model is nil"), so an empty
  // reply never wipes the lists; a record is loaded and marks the list
  // loaded. None means loaded.
  std::optional<cloud::ErrorModel> loadDeviceListReply(std::shared_ptr<const DevicesModel> model,
                                                       std::optional<cloud::ErrorModel> error);
  // Files a camera id into the camera lists by its type (types 1, 3-6 only).
  void addToArray(const std::string& deviceId, DeviceModeType type);
  // Removes the id from the lists, and its record when it was listed;
  // returns devicesArray.
  Ids removeDeviceId(const std::string& deviceId);
  // The first listed gateway (type 8) whose slaves name the id.
  std::optional<std::string> batteryGetParrentDId(const std::string& deviceId) const;

  void pinnerAddDevice(const std::string& deviceId);
  void pinnerDelDevice(const std::string& deviceId);

  // Sign-out: empties every list (devicesArray too, so the previous
  // account's ids never outlive it), the pin list and the record table.
  void clearAccountCameras();
  // The session store's sign-out: setNickname true, list not loaded, and
  // devicesArray emptied.
  void sessionDidLogout();

 private:
  class TypeSource;

  std::shared_ptr<CameraInfomation> recordLocked(const std::string& deviceId);
  Ids fetchLocked(const std::vector<DeviceModeType>& types, int accountFilter) const;
  void addToArrayLocked(const std::string& deviceId, DeviceModeType type);

  PlayViewDataManager& facade_;
  mutable std::mutex mutex_;
  bool haveLoadDevicesListSuccess_ = false;
  Ids camerasArray_;
  Ids devicesArray_;
  Ids hostCamerasArray_;
  Ids sharedCamerasArray_;
  Ids pinnerArray_;
  bool setNickname_ = true;
  std::unordered_map<std::string, std::shared_ptr<CameraInfomation>> records_;
};

}  // namespace norvale::devices
