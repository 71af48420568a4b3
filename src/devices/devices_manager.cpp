/*
 * Keeps the account's device table: one shared record per device id, created on first lookup, plus
 * ordered id lists of all devices, cameras, host cameras, shared cameras and pinned devices.
 * loadLocalData rebuilds these lists from each device-list reply. The table and the lists are read
 * and changed under mutex_, and helpers named Locked expect the caller to hold it. Filtered lists
 * are drawn from devicesArray_ through each record's account entry, and homeListArray ranks that
 * list by pin order. Loading also resets the subscription topics that say which product series the
 * account owns.
 */
#include "devices/devices_manager.h"

#include <algorithm>
#include <array>
#include <utility>

#include "cloud/net_request.h"
#include "devices/play_view_data_manager.h"
#include "foundation/app_utils.h"
#include "foundation/camera_utils.h"

namespace norvale::devices {
namespace {

// Product-series letters found in model codes ("NVC100" is an indoor camera).
constexpr std::array<std::string_view, 3> kIndoorModes{"C", "S", "X"};
// Matching is by substring, so one model code can set several series flags.
constexpr std::array<std::string_view, 1> kOutdoorModes{"O"};
constexpr std::array<std::string_view, 1> kBatteryModes{"B"};
constexpr std::array<std::string_view, 0> kDoorbellModes{};

// With an empty letter list this is always false.
template <std::size_t N>
bool containsAny(std::string_view text, const std::array<std::string_view, N>& letters) {
  return std::any_of(letters.begin(), letters.end(),
                     [&](std::string_view l) { return text.find(l) != std::string_view::npos; });
}

// The same five types that camerasArray collects.
bool isCameraType(DeviceModeType t) {
  switch (t) {
    case DeviceModeType::camera:
    case DeviceModeType::stationBattery:
    case DeviceModeType::wakeUpBattery:
    case DeviceModeType::wakeUpDoorbell:
    case DeviceModeType::stationDoorbell:
      return true;
    default:
      return false;
  }
}

bool contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

void eraseFirst(std::vector<std::string>& ids, const std::string& id) {
  if (auto it = std::find(ids.begin(), ids.end(), id); it != ids.end()) ids.erase(it);
}

enum AccountFilter { kAnyAccount, kHostAccount, kSharedAccount };

// Host means Bound or ChildDevice. Since unknown or absent conType reads as Bound, such entries
// count as host entries.
bool passes(const ConDeviceModel& entry, int filter) {
  if (filter == kAnyAccount) return true;
  const auto type = entry.curConAcountType();
  if (filter == kSharedAccount) return type == ConAcountType::Shared;
  return type == ConAcountType::Bound || type == ConAcountType::ChildDevice;
}

// Subscribes exactly one topic of each pair; loadLocalData unsubscribes both first.
void topic(bool has, SubscribeTopicName yes, SubscribeTopicName no) {
  AppUtils::subscribeTopic(has ? yes : no);
}

}  // namespace

class DevicesManager::TypeSource final : public DeviceTypeSource {
 public:
  explicit TypeSource(DevicesManager& manager) : manager_(manager) {}
  // Uses existingCameraInfomation, so an unknown id gives none instead of creating an empty
  // record.
  std::optional<DeviceModeType> deviceType(std::string_view device_id) const override {
    // A type question never grows the table.
    auto record = manager_.existingCameraInfomation(std::string(device_id));
    return record ? record->deviceType() : std::nullopt;
  }

 private:
  DevicesManager& manager_;
};

DevicesManager& DevicesManager::sharedInstance() {
  // Allocated once and never deleted, so the reference stays valid until the process ends.
  static DevicesManager* instance = new DevicesManager(PlayViewDataManager::sharedInstance());
  return *instance;
}

void DevicesManager::installDeviceTypeSource() {
  // One source serves both CameraUtils and path building, and both read through the singleton's
  // table.
  auto source = std::make_shared<const TypeSource>(sharedInstance());
  CameraUtils::setDeviceTypeSource(source);
  cloud::setPathDeviceTypeSource(source);
}

DevicesManager::DevicesManager(PlayViewDataManager& facade) : facade_(facade) {}

// A record made for an empty id is handed out but not stored, so anything set on it is lost. Any
// other unknown id gets a new empty record that stays in the table.
std::shared_ptr<CameraInfomation> DevicesManager::recordLocked(const std::string& deviceId) {
  // An empty id names no device: answer an empty record but keep none.
  if (deviceId.empty()) return std::make_shared<CameraInfomation>();
  auto [it, inserted] = records_.try_emplace(deviceId);
  if (inserted) it->second = std::make_shared<CameraInfomation>();
  return it->second;
}

std::shared_ptr<CameraInfomation> DevicesManager::cameraInfomation(const std::string& deviceId) {
  std::lock_guard lock(mutex_);
  return recordLocked(deviceId);
}

std::shared_ptr<CameraInfomation> DevicesManager::existingCameraInfomation(
    const std::string& deviceId) const {
  std::lock_guard lock(mutex_);
  auto it = records_.find(deviceId);
  // An empty id always gives null, because recordLocked never stores one.
  return it == records_.end() ? nullptr : it->second;
}

std::shared_ptr<const CameraSummaryModel> DevicesManager::cameraSummary(const std::string& deviceId) {
  // These accessors go through cameraInfomation, so asking about an unknown id adds an empty
  // record for it.
  return cameraInfomation(deviceId)->summary();
}
std::shared_ptr<const DevGeneralModel> DevicesManager::devGeneralInfo(const std::string& deviceId) {
  return cameraInfomation(deviceId)->devGeneral();
}
std::shared_ptr<const ConDeviceModel> DevicesManager::conDeviceInfo(const std::string& deviceId) {
  return cameraInfomation(deviceId)->conDevice();
}
std::shared_ptr<const camera::CameraModel> DevicesManager::cameraInfo(const std::string& deviceId) {
  return cameraInfomation(deviceId)->camera();
}
std::shared_ptr<const UserInviteModel> DevicesManager::userInvite(const std::string& deviceId) {
  return cameraInfomation(deviceId)->userInviteOrCreate(deviceId);
}

std::size_t DevicesManager::recordCount() const {
  std::lock_guard lock(mutex_);
  return records_.size();
}

DevicesManager::Ids DevicesManager::devicesArray() const {
  std::lock_guard lock(mutex_);
  return devicesArray_;
}
void DevicesManager::setDevicesArray(Ids ids) {
  std::lock_guard lock(mutex_);
  devicesArray_ = std::move(ids);
}

DevicesManager::Ids DevicesManager::camerasArray() {
  std::lock_guard lock(mutex_);
  // Recomputed on every call from the loaded entries, grouped by type in this order. This
  // overwrites whatever setCamerasArray stored.
  camerasArray_ =
      fetchLocked({DeviceModeType::stationBattery, DeviceModeType::camera, DeviceModeType::wakeUpBattery,
                   DeviceModeType::stationDoorbell, DeviceModeType::wakeUpDoorbell},
                  kAnyAccount);
  return camerasArray_;
}
void DevicesManager::setCamerasArray(Ids ids) {
  std::lock_guard lock(mutex_);
  camerasArray_ = std::move(ids);
}
DevicesManager::Ids DevicesManager::hostCamerasArray() const {
  std::lock_guard lock(mutex_);
  return hostCamerasArray_;
}
DevicesManager::Ids DevicesManager::sharedCamerasArray() const {
  std::lock_guard lock(mutex_);
  return sharedCamerasArray_;
}
DevicesManager::Ids DevicesManager::pinnerArray() const {
  std::lock_guard lock(mutex_);
  return pinnerArray_;
}

bool DevicesManager::haveLoadDevicesListSuccess() const {
  std::lock_guard lock(mutex_);
  return haveLoadDevicesListSuccess_;
}
void DevicesManager::setHaveLoadDevicesListSuccess(bool value) {
  std::lock_guard lock(mutex_);
  haveLoadDevicesListSuccess_ = value;
}
bool DevicesManager::setNickname() const {
  std::lock_guard lock(mutex_);
  return setNickname_;
}
void DevicesManager::setSetNickname(bool value) {
  std::lock_guard lock(mutex_);
  setNickname_ = value;
}

DevicesManager::Ids DevicesManager::homeListArray() {
  std::lock_guard lock(mutex_);
  // A device unpinned since the last list must not keep its old rank.
  for (auto& [id, record] : records_)
    if (!contains(pinnerArray_, id)) record->setPinnerNumber(CameraInfomation::kNotPinned);
  auto n = static_cast<std::int64_t>(pinnerArray_.size());
  // The first pinned id gets the highest rank. Example: pins [B, A] give B rank 2 and A rank 1, so
  // B sorts before A. A pinned id missing from the table gets a record here.
  for (const auto& id : pinnerArray_) recordLocked(id)->setPinnerNumber(n--);
  std::vector<std::pair<std::int64_t, std::string>> ranked;
  ranked.reserve(devicesArray_.size());
  for (const auto& id : devicesArray_) ranked.emplace_back(recordLocked(id)->pinnerNumber(), id);
  // The sort is stable, so devices with equal ranks keep their devicesArray_ order.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  Ids out;
  out.reserve(ranked.size());
  for (auto& entry : ranked) out.push_back(std::move(entry.second));
  return out;
}

DevicesManager::Ids DevicesManager::fetchLocked(const std::vector<DeviceModeType>& types,
                                                int accountFilter) const {
  Ids out;
  // The outer loop runs over types, so the result is grouped by the order of types and follows
  // devicesArray_ within each type. A type listed twice repeats its ids.
  for (auto type : types) {
    for (const auto& id : devicesArray_) {
      auto it = records_.find(id);
      // Ids without a record or without an account entry are skipped.
      if (it == records_.end()) continue;
      auto entry = it->second->conDevice();
      if (!entry || entry->curDeviceType() != type || !passes(*entry, accountFilter)) continue;
      out.push_back(id);
    }
  }
  return out;
}

DevicesManager::Ids DevicesManager::fetchDevicesArray(const std::vector<DeviceModeType>& types) const {
  std::lock_guard lock(mutex_);
  return fetchLocked(types, kAnyAccount);
}
DevicesManager::Ids DevicesManager::fetchHostDevicesArray(const std::vector<DeviceModeType>& types) const {
  std::lock_guard lock(mutex_);
  return fetchLocked(types, kHostAccount);
}
DevicesManager::Ids DevicesManager::fetchSharedDevicesArray(const std::vector<DeviceModeType>& types) const {
  std::lock_guard lock(mutex_);
  return fetchLocked(types, kSharedAccount);
}

void DevicesManager::addToArrayLocked(const std::string& deviceId, DeviceModeType type) {
  // Types other than the five camera types are ignored. A camera always joins camerasArray_, but
  // joins the host or shared list only when its record already has an account entry.
  if (!isCameraType(type)) return;
  camerasArray_.push_back(deviceId);
  auto entry = recordLocked(deviceId)->conDevice();
  if (!entry) return;
  if (entry->curConAcountType() == ConAcountType::Shared)
    sharedCamerasArray_.push_back(deviceId);
  else
    hostCamerasArray_.push_back(deviceId);
}

void DevicesManager::addToArray(const std::string& deviceId, DeviceModeType type) {
  std::lock_guard lock(mutex_);
  addToArrayLocked(deviceId, type);
}

void DevicesManager::loadLocalData(const DevicesModel* m) {
  bool indoor = false, outdoor = false, battery = false, doorbell = false;
  {
    std::lock_guard lock(mutex_);
    devicesArray_.clear();
    camerasArray_.clear();
    hostCamerasArray_.clear();
    sharedCamerasArray_.clear();
    // A null reply gives empty lists and no pins, and every series flag stays false.
    pinnerArray_ = m && m->devPinners ? *m->devPinners : Ids{};
    if (m && m->conDevices) {
      for (const auto& c : *m->conDevices) {
        // The first entry of an id wins, and entries without an id are dropped. The account entry
        // is set before addToArrayLocked, which needs it to choose the host or shared list.
        if (!c.deviceId || c.deviceId->empty() || contains(devicesArray_, *c.deviceId)) continue;
        const auto& id = *c.deviceId;
        devicesArray_.push_back(id);
        recordLocked(id)->setConDevice(std::make_shared<const ConDeviceModel>(c));
        addToArrayLocked(id, c.curDeviceType());
      }
    }
    if (m && m->devGenerals) {
      // General data has no duplicate check, so a later entry for an id replaces an earlier one.
      // It may also create records for ids that are not in devicesArray_.
      for (const auto& g : *m->devGenerals) {
        if (!g.deviceId || g.deviceId->empty()) continue;
        auto record = recordLocked(*g.deviceId);
        record->setDevGeneral(std::make_shared<const DevGeneralModel>(g));
        const std::string mode = g.deviceMode.value_or("");
        indoor = indoor || containsAny(mode, kIndoorModes);
        outdoor = outdoor || containsAny(mode, kOutdoorModes);
        battery = battery || containsAny(mode, kBatteryModes);
        doorbell = doorbell || containsAny(mode, kDoorbellModes);
        // Clears the invite before the invites loop below, so only invites from this reply remain.
        // Running the invites loop first would let this line wipe them.
        record->setUserInvite(nullptr);
      }
    }
    if (m && m->invites) {
      for (const auto& u : *m->invites) {
        if (!u.deviceId || u.deviceId->empty()) continue;
        recordLocked(*u.deviceId)->setUserInvite(std::make_shared<const UserInviteModel>(u));
      }
    }
  }
  // The facade and topic calls run after the lock is released, so they never run while mutex_ is
  // held.
  facade_.setQuadGroups(m ? m->devGroups : std::nullopt);
  // Every topic is unsubscribed first, so a flag that changes does not leave its old topic
  // subscribed.
  for (auto t : {SubscribeTopicName::DevHasInDoor, SubscribeTopicName::DevNotInDoor,
                 SubscribeTopicName::DevHasOutdoor, SubscribeTopicName::DevNotOutdoor,
                 SubscribeTopicName::DevHasBattery, SubscribeTopicName::DevNotBattery,
                 SubscribeTopicName::DevHasDoorbell, SubscribeTopicName::DevNotDoorbell})
    AppUtils::unSubscribeTopic(t);
  topic(indoor, SubscribeTopicName::DevHasInDoor, SubscribeTopicName::DevNotInDoor);
  topic(outdoor, SubscribeTopicName::DevHasOutdoor, SubscribeTopicName::DevNotOutdoor);
  topic(battery, SubscribeTopicName::DevHasBattery, SubscribeTopicName::DevNotBattery);
  topic(doorbell, SubscribeTopicName::DevHasDoorbell, SubscribeTopicName::DevNotDoorbell);
}

std::optional<cloud::ErrorModel> DevicesManager::loadDeviceListReply(
    std::shared_ptr<const DevicesModel> model, std::optional<cloud::ErrorModel> error) {
  // An error is returned unchanged and nothing is loaded. A missing model becomes error -1, and
  // the list-loaded flag is set only after a successful load.
  if (error) return error;
  if (!model) return cloud::ErrorModel(-1, std::string(cloud::ErrorModel::kNoModelMessage));
  loadLocalData(model.get());
  setHaveLoadDevicesListSuccess(true);
  return std::nullopt;
}

DevicesManager::Ids DevicesManager::removeDeviceId(const std::string& deviceId) {
  std::lock_guard lock(mutex_);
  // The record is dropped only for an id in devicesArray_. The camera lists lose their first copy
  // of the id regardless, and pinnerArray_ is left as it is.
  if (contains(devicesArray_, deviceId)) {
    eraseFirst(devicesArray_, deviceId);
    records_.erase(deviceId);
  }
  eraseFirst(camerasArray_, deviceId);
  eraseFirst(hostCamerasArray_, deviceId);
  eraseFirst(sharedCamerasArray_, deviceId);
  return devicesArray_;
}

std::optional<std::string> DevicesManager::batteryGetParrentDId(const std::string& deviceId) const {
  std::lock_guard lock(mutex_);
  // Returns the first gateway, in devicesArray_ order, whose slaves list the id. The answer is
  // that gateway's own deviceId field, which may itself be absent.
  for (const auto& id : devicesArray_) {
    auto it = records_.find(id);
    if (it == records_.end()) continue;
    auto general = it->second->devGeneral();
    if (!general || general->deviceType != DeviceModeType::gateway || !general->slaves) continue;
    if (contains(*general->slaves, deviceId)) return general->deviceId;
  }
  return std::nullopt;
}

void DevicesManager::pinnerAddDevice(const std::string& deviceId) {
  std::lock_guard lock(mutex_);
  // Inserts at the front, so the newest pin ranks highest in homeListArray; an id already pinned
  // keeps its place.
  if (!contains(pinnerArray_, deviceId)) pinnerArray_.insert(pinnerArray_.begin(), deviceId);
}

void DevicesManager::pinnerDelDevice(const std::string& deviceId) {
  std::lock_guard lock(mutex_);
  if (!contains(pinnerArray_, deviceId)) return;
  eraseFirst(pinnerArray_, deviceId);
  // May create a record for the id just to reset its rank.
  recordLocked(deviceId)->setPinnerNumber(CameraInfomation::kNotPinned);
}

// Clears the table and every list but leaves both flags as they are.
void DevicesManager::clearAccountCameras() {
  std::lock_guard lock(mutex_);
  camerasArray_.clear();
  hostCamerasArray_.clear();
  sharedCamerasArray_.clear();
  records_.clear();
  pinnerArray_.clear();
  devicesArray_.clear();
}

// Only devicesArray_ is cleared; records and the camera and pin lists remain until the next load
// or clearAccountCameras.
void DevicesManager::sessionDidLogout() {
  std::lock_guard lock(mutex_);
  setNickname_ = true;
  haveLoadDevicesListSuccess_ = false;
  devicesArray_.clear();
}

}  // namespace norvale::devices
