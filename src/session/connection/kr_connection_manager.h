#pragma once
// KRConnectionManager: keeps every camera of the signed-in account dialled.
// One connection record per camera of the device list; the one player bridge
// (whose delegate it is); connection states mapped to record statuses and
// notifications; the reconnect policy; the fan-out of device messages and
// audio/video packets to observers; battery cameras (woken through the cloud)
// and gateways (whose states reach their sub-devices).
//
// Notifications (object: the camera id) on the given centre:
//   "kShouldUpdateOnlineStatusKey"  a camera's row needs refreshing
//   "DisconnectionKey"              a connection failed or dropped: disconnect 0.3 s later
//   "KreconnectionKey"              auto-reconnect: dial again 1.0 s later
//   "KForceReconnectKey"            disconnect now, dial 0.3 s later
// At most one redial is pending per camera. Sign-out (Clean) drops what the
// signed-out account still had coming: queued dials, pending redials and
// wake-up answers.
//
// Threads: the windows call from the main thread; dials run on the dial
// queue; the delegate methods (and with them state changes, notifications
// and observer callbacks) run on the device-session threads. The record list
// is guarded by one lock, each observer table by its own; none is held while
// calling out; records guard themselves. Delayed work runs on the main queue.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "foundation/x_timer.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"
#include "session/connection/camera_connection_model.h"
#include "session/connection/camera_facts.h"
#include "session/connection/player_bridge.h"

namespace norvale::session {

inline constexpr const char* kShouldUpdateOnlineStatusKey = "kShouldUpdateOnlineStatusKey";
inline constexpr const char* DisconnectionKey = "DisconnectionKey";
inline constexpr const char* KreconnectionKey = "KreconnectionKey";
inline constexpr const char* KForceReconnectKey = "KForceReconnectKey";

class KRConnectionManager final : public YFManagementProtocol {
 public:
  using MsgCallback =
      std::function<void(const char* deviceId, std::uint32_t msgType, const std::uint8_t* msg,
                         std::uint32_t msgSize, const char* subDevId, std::uint32_t subDevIndex)>;
  using AVCallback =
      std::function<void(const char* deviceId, const std::uint8_t* data, std::uint32_t dataSize)>;
  // Runs a dial task on a background queue.
  using DialQueue = std::function<void(std::function<void()>)>;
  using ModelPtr = std::shared_ptr<CameraConnectionModel>;

  static constexpr std::chrono::milliseconds kDisconnectDelay{300};
  static constexpr std::chrono::milliseconds kRedialDelay{1000};
  static constexpr std::chrono::milliseconds kRemovalDelay{100};
  static constexpr std::chrono::milliseconds kManualFlagHold{2000};
  static constexpr double kWakeUpInterval_s = 1.0;

  // The process's manager over the device layer, its bridge and the shared
  // main queue; created on first use.
  static KRConnectionManager& shareInstance();

  // Makes itself the bridge's delegate, observes its three notifications and
  // loads the cameras. Everything given must outlive the manager.
  KRConnectionManager(std::shared_ptr<CameraFacts> facts, std::shared_ptr<PlayerBridge> bridge,
                      platform::MainQueue& mainQueue, platform::NotificationCenter& center,
                      DialQueue dialQueue);
  ~KRConnectionManager() override;
  KRConnectionManager(const KRConnectionManager&) = delete;
  KRConnectionManager& operator=(const KRConnectionManager&) = delete;

  // Lists.
  void loadCameras();
  void Clean();
  void resetConnection();
  ModelPtr modelFoeCameraID(const std::string& id) const;
  std::int64_t statusForCamera(const std::string& id) const;
  std::shared_ptr<KRGetPlayUrlManager> urlManagerWithCamerID(const std::string& id) const;
  std::vector<ModelPtr> cameraList() const;
  bool cameraIsOnline(const std::string& id);
  bool cameraIsHibernate(const std::string& id);
  bool cameraIsShareDeleted(const std::string& id);
  bool isTheSuperDevOfCurrentBcam(const std::string& id);

  // Dialling and disconnecting.
  void connectWithCameraID(const std::string& id);
  void ConnectedModel(const ModelPtr& model);
  void disConnectedWithCamID(const std::string& id);
  void forceReConectedWithCameraID(const std::string& id);
  void forceDisconenct(const std::string& id);
  void autoReconnected(const std::string& id);
  void reConnection();
  void DisconnectAllcam();
  void connctAllCAm();
  void networkChangeAction();
  void tempFlagTrigleCameraID(const std::string& id);
  bool networkChange() const { return networkChange_; }
  void setNetworkChange(bool v) { networkChange_ = v; }

  // Battery cameras.
  void batterySingleBeginConnect(const std::string& id);
  void batterySingleConnectWithCmaeraId(const std::string& id);
  void batterySingleDisconenct(const std::string& id);
  void battreySingleWakeupSchedule(const std::string& id);
  void inClassConnected(const std::string& id);
  // Stops every wake-up timer.
  void destoryWakeUpTimer();
  // Ids of the cameras being woken.
  std::vector<std::string> wakingCameras() const;

  // States.
  void handleConnectState(std::int32_t state, const std::string& id);
  void handlePlayStatus(const std::uint8_t* reply, std::uint32_t size, const std::string& id);
  static std::string connectStatus(std::int32_t state);

  // YFManagementProtocol.
  void YFReceiveMsgDataWithSN(const char* deviceId, std::uint32_t msgType, const std::uint8_t* msg,
                              std::uint32_t msgSize, const char* subDevId,
                              std::uint32_t subDevIndex) override;
  void YFReceiveAVDataWithSN(const char* deviceId, const std::uint8_t* data, std::uint32_t dataSize) override;
  void updateLocalPlayUrl(const std::string& cameraId, bool isInLAN, const std::string& localUrl) override;

  // Observers: held weakly by owner; a freed owner gets nothing more.
  void addMsgObserver(const std::shared_ptr<const void>& observer, MsgCallback callback);
  void addAVObserver(const std::shared_ptr<const void>& observer, AVCallback callback);
  void removeObserverMsg(const void* observer);
  void removeAVObserver(const void* observer);
  void removeDataCallBack(const void* observer);
  std::size_t observerCount() const;
  // Whether `observer` has a message handler here (Clean removes them all).
  bool isObserver(const void* observer) const;

  // Commands.
  void playPrivateStreamWithCameraID(const std::string& id, const std::optional<std::string>& resolution);
  void stopPlayPrivateStreamWithCameraID(const std::string& id);
  void startAudio(const std::string& id);
  void stopAudio(const std::string& id);
  void changeResolution(const std::string& id, const std::string& quality);
  void cameraPtzControlEnd(const std::string& id);
  void FocusInStartDeviceId(const std::string& id);
  void FocusOutStartDeviceId(const std::string& id);
  void ZoomInStartDeviceId(const std::string& id);
  void ZoomOutStartDeviceId(const std::string& id);
  void ZoomFocusStopDeviceId(const std::string& id);
  void startTalk(const std::string& id);
  void stopTalk(const std::string& id);
  void wakeUpBCam(const std::string& id);
  void BcamSleep(const std::string& id);
  void batterySingleUpgagrade(const std::string& id);
  void batterySingleRefactory(const std::string& id);
  void batterySingleSnapshot(const std::string& id);
  void remoteTFCardToggleWithCameraID(const std::string& id);
  void openRemoteTFTcpConnection(const std::string& id);
  void closeRemoteTFTcpConnection(const std::string& id);

  PlayerBridge& connectionManager() { return *bridge_; }

 private:
  // Observers held weakly by owner, one entry per owner: a second add
  // replaces the first callback. The entries are shared copy-on-write, so a
  // packet takes the lock only to copy one pointer; changes are rare.
  template <class Callback>
  class ObserverTable {
   public:
    struct Entry {
      std::weak_ptr<const void> owner;
      const void* key = nullptr;
      Callback callback;
    };
    using Entries = std::shared_ptr<const std::vector<Entry>>;

    void add(const std::shared_ptr<const void>& owner, Callback callback) {
      std::lock_guard l(mutex_);
      auto next = without(owner.get());
      next->push_back({owner, owner.get(), std::move(callback)});
      entries_ = std::move(next);
    }
    void remove(const void* key) {
      std::lock_guard l(mutex_);
      entries_ = without(key);
    }
    void clear() {
      std::lock_guard l(mutex_);
      entries_ = std::make_shared<const std::vector<Entry>>();
    }
    Entries snapshot() const {
      std::lock_guard l(mutex_);
      return entries_;
    }
    bool contains(const void* key) const {
      const auto entries = snapshot();
      return std::any_of(entries->begin(), entries->end(),
                         [key](const Entry& e) { return e.key == key && !e.owner.expired(); });
    }
    std::size_t count() const {
      const auto entries = snapshot();
      return static_cast<std::size_t>(
          std::count_if(entries->begin(), entries->end(), [](const Entry& e) { return !e.owner.expired(); }));
    }
    // Calls every entry whose owner still lives, keeping the owner alive
    // during its call; never under the lock.
    template <class... Args>
    void dispatch(const Args&... args) const {
      const auto entries = snapshot();
      for (const auto& e : *entries)
        if (const auto owner = e.owner.lock()) e.callback(args...);
    }

   private:
    // The entries but `key`'s and the freed ones'; the caller holds the lock.
    std::shared_ptr<std::vector<Entry>> without(const void* key) const {
      auto next = std::make_shared<std::vector<Entry>>();
      next->reserve(entries_->size() + 1);
      for (const auto& e : *entries_)
        if (e.key != key && !e.owner.expired()) next->push_back(e);
      return next;
    }

    mutable std::mutex mutex_;
    Entries entries_ = std::make_shared<const std::vector<Entry>>();
  };

  // Stops a timer for good.
  static void endTimer(XTimer& timer);
  // The record of `id`, made idle and appended when there is none; the
  // caller holds mutex_.
  ModelPtr recordLocked(const std::string& id);
  void applyState(std::int32_t state, const std::string& id, std::set<std::string>& visited);
  void post(const char* name, const std::string& id);
  void after(std::chrono::milliseconds delay, std::function<void()> task);
  std::uint64_t currentAccount() const;
  bool signedOutSince(std::uint64_t account) const;
  // As after(), dropped when the account was signed out meanwhile.
  void afterInAccount(std::chrono::milliseconds delay, std::function<void()> task);
  void dialRecord(const ModelPtr& model, const std::string& dialId, const std::string& serverOf);
  void connectBatteryThroughGateway(const ModelPtr& camera, const std::string& id);
  void gatewayConnectedModel(const ModelPtr& gateway);
  void stopWakeUp(const std::string& id);
  bool statusIs(const std::string& id, std::int64_t status) const;

  std::shared_ptr<CameraFacts> facts_;
  std::shared_ptr<PlayerBridge> bridge_;
  platform::MainQueue& mainQueue_;
  platform::NotificationCenter& center_;
  DialQueue dialQueue_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // delayed work checks it; timers target it

  ObserverTable<MsgCallback> blockMsgTable_;
  ObserverTable<AVCallback> blockAVTable_;

  mutable std::mutex mutex_;
  std::vector<ModelPtr> cameraList_;
  std::map<std::string, std::shared_ptr<XTimer>> wakeUpTimers_;
  std::set<std::string> pendingRedials_;
  std::uint64_t account_ = 0;  // counts sign-outs
  std::string manualFlag_;
  std::atomic<bool> networkChange_{false};

  platform::Subscription disconnectionSub_, reconnectionSub_, forceSub_;
};

}  // namespace norvale::session
