/*
 * Keeps one CameraConnectionModel per listed device, dials cameras through the player bridge on
 * the dial queue, and turns the bridge's connection-state messages into record statuses and
 * notifications. Failure reports come back to the manager itself as notifications, which queue a
 * redial or a disconnect after a delay. The record list, account_, pendingRedials_, manualFlag_
 * and wakeUpTimers_ are guarded by mutex_, and facts and bridge calls are made outside it. Delayed
 * work checks the alive_ token against destruction and the account_ counter, which Clean bumps,
 * against sign-out. Battery cameras are woken by repeating timers until their connected state
 * arrives.
 */
#include "session/connection/kr_connection_manager.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/dlog.h"
#include "session/wire/device_wire.h"

namespace norvale::session {
namespace {

// The integer value of a text as the windows give it: leading digits, 0 without.
int intValue(const std::string& text) { return static_cast<int>(std::strtol(text.c_str(), nullptr, 10)); }

}  // namespace

KRConnectionManager::KRConnectionManager(std::shared_ptr<CameraFacts> facts,
                                         std::shared_ptr<PlayerBridge> bridge, platform::MainQueue& mainQueue,
                                         platform::NotificationCenter& center, DialQueue dialQueue)
    : facts_(std::move(facts)),
      bridge_(std::move(bridge)),
      mainQueue_(mainQueue),
      center_(center),
      dialQueue_(std::move(dialQueue)) {
  // The bridge reports messages and AV data through this delegate into YFReceiveMsgDataWithSN and
  // YFReceiveAVDataWithSN; the destructor clears it first.
  bridge_->setDelegate(this);
  disconnectionSub_ =
      center_.addObserver(DisconnectionKey, std::nullopt, [this](const platform::Notification& n) {
        if (!n.object) return;
        after(kDisconnectDelay, [this, id = *n.object] { disConnectedWithCamID(id); });
      });
  reconnectionSub_ =
      center_.addObserver(KreconnectionKey, std::nullopt, [this](const platform::Notification& n) {
        if (!n.object) return;
        std::uint64_t account = 0;
        {
          // Several failure reports of one attempt (a requested disconnect after
          // a refused authentication, say) make one redial, not parallel chains.
          std::lock_guard l(mutex_);
          if (!pendingRedials_.insert(*n.object).second) return;
          // The account at the time of the report is kept, so a Clean during kRedialDelay drops
          // the redial.
          account = account_;
        }
        after(kRedialDelay, [this, account, id = *n.object] {
          {
            std::lock_guard l(mutex_);
            if (account != account_) return;  // Clean forgot it already
            pendingRedials_.erase(id);
          }
          connectWithCameraID(id);
        });
      });
  forceSub_ = center_.addObserver(KForceReconnectKey, std::nullopt, [this](const platform::Notification& n) {
    if (n.object) forceReConectedWithCameraID(*n.object);
  });
  // The record list starts from the device list; no camera is dialled here.
  loadCameras();
}

// The delegate and subscriptions go first, so no bridge message or notification reaches a manager
// being destroyed; the wake-up timers are then ended as Clean ends them.
KRConnectionManager::~KRConnectionManager() {
  bridge_->setDelegate(nullptr);
  disconnectionSub_.reset();
  reconnectionSub_.reset();
  forceSub_.reset();
  destoryWakeUpTimer();
}

// Each delayed task holds only a weak reference to alive_, so a task that fires after destruction
// does nothing.
void KRConnectionManager::after(std::chrono::milliseconds delay, std::function<void()> task) {
  mainQueue_.postAfter(delay, [alive = std::weak_ptr<int>(alive_), task = std::move(task)] {
    if (alive.lock()) task();
  });
}

std::uint64_t KRConnectionManager::currentAccount() const {
  std::lock_guard l(mutex_);
  return account_;
}

// account_ only grows, so any Clean after the capture makes this true.
bool KRConnectionManager::signedOutSince(std::uint64_t account) const { return currentAccount() != account; }

// The account is read when the task is scheduled, not when it runs.
void KRConnectionManager::afterInAccount(std::chrono::milliseconds delay, std::function<void()> task) {
  const std::uint64_t account = currentAccount();
  after(delay, [this, account, task = std::move(task)] {
    if (!signedOutSince(account)) task();
  });
}

void KRConnectionManager::post(const char* name, const std::string& id) { center_.post(name, id); }

// ---- lists ----

std::vector<KRConnectionManager::ModelPtr> KRConnectionManager::cameraList() const {
  std::lock_guard l(mutex_);
  return cameraList_;
}

// Linear scan returning the first record with the id, or nullptr for an unknown id.
KRConnectionManager::ModelPtr KRConnectionManager::modelFoeCameraID(const std::string& id) const {
  std::lock_guard l(mutex_);
  for (const auto& m : cameraList_)
    if (m->cameraID() == id) return m;
  return nullptr;
}

// An unknown id reports kNoRecord (0), which matches no real status in statusIs.
std::int64_t KRConnectionManager::statusForCamera(const std::string& id) const {
  auto m = modelFoeCameraID(id);
  return m ? m->status() : CameraConnectionModel::kNoRecord;
}

std::shared_ptr<KRGetPlayUrlManager> KRConnectionManager::urlManagerWithCamerID(const std::string& id) const {
  auto m = modelFoeCameraID(id);
  return m ? m->urlManager() : nullptr;
}

bool KRConnectionManager::statusIs(const std::string& id, std::int64_t status) const {
  return statusForCamera(id) == status;
}

// Only code 2 counts as online, so upgrading (4) and hibernating (8) cameras are not dialled.
bool KRConnectionManager::cameraIsOnline(const std::string& id) { return facts_->onlineCode(id) == 2; }
bool KRConnectionManager::cameraIsHibernate(const std::string& id) { return facts_->onlineCode(id) == 8; }
// A share whose grant has lapsed; such ids get no new record and are never dialled.
bool KRConnectionManager::cameraIsShareDeleted(const std::string& id) {
  return facts_->isShareDevice(id) && !facts_->isShareValid(id);
}

bool KRConnectionManager::isTheSuperDevOfCurrentBcam(const std::string& id) {
  // Any non-empty id returns false here; only an empty id goes on to scan the list for a shared
  // battery camera.
  if (!id.empty()) return false;
  for (const auto& d : facts_->devicesArray())
    if (facts_->isBatteryCam(d) && facts_->isShareDevice(d)) return true;
  return false;
}

// Rebuilds the record list when its ids differ from the device list. Example: records {A,B} with
// list {B,A} end at the early return, while list {A,B,C} adds an idle record for C and leaves A
// and B as they are.
void KRConnectionManager::loadCameras() {
  const auto ids = facts_->devicesArray();
  auto listed = [&](const std::string& id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
  auto records = cameraList();
  bool same = records.size() == ids.size();
  for (const auto& m : records)
    if (!listed(m->cameraID())) same = false;
  if (same) return;

  std::vector<std::string> keep;  // decided outside the lock: the facts may call far
  for (const auto& m : records)
    if (!listed(m->cameraID()) && isTheSuperDevOfCurrentBcam(m->cameraID())) keep.push_back(m->cameraID());
  std::vector<std::string> fresh;
  for (const auto& id : ids)
    if (!cameraIsShareDeleted(id)) fresh.push_back(id);

  std::vector<std::string> removed;
  {
    std::lock_guard l(mutex_);
    std::erase_if(cameraList_, [&](const ModelPtr& m) {
      const std::string id = m->cameraID();
      if (listed(id) || std::find(keep.begin(), keep.end(), id) != keep.end()) return false;
      removed.push_back(id);
      return true;
    });
    // recordLocked returns existing records unchanged, so only new ids get an idle record.
    for (const auto& id : fresh) recordLocked(id);
  }
  // Removed records are already out of the list; their sessions are closed only after
  // kRemovalDelay, outside the lock.
  for (const auto& id : removed) after(kRemovalDelay, [this, id] { disConnectedWithCamID(id); });
}

// The caller must hold mutex_. New records start idle (5) with auto-reconnect off.
KRConnectionManager::ModelPtr KRConnectionManager::recordLocked(const std::string& id) {
  for (const auto& m : cameraList_)
    if (m->cameraID() == id) return m;
  auto m = std::make_shared<CameraConnectionModel>(id);
  m->setStatus(CameraConnectionModel::kIdle);
  cameraList_.push_back(m);
  return m;
}

void KRConnectionManager::resetConnection() {
  // Auto-reconnect goes off before each disconnect, so the disconnect's own state report posts no
  // redial.
  for (const auto& m : cameraList()) {
    m->setStatus(CameraConnectionModel::kIdle);
    m->setAutoReconnectEnable(false);
    bridge_->disConnectWithDeviceID(m->cameraID());
  }
}

void KRConnectionManager::Clean() {
  {
    std::lock_guard l(mutex_);
    // Bumping the account first makes every pending redial, queued dial, wake-up answer and
    // afterInAccount task of the old account drop out.
    ++account_;
    pendingRedials_.clear();
  }
  resetConnection();
  destoryWakeUpTimer();  // a wake-up never outlives the account
  {
    std::lock_guard l(mutex_);
    cameraList_.clear();
  }
  // The observer tables are emptied too, so observers must register again after sign-out.
  blockAVTable_.clear();
  blockMsgTable_.clear();
}

// ---- dialling ----

void KRConnectionManager::connectWithCameraID(const std::string& id) {
  {
    std::lock_guard l(mutex_);
    // tempFlagTrigleCameraID blocks every connect of that id, automatic redials included, for
    // kManualFlagHold.
    if (!manualFlag_.empty() && manualFlag_ == id) return;
  }
  auto model = modelFoeCameraID(id);
  const int type = facts_->cameraType(id);
  // Types 4 and 5 are never switched on here; their switch is on only when set elsewhere, as
  // batterySingleConnectWithCmaeraId does.
  if (model && type != 4 && type != 5) model->setAutoReconnectEnable(true);
  if (type == 3 || type == 6) {
    connectBatteryThroughGateway(model, id);
    return;
  }
  if (type == 4 || type == 5) {
    // With the switch on, a type 4 or 5 camera is dialled like any other; otherwise the bridge
    // only gets the server list and no dial starts.
    if (model && model->autoReconnectEnable()) {
      ConnectedModel(model);
    } else {
      if (model) model->setAutoReconnectEnable(false);
      bridge_->setSvervInfo(id, facts_->p2pServerUrl(id).value_or(""));
    }
    return;
  }
  // A null model (an unlisted id) ends at ConnectedModel's null check.
  ConnectedModel(model);
}

void KRConnectionManager::dialRecord(const ModelPtr& model, const std::string& dialId,
                                     const std::string& serverOf) {
  // The server list comes from serverOf while the dial goes to dialId, so a shared battery gateway
  // is dialled with its sub camera's servers.
  const std::string servers = facts_->p2pServerUrl(serverOf).value_or("");
  const std::uint64_t account = currentAccount();
  dialQueue_([this, alive = std::weak_ptr<int>(alive_), account, model, dialId, servers] {
    if (!alive.lock()) return;
    // A dial queued before sign-out must not reach the old account's camera.
    if (signedOutSince(account)) return;
    // Connecting is set only when the queued task runs, just before the bridge dial.
    model->setStatus(CameraConnectionModel::kConnecting);
    bridge_->connectWithDeviceId(dialId, servers);
  });
}

void KRConnectionManager::ConnectedModel(const ModelPtr& model) {
  if (!model) return;
  // A gateway record dialled for a shared battery camera skips the gateway's own share and online
  // checks and follows its sub camera instead.
  if (model->isSharedBatteryGateway()) {
    gatewayConnectedModel(model);
    return;
  }
  const std::string id = model->cameraID();
  if (cameraIsShareDeleted(id)) return;
  const std::int64_t status = model->status();
  // Already connected: a type 8 gateway hands the connected state on to its sub-devices again,
  // with the gateway marked visited so a loop back to it stops; nothing is dialled.
  if (status == CameraConnectionModel::kConnected) {
    if (facts_->cameraType(id) == 8) {
      std::set<std::string> visited{id};
      for (const auto& sub : facts_->gatewaySubDevices(id))
        applyState(wire::E_CONN_STATUS_CONNECTED, sub, visited);
    }
    return;
  }
  if (status == CameraConnectionModel::kConnecting) return;
  // Hibernation (code 8) is checked before online, so a sleeping camera shows as failed (3) rather
  // than offline (4).
  if (cameraIsHibernate(id)) {
    model->setStatus(CameraConnectionModel::kFailed);
    post(kShouldUpdateOnlineStatusKey, id);
    return;
  }
  if (!cameraIsOnline(id)) {
    model->setStatus(CameraConnectionModel::kOffline);
    post(kShouldUpdateOnlineStatusKey, id);
    return;
  }
  dialRecord(model, id, id);
}

void KRConnectionManager::connectBatteryThroughGateway(const ModelPtr& camera, const std::string& id) {
  const std::string gatewayId = facts_->batteryParentId(id);
  if (gatewayId.empty()) {
    // No listed gateway carries the camera: there is nothing to dial, and
    // dialling the empty id would only fail again and again.
    if (camera) {
      camera->setStatus(CameraConnectionModel::kFailed);
      post(kShouldUpdateOnlineStatusKey, id);
    }
    return;
  }
  auto gateway = modelFoeCameraID(gatewayId);
  // An unshared battery camera is reached through the gateway's own record; if the gateway has no
  // record, nothing happens.
  if (!facts_->isShareDevice(id)) {
    if (gateway) ConnectedModel(gateway);
    return;
  }
  if (!gateway) {
    std::lock_guard l(mutex_);
    gateway = recordLocked(gatewayId);
  }
  // A gateway record holds one sub id, so a later shared camera on the same gateway replaces it.
  gateway->setIsSharedBatteryGateway(true);
  gateway->setSubDevID(id);
  ConnectedModel(gateway);
}

void KRConnectionManager::gatewayConnectedModel(const ModelPtr& gateway) {
  const std::string sub = gateway->subDevID();
  const std::int64_t status = gateway->status();
  // The sub camera's online code decides, and a gateway that is already connected or connecting is
  // not dialled again.
  if (!cameraIsOnline(sub) || status == CameraConnectionModel::kConnected ||
      status == CameraConnectionModel::kConnecting)
    return;
  dialRecord(gateway, gateway->cameraID(), sub);
}

void KRConnectionManager::disConnectedWithCamID(const std::string& id) {
  // Only the bridge session is closed; the record's status changes when the resulting state report
  // arrives.
  bridge_->disConnectWithDeviceID(id);
}

void KRConnectionManager::forceReConectedWithCameraID(const std::string& id) {
  disConnectedWithCamID(id);
  // The switch goes off so the disconnect's report posts no redial; connectWithCameraID turns it
  // back on for types other than 4 and 5.
  if (auto m = modelFoeCameraID(id)) m->setAutoReconnectEnable(false);
  afterInAccount(kDisconnectDelay, [this, id] { connectWithCameraID(id); });
}

void KRConnectionManager::forceDisconenct(const std::string& id) {
  if (auto m = modelFoeCameraID(id)) m->setAutoReconnectEnable(false);
  stopWakeUp(id);
  // The bridge disconnect runs later on the main queue, after the switch is already off.
  mainQueue_.post([this, alive = std::weak_ptr<int>(alive_), id] {
    if (alive.lock()) bridge_->disConnectWithDeviceID(id);
  });
}

void KRConnectionManager::autoReconnected(const std::string& id) {
  afterInAccount(kRedialDelay, [this, id] { connectWithCameraID(id); });
}

void KRConnectionManager::reConnection() {
  for (const auto& m : cameraList()) connectWithCameraID(m->cameraID());
}

void KRConnectionManager::DisconnectAllcam() {
  for (const auto& m : cameraList()) {
    m->setAutoReconnectEnable(false);
    // Records already in status 6 are not disconnected again.
    if (m->status() != CameraConnectionModel::kDisconnected) bridge_->disConnectWithDeviceID(m->cameraID());
  }
}

void KRConnectionManager::connctAllCAm() {
  // Every camera that is not connected: those dialling at the loss had their
  // dial broken by the disconnect and would otherwise stay "connecting".
  for (const auto& m : cameraList()) {
    if (m->status() == CameraConnectionModel::kConnected) continue;
    if (m->status() == CameraConnectionModel::kConnecting) m->setStatus(CameraConnectionModel::kIdle);
    connectWithCameraID(m->cameraID());
  }
}

void KRConnectionManager::networkChangeAction() {
  // DisconnectAllcam turns every switch off, so the disconnects queue no per-camera redials;
  // reConnection turns them back on through connectWithCameraID.
  DisconnectAllcam();
  afterInAccount(kRedialDelay, [this] { reConnection(); });
}

void KRConnectionManager::tempFlagTrigleCameraID(const std::string& id) {
  {
    std::lock_guard l(mutex_);
    // Only one id is held at a time: a second call replaces the first.
    manualFlag_ = id;
  }
  // The delayed clear empties whatever id is held at that moment, so an earlier call's timer can
  // end a later call's hold early.
  after(kManualFlagHold, [this] {
    std::lock_guard l(mutex_);
    manualFlag_.clear();
  });
}

// ---- battery cameras ----

void KRConnectionManager::batterySingleBeginConnect(const std::string& id) {
  const std::uint64_t account = currentAccount();
  facts_->batterySingleWakeUp(
      id, [this, alive = std::weak_ptr<int>(alive_), account, id](const std::string& answer) {
        // An answer arriving after sign-out would start a timer nothing stops.
        if (!alive.lock() || answer != "yes" || signedOutSince(account)) return;
        batterySingleConnectWithCmaeraId(id);
        // Only a state 10 ends a wake-up, and a camera already connected sends
        // none: its timer would wake it every second for the rest of the session.
        if (statusIs(id, CameraConnectionModel::kConnected)) return;
        battreySingleWakeupSchedule(id);
      });
}

void KRConnectionManager::batterySingleConnectWithCmaeraId(const std::string& id) {
  auto m = modelFoeCameraID(id);
  if (!m) return;
  // Unknown ids are ignored; switching auto-reconnect on is what lets a later redial reach a type
  // 4 or 5 camera.
  m->setAutoReconnectEnable(true);
  ConnectedModel(m);
}

void KRConnectionManager::batterySingleDisconenct(const std::string& id) {
  // The switch goes off before the disconnect so its report posts no redial, and the wake-up timer
  // ends first so it cannot wake the camera again.
  if (auto m = modelFoeCameraID(id)) m->setAutoReconnectEnable(false);
  stopWakeUp(id);
  disConnectedWithCamID(id);
}

void KRConnectionManager::battreySingleWakeupSchedule(const std::string& id) {
  auto action = [this, id](const std::shared_ptr<void>&, const std::any&) {
    // Each tick asks the cloud again and ignores the answer; the timer ends only through
    // stopWakeUp, a replacing schedule, destoryWakeUpTimer or the loss of alive_.
    facts_->batterySingleWakeUp(id, [](const std::string&) {});
  };
  auto timer = XTimer::scheduledTimerWithTimeInterval(kWakeUpInterval_s, std::weak_ptr<void>(alive_),
                                                      std::move(action), std::any(id), true, mainQueue_);
  // The timer stays stopped until it is stored, then starts 100 ms later from the main queue; if
  // it has no owner left by then, the weak pointer fails and it never starts.
  timer->stop();
  std::shared_ptr<XTimer> previous;
  {
    // One timer per camera: a second wake-up replaces (and ends) the first.
    std::lock_guard l(mutex_);
    previous = std::exchange(wakeUpTimers_[id], timer);
  }
  // The replaced timer is ended outside the lock.
  if (previous) endTimer(*previous);
  mainQueue_.postAfter(std::chrono::milliseconds(100), [weak = std::weak_ptr<XTimer>(timer)] {
    if (auto t = weak.lock()) t->reStart();
  });
}

void KRConnectionManager::stopWakeUp(const std::string& id) {
  std::shared_ptr<XTimer> timer;
  {
    std::lock_guard l(mutex_);
    auto it = wakeUpTimers_.find(id);
    if (it == wakeUpTimers_.end()) return;
    timer = std::move(it->second);
    wakeUpTimers_.erase(it);
  }
  // Ended outside the lock; an id with no timer returns early without doing anything.
  endTimer(*timer);
}

// A connected state reported through applyState ends the camera's wake-up.
void KRConnectionManager::inClassConnected(const std::string& id) { stopWakeUp(id); }

void KRConnectionManager::destoryWakeUpTimer() {
  std::map<std::string, std::shared_ptr<XTimer>> timers;
  {
    std::lock_guard l(mutex_);
    // Swapped out under the lock and ended outside it, so no timer is ended while mutex_ is held.
    timers.swap(wakeUpTimers_);
  }
  for (auto& [id, t] : timers) endTimer(*t);
}

void KRConnectionManager::endTimer(XTimer& timer) {
  timer.stop();
  timer.invalidate();
}

std::vector<std::string> KRConnectionManager::wakingCameras() const {
  std::lock_guard l(mutex_);
  std::vector<std::string> out;
  // std::map order: the ids come out sorted, not in scheduling order.
  for (const auto& [id, t] : wakeUpTimers_) out.push_back(id);
  return out;
}

// ---- states ----

std::string KRConnectionManager::connectStatus(std::int32_t state) {
  const auto name = wire::connStatusName(state);
  // States with no wire name are logged as "unknown".
  return name.empty() ? "unknown" : std::string(name);
}

void KRConnectionManager::handleConnectState(std::int32_t state, const std::string& id) {
  std::set<std::string> visited;
  applyState(state, id, visited);
}

void KRConnectionManager::applyState(std::int32_t state, const std::string& id,
                                     std::set<std::string>& visited) {
  // A gateway listed among its own sub-devices, directly or not, would relay for ever.
  if (!visited.insert(id).second) return;
  auto model = modelFoeCameraID(id);
  if (!model) return;
  DLOG_INFO("connect state ", id, ": ", connectStatus(state));
  // The redial request goes out before the status changes, for every state other than connected
  // and connecting (unknown states included), and only while the switch is on; pendingRedials_
  // folds repeated requests into one.
  if (state != wire::E_CONN_STATUS_CONNECTED && state != wire::E_CONN_STATUS_CONNECTING &&
      model->autoReconnectEnable())
    post(KreconnectionKey, id);
  bool disconnection = false;
  switch (state) {
    // An unknown state marks the record failed but posts no disconnection.
    case wire::E_CONN_STATUS_UNKNOWN:
      model->setStatus(CameraConnectionModel::kFailed);
      break;
    case wire::E_CONN_STATUS_CONNECTING:
      model->setStatus(CameraConnectionModel::kConnecting);
      break;
    case wire::E_CONN_STATUS_WRONG_TOKEN:
    case wire::E_CONN_STATUS_EXCEED_MAX_USER:
    case wire::E_CONN_STATUS_TIMEOUT:
      model->setStatus(CameraConnectionModel::kFailed);
      disconnection = true;
      break;
    case wire::E_CONN_STATUS_OFFLINE:
      model->setStatus(CameraConnectionModel::kOffline);
      disconnection = true;
      break;
    case wire::E_CONN_STATUS_DISCONNECT:
      model->setStatus(CameraConnectionModel::kDisconnected);
      disconnection = true;
      break;
    case wire::E_CONN_STATUS_CONNECTED:
      model->setStatus(CameraConnectionModel::kConnected);
      inClassConnected(id);
      break;
    default:
      break;
  }
  // Example: a timeout with the switch on posts both a redial request and a disconnection for the
  // id.
  if (disconnection) post(DisconnectionKey, id);
  // A battery camera stops after its own status is set: no online-status notification and no
  // relay.
  if (facts_->isBatteryCam(id)) return;
  // A shared battery gateway passes the state to its sub camera, and the online-status post names
  // the sub camera instead of the gateway.
  if (model->isSharedBatteryGateway()) {
    const std::string sub = model->subDevID();
    applyState(state, sub, visited);
    post(kShouldUpdateOnlineStatusKey, sub);
  } else {
    post(kShouldUpdateOnlineStatusKey, id);
  }
  // Example: gateway G (type 8) with sub-devices S1 and S2 reports connected. G is set connected
  // and its update posted, then S1 and S2 are set connected if they have records; a battery
  // sub-device stops after its status.
  if (facts_->cameraType(id) == 8)
    for (const auto& sub : facts_->gatewaySubDevices(id)) applyState(state, sub, visited);
}

void KRConnectionManager::handlePlayStatus(const std::uint8_t* reply, std::uint32_t size,
                                           const std::string& id) {
  // Empty replies are ignored; only a first byte of 0 sets playing, and nothing here sets it back
  // to false.
  if (!reply || size < 1) return;
  auto m = modelFoeCameraID(id);
  if (m && reply[0] == 0) m->setIsPlaying(true);
}

void KRConnectionManager::updateLocalPlayUrl(const std::string& cameraId, bool isInLAN,
                                             const std::string& localUrl) {
  auto m = modelFoeCameraID(cameraId);
  if (!m) return;
  m->setPlayUrl(localUrl);
  m->setIsInLAN(isInLAN);
  // A LAN address marks the record connected; outside the LAN only the URL and the LAN flag
  // change.
  if (isInLAN) {
    m->setStatus(CameraConnectionModel::kConnected);
    post(kShouldUpdateOnlineStatusKey, cameraId);
  }
}

void KRConnectionManager::YFReceiveMsgDataWithSN(const char* deviceId, std::uint32_t msgType,
                                                 const std::uint8_t* msg, std::uint32_t msgSize,
                                                 const char* subDevId, std::uint32_t subDevIndex) {
  // A null device id becomes the empty string, which matches no record.
  const std::string id = deviceId ? deviceId : "";
  // A connection-state message needs at least four bytes for its code.
  if (msgType == wire::E_MSG_CONN_STATUS && msg && msgSize >= 4)
    handleConnectState(static_cast<std::int32_t>(wire::readU32(msg)), id);
  else if (msgType == wire::E_MSG_VIDEO_START_RESP)
    handlePlayStatus(msg, msgSize, id);
  // Every message, handled or not, then reaches the observers, after the record's status has been
  // updated.
  blockMsgTable_.dispatch(deviceId, msgType, msg, msgSize, subDevId, subDevIndex);
}

void KRConnectionManager::YFReceiveAVDataWithSN(const char* deviceId, const std::uint8_t* data,
                                                std::uint32_t dataSize) {
  // AV data goes straight to the observers.
  blockAVTable_.dispatch(deviceId, data, dataSize);
}

// ---- observers ----

void KRConnectionManager::addMsgObserver(const std::shared_ptr<const void>& observer, MsgCallback callback) {
  // Observers are held by shared pointer and removed by raw address.
  blockMsgTable_.add(observer, std::move(callback));
}

void KRConnectionManager::addAVObserver(const std::shared_ptr<const void>& observer, AVCallback callback) {
  blockAVTable_.add(observer, std::move(callback));
}

void KRConnectionManager::removeObserverMsg(const void* observer) { blockMsgTable_.remove(observer); }

void KRConnectionManager::removeAVObserver(const void* observer) { blockAVTable_.remove(observer); }

void KRConnectionManager::removeDataCallBack(const void* observer) {
  removeObserverMsg(observer);
  removeAVObserver(observer);
}

std::size_t KRConnectionManager::observerCount() const {
  // The sum of both tables' counts.
  return blockMsgTable_.count() + blockAVTable_.count();
}

// Only the message table is checked.
bool KRConnectionManager::isObserver(const void* observer) const { return blockMsgTable_.contains(observer); }

// ---- commands ----

void KRConnectionManager::playPrivateStreamWithCameraID(const std::string& id,
                                                        const std::optional<std::string>& resolution) {
  // Ignored unless the record is connected (2).
  if (!statusIs(id, CameraConnectionModel::kConnected)) return;
  // An absent or empty resolution sends -1; otherwise intValue takes the leading digits, so "720p"
  // gives 720 and "hd" gives 0.
  bridge_->playVideoDeviceId(id, resolution && !resolution->empty() ? intValue(*resolution) : -1);
}

void KRConnectionManager::stopPlayPrivateStreamWithCameraID(const std::string& id) {
  if (!statusIs(id, CameraConnectionModel::kConnected)) return;
  bridge_->stopPlayVideoDeviceId(id);
  DLOG_DEBUG("stopPlayVideo");
}

void KRConnectionManager::startAudio(const std::string& id) {
  if (statusIs(id, CameraConnectionModel::kConnected)) bridge_->startPlayAudioWithDeviceId(id);
}
void KRConnectionManager::stopAudio(const std::string& id) {
  if (statusIs(id, CameraConnectionModel::kConnected)) bridge_->stopPlayAudioWithDeviceId(id);
}
void KRConnectionManager::changeResolution(const std::string& id, const std::string& quality) {
  // Unlike play and audio, the quality change and the commands below go to the bridge with no
  // status check.
  bridge_->changeVideoWithCameraID(id, intValue(quality));
}
void KRConnectionManager::cameraPtzControlEnd(const std::string& id) {
  bridge_->turnContinueStopDeviceId(id);
}
void KRConnectionManager::FocusInStartDeviceId(const std::string& id) { bridge_->FocusInStartDeviceId(id); }
void KRConnectionManager::FocusOutStartDeviceId(const std::string& id) { bridge_->FocusOutStartDeviceId(id); }
void KRConnectionManager::ZoomInStartDeviceId(const std::string& id) { bridge_->ZoomInStartDeviceId(id); }
void KRConnectionManager::ZoomOutStartDeviceId(const std::string& id) { bridge_->ZoomOutStartDeviceId(id); }
void KRConnectionManager::ZoomFocusStopDeviceId(const std::string& id) { bridge_->ZoomFocusStopDeviceId(id); }
void KRConnectionManager::startTalk(const std::string& id) { bridge_->startTalkWithDeviceId(id); }
void KRConnectionManager::stopTalk(const std::string& id) { bridge_->stopTalkWithDeviceId(id); }
void KRConnectionManager::wakeUpBCam(const std::string& id) { bridge_->wakeUpBatteryCam(id); }
void KRConnectionManager::BcamSleep(const std::string& id) { bridge_->camSleep(id); }
void KRConnectionManager::batterySingleUpgagrade(const std::string& id) { bridge_->batterySingleUpgade(id); }
void KRConnectionManager::batterySingleRefactory(const std::string& id) {
  bridge_->batterySingleRefactory(id);
}
void KRConnectionManager::batterySingleSnapshot(const std::string& id) { bridge_->batterySingleSnapshot(id); }
void KRConnectionManager::remoteTFCardToggleWithCameraID(const std::string& id) {
  bridge_->remoteTFCardToggleWithCameraID(id);
}
void KRConnectionManager::openRemoteTFTcpConnection(const std::string& id) {
  bridge_->openRemoteTFTcpConnection(id);
}
void KRConnectionManager::closeRemoteTFTcpConnection(const std::string& id) {
  bridge_->closeRemoteTFTcpConnection(id);
}

}  // namespace norvale::session
