#pragma once
// CameraConnectionModel: the connection record of one camera, created and
// owned by the connection manager. It holds the status the windows show, the
// reconnect switch and the gateway relation of battery cameras; the P2P
// session itself lives in the device-session library under the camera id.
//
// Status codes: 0 no record, 1 connecting, 2 connected, 3 sleeping or failed,
// 4 offline, 5 idle, 6 disconnected.
//
// Threads: the manager changes records from the main thread, the dial queue
// and the device-session threads, so every field is guarded; each accessor
// may be called from any thread. Callbacks are never called under the lock.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace norvale::session {

class KRGetPlayUrlManager;

class CameraConnectionModel {
 public:
  using SuccessBlock = std::function<void(const std::string& playUrl)>;
  using FailedBlock = std::function<void()>;

  enum Status : std::int64_t {
    kNoRecord = 0,
    kConnecting = 1,
    kConnected = 2,
    kFailed = 3,
    kOffline = 4,
    kIdle = 5,
    kDisconnected = 6,
  };

  CameraConnectionModel() = default;
  explicit CameraConnectionModel(std::string cameraId) : cameraID_(std::move(cameraId)) {}
  CameraConnectionModel(const CameraConnectionModel&) = delete;
  CameraConnectionModel& operator=(const CameraConnectionModel&) = delete;

  // Status 5, and the play-URL resolver (if any) reset; the session is left alone.
  void disConnect();
  // Keeps or answers the play-address callbacks by quality (see the .cpp).
  void getPlayUrlWithQualityNum(const std::string& quality, SuccessBlock success, FailedBlock failed);
  void successBlock(SuccessBlock block);
  void failedBlock(FailedBlock block);
  void cleanBlock();
  void connect() {}
  void changeResolution() {}

  std::string cameraID() const;
  void setCameraID(std::string id);
  std::string playUrl() const;
  void setPlayUrl(std::string url);
  std::string subDevID() const;
  void setSubDevID(std::string id);
  std::string currentQuality() const;
  void setCurrentQuality(std::string quality);
  SuccessBlock resultSuccess() const;
  FailedBlock resultFailed() const;
  std::shared_ptr<KRGetPlayUrlManager> urlManager() const;
  void setUrlManager(std::shared_ptr<KRGetPlayUrlManager> manager);

  std::int64_t status() const { return status_; }
  void setStatus(std::int64_t status) { status_ = status; }
  bool isPlaying() const { return isPlaying_; }
  void setIsPlaying(bool v) { isPlaying_ = v; }
  bool isInLAN() const { return isInLAN_; }
  void setIsInLAN(bool v) { isInLAN_ = v; }
  bool isRelayType() const { return isRelayType_; }
  void setIsRelayType(bool v) { isRelayType_ = v; }
  bool autoReconnectEnable() const { return autoReconnectEnable_; }
  void setAutoReconnectEnable(bool v) { autoReconnectEnable_ = v; }
  bool isSharedBatteryGateway() const { return isSharedBatteryGateway_; }
  void setIsSharedBatteryGateway(bool v) { isSharedBatteryGateway_ = v; }

 private:
  mutable std::mutex mutex_;
  SuccessBlock resultSuccess_;
  FailedBlock resultFailed_;
  std::string cameraID_;
  std::string playUrl_;
  std::string subDevID_;
  std::string currentQuality_;
  std::shared_ptr<KRGetPlayUrlManager> urlManager_;
  std::atomic<std::int64_t> status_{kNoRecord};
  std::atomic<bool> isPlaying_{false};
  std::atomic<bool> isInLAN_{false};
  std::atomic<bool> isRelayType_{false};
  std::atomic<bool> autoReconnectEnable_{false};
  std::atomic<bool> isSharedBatteryGateway_{false};
};

}  // namespace norvale::session
