/*
 * Defines deviceStateFromRaw and the CameraInfomation accessors. A macro generates each plain
 * getter and setter so that every one takes the record's mutex, and the remaining methods read or
 * replace fields under that same lock. Getters return the held value by copy, so a reader keeps
 * the sub-record it took even after a setter replaces it.
 */
#include "devices/camera_infomation.h"

#include <utility>

namespace norvale::devices {

std::optional<DeviceState> deviceStateFromRaw(std::int64_t raw) {
  // Only 0, 1 and 2 name a DeviceState: 3 or -1 give none, instead of an enum value with no name.
  if (raw >= 0 && raw <= 2) return static_cast<DeviceState>(raw);
  return std::nullopt;
}

// Expands to a const getter that copies `member` under mutex_ and a setter that moves its argument
// in under the same lock.
#define NORVALE_RECORD_FIELD(Type, getter, setter, member) \
  Type CameraInfomation::getter() const {                  \
    std::lock_guard lock(mutex_);                          \
    return member;                                         \
  }                                                        \
  void CameraInfomation::setter(Type value) {              \
    std::lock_guard lock(mutex_);                          \
    member = std::move(value);                             \
  }

NORVALE_RECORD_FIELD(std::shared_ptr<const CameraSummaryModel>, summary, setSummary, summary_)
NORVALE_RECORD_FIELD(std::shared_ptr<const camera::CameraModel>, camera, setCamera, camera_)
NORVALE_RECORD_FIELD(std::shared_ptr<const ConDeviceModel>, conDevice, setConDevice, conDevice_)
NORVALE_RECORD_FIELD(std::shared_ptr<const DevGeneralModel>, devGeneral, setDevGeneral, devGeneral_)
NORVALE_RECORD_FIELD(DeviceState, state, setState, state_)
NORVALE_RECORD_FIELD(std::shared_ptr<const UserInviteModel>, userInvite, setUserInvite, userInvite_)
NORVALE_RECORD_FIELD(std::int64_t, pinnerNumber, setPinnerNumber, pinnerNumber_)
NORVALE_RECORD_FIELD(bool, setPushSetting, setSetPushSetting, setPushSetting_)
NORVALE_RECORD_FIELD(std::shared_ptr<const store::OrdersModel>, orderModel, setOrderModel, orderModel_)
NORVALE_RECORD_FIELD(bool, refreshSnapshot, setRefreshSnapshot, refreshSnapshot_)

#undef NORVALE_RECORD_FIELD

void CameraInfomation::updateCamera(const CameraChange& change) {
  // The lock is held while `change` runs, so no setCamera can land between reading camera_ and
  // writing the result.
  std::lock_guard lock(mutex_);
  if (auto next = change(camera_)) camera_ = std::move(next);
}

std::shared_ptr<const UserInviteModel> CameraInfomation::userInviteOrCreate(const std::string& deviceId) {
  std::lock_guard lock(mutex_);
  // The check and the creation run under one lock, so the deviceId stored is the first caller's,
  // and later callers get that record.
  if (!userInvite_) {
    auto invite = std::make_shared<UserInviteModel>();
    invite->deviceId = deviceId;
    userInvite_ = std::move(invite);
  }
  return userInvite_;
}

std::optional<DeviceModeType> CameraInfomation::deviceType() const {
  // conDevice takes mutex_ itself, and std::mutex is not recursive, so this method must not hold
  // the lock while calling it.
  auto entry = conDevice();
  if (!entry) return std::nullopt;
  return entry->curDeviceType();
}

std::optional<std::string> CameraInfomation::devAliasName() const {
  auto entry = conDevice();
  if (!entry) return std::nullopt;
  return entry->aliasName;
}

}  // namespace norvale::devices
