#pragma once
// CameraInfomation: the device list manager's record of one device id: its
// device-list entry, general data, sharing invitations, data-centre summary,
// settings record, load state and pinned rank.
//
// Ownership and threads: records are held by std::shared_ptr and the one in
// the manager's table is the one every caller sees. Every field is guarded by
// the record's own lock, so any thread may read or write it. Sub-records are
// immutable once filed (std::shared_ptr<const T>) and are replaced whole: a
// reader keeps exactly the sub-record it took.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "camera/camera_model.h"
#include "devices/device_records.h"
#include "devices/group_records.h"
#include "devices/summary_records.h"
#include "foundation/app_records.h"

namespace norvale::devices {

// The load state of a record's settings record.
enum class DeviceState : std::int64_t {
  fresh = 0,          // no state refresh has run yet
  cameraPresent = 1,  // the settings record is present
  cameraMissing = 2,  // a refresh found no settings record
};
// None for any integer but 0, 1 and 2.
std::optional<DeviceState> deviceStateFromRaw(std::int64_t raw);

class CameraInfomation {
 public:
  static constexpr std::int64_t kNotPinned = -1;

  CameraInfomation() = default;
  CameraInfomation(const CameraInfomation&) = delete;
  CameraInfomation& operator=(const CameraInfomation&) = delete;

  std::shared_ptr<const CameraSummaryModel> summary() const;
  void setSummary(std::shared_ptr<const CameraSummaryModel> value);
  std::shared_ptr<const camera::CameraModel> camera() const;
  void setCamera(std::shared_ptr<const camera::CameraModel> value);
  // Replaces the settings record with `change(current)` in one step, so a
  // record filed meanwhile is not lost; a null result keeps the current one.
  // `change` runs under the record's lock and must not call back into it.
  using CameraChange = std::function<std::shared_ptr<const camera::CameraModel>(
      const std::shared_ptr<const camera::CameraModel>&)>;
  void updateCamera(const CameraChange& change);
  std::shared_ptr<const ConDeviceModel> conDevice() const;
  void setConDevice(std::shared_ptr<const ConDeviceModel> value);
  std::shared_ptr<const DevGeneralModel> devGeneral() const;
  void setDevGeneral(std::shared_ptr<const DevGeneralModel> value);
  DeviceState state() const;
  void setState(DeviceState value);
  std::shared_ptr<const UserInviteModel> userInvite() const;
  void setUserInvite(std::shared_ptr<const UserInviteModel> value);
  // The invitations, or a new empty record with `deviceId` stored first;
  // one step, so two callers get the same record.
  std::shared_ptr<const UserInviteModel> userInviteOrCreate(const std::string& deviceId);
  std::int64_t pinnerNumber() const;
  void setPinnerNumber(std::int64_t value);
  bool setPushSetting() const;
  void setSetPushSetting(bool value);
  std::shared_ptr<const store::OrdersModel> orderModel() const;
  void setOrderModel(std::shared_ptr<const store::OrdersModel> value);
  bool refreshSnapshot() const;
  void setRefreshSnapshot(bool value);

  // The device-list entry's type (camera when the entry gives none); none
  // without an entry.
  std::optional<DeviceModeType> deviceType() const;
  bool isInListTop() const { return pinnerNumber() != kNotPinned; }
  // The entry's alias name; none without an entry.
  std::optional<std::string> devAliasName() const;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const CameraSummaryModel> summary_;
  std::shared_ptr<const camera::CameraModel> camera_;
  std::shared_ptr<const ConDeviceModel> conDevice_;
  std::shared_ptr<const DevGeneralModel> devGeneral_;
  DeviceState state_ = DeviceState::fresh;
  std::shared_ptr<const UserInviteModel> userInvite_;
  std::int64_t pinnerNumber_ = kNotPinned;
  bool setPushSetting_ = false;
  std::shared_ptr<const store::OrdersModel> orderModel_;
  bool refreshSnapshot_ = false;
};

}  // namespace norvale::devices
