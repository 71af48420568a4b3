#pragma once
// PlayViewQueries: the play-data facade's camera questions and actions, by
// device id, for the windows and the connection layer. Every answer is read
// afresh from the device list manager's records; a missing record, block or
// field gives the fixed *missing* answer noted beside each question. Asking
// about an unknown id leaves an empty record behind (DevicesManager).
//
// Actions return at once. Their completions run where the cloud sender
// delivers replies (the main thread), or on the calling thread before the
// call returns when the failure is found before anything is sent (a device
// without a gateway or keep-alive address).
//
// Play addresses: up to three live-token attempts, the next only after a
// transient failure (time-out, lost or refused connection, HTTP 5xx); every
// call answers exactly once, within `playAddressTimeout` even when the
// sender never completes (a session-ending reply), with "timed out".
//
// Threads: any; no lock of its own beyond what the completion guard needs.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "camera/access_records.h"
#include "camera/camera_model.h"
#include "camera/quality_model.h"
#include "cloud/http_session.h"
#include "cloud/result_model.h"
#include "devices/device_list_fetcher.h"

namespace norvale::platform {
class MainQueue;
}

namespace norvale::devices {

class DevicesManager;
class DeviceNetManager;

class PlayViewQueries {
 public:
  using Text = std::optional<std::string>;
  using TextComplete = std::function<void(Text)>;
  using AddressComplete = std::function<void(Text address, Text errorText)>;
  using ServerComplete = std::function<void(Text server, Text stream, Text errorText)>;
  // The account service's token refresh: completes with its error, if any.
  using RefreshCall = std::function<void(std::function<void(std::optional<cloud::ErrorModel>)>)>;

  static constexpr std::chrono::milliseconds kDefaultPlayAddressTimeout{15000};
  static constexpr long kProbeTimeoutMs = 1000;

  // The facade over the shared manager, clients and main queue.
  static PlayViewQueries& sharedInstance();
  // Everything given must outlive the facade.
  PlayViewQueries(DevicesManager& devices, DeviceNetManager& gateway, DeviceListFetcher& fetcher,
                  platform::MainQueue& mainQueue);

  void setRefreshCall(RefreshCall call);
  bool hasRefreshCall() const;
  void setPlayAddressTimeout(std::chrono::milliseconds timeout);

  // Questions on the camera's settings record. Missing: absent, 0, false,
  // 1 (online status) or "480" (time zone).
  std::optional<std::vector<camera::QualityModel>> getCameraReslutionArray(const std::string& id);
  Text getCameraAccessKey(const std::string& id);
  Text cameraIsSupportPtz(const std::string& id);
  std::int64_t cameraIsSupportDuplexVoice(const std::string& id);
  std::int64_t cameraIsSupportSpeaker(const std::string& id);
  bool cameraIsSupportMic(const std::string& id);
  bool cameraIsSupportPrivLiveStream(const std::string& id);
  bool cameraIsSupportWhiteLightCtrl(const std::string& id);
  Text getCameraLocalNetwork(const std::string& id);
  Text getCameraLocalDirectProbeUrl(const std::string& id);
  Text getCameraWanIP(const std::string& id);
  std::string getCameraTzvalue(const std::string& id);
  Text cameraIsSupportUPNP(const std::string& id);
  std::int64_t cameraIsOnline(const std::string& id);
  std::int64_t CameraIsOnline(const std::string& id) { return cameraIsOnline(id); }

  // The same questions on the current camera (AppVariable's currentCameraId).
  // With no camera selected they answer as a missing link does (absent, or
  // 0), and look nothing up.
  std::optional<std::vector<camera::ViewAngle>> getCurrentAngleList();
  Text currentCameraIsSupportUPNP();
  Text currentCameraTFStatus();
  // 1 while the camera's cloud-storage plan is in service.
  std::int64_t currentCameraPlanIsVaild();

  // Application-wide answers, from the start-up configuration as NetAPI holds
  // it: the application's public address ("" until known), and the privacy
  // and terms pages (built-in until the start-up reply replaces them).
  std::string getAppWanIP();
  std::string getprivacyUrl();
  std::string getAgreementUrl();

  // Questions on the device record and the device list.
  std::int64_t cameraStatusIsOK(const std::string& id);
  bool cameraStatusIsBad(const std::string& id) { return cameraStatusIsOK(id) == 0; }
  // The type's raw value as text; "1" without a type.
  std::string cameraType(const std::string& id);
  // Types 3 and 6 only.
  bool DeviceIsBatteryCam(const std::string& id);
  // The first listed gateway whose slaves name the id, or "".
  std::string getBatteryParentDId(const std::string& id);
  // The gateway's sub-device ids; empty without general data or slaves.
  std::vector<std::string> GateWaySubDevices(const std::string& id);
  // The second quality's number when there are two or more, else the first's.
  Text getDefaultCameraReslutionNum(const std::string& id);
  Text getQuadScreenDefaultCameraReslutionNum(const std::string& id);
  Text getCameraName(const std::string& id);
  // The STUN servers of the camera's summary, or its gateway's for type 3.
  Text getP2PServerUrl(const std::string& id);

  // Play addresses: live-token request types "1", "2" and "3".
  void getLocalPlayUrl(const std::string& id, const std::string& quality, AddressComplete complete);
  void getUPNPPlayUrl(const std::string& id, const std::string& quality, AddressComplete complete);
  void getP2PserverStart(const std::string& id, const std::string& quality, ServerComplete complete);

  // Actions.
  void cameraPtzControl(const std::string& id, const std::string& direction);
  // Removes preset view angles: the error's message, or absent on success.
  void cameraViewAngleDele(const std::string& id, const std::vector<std::string>& viewAngles,
                           TextComplete complete);
  // Turns to a preset view angle; the outcome is dropped.
  void cameraViewAngleTurn(const std::string& id, const std::string& viewAngle);
  // Each report of the one-device summary run: its error's message, or absent.
  void updateCameraInfo(const std::string& id, TextComplete complete);
  // The error's message for code 1011 only, else absent.
  void refreshTokenWithComplete(TextComplete complete);
  // "yes" when the wake-up reply's value is true, else "no".
  void batterySingleWakeUp(const std::string& id, std::function<void(std::string)> complete);
  // HEAD to the probe address through the HTTP client's default session,
  // 1.0 s time-out, answered on the main queue: 1 when the client accepts the
  // reply (its own rule, no check of ours) or the reply is a 401, else 0 (any
  // other reply, or none). No probe address answers 0 at once.
  void cameraIsInLocalNetwork(const std::string& id, std::function<void(std::int64_t)> complete);

  // Transport failures worth another attempt.
  static bool isTransient(const cloud::ErrorModel& error);

 private:
  struct TokenAnswer;
  void playAddress(const std::string& id, const std::string& reqType, const std::string& quality,
                   std::function<void(std::shared_ptr<camera::LiveSecToken>, Text errorText)> answer);

  std::shared_ptr<const camera::CameraModel> currentCamera();
  cloud::HttpSession& probeSession();

  DevicesManager& devices_;
  DeviceNetManager& gateway_;
  DeviceListFetcher& fetcher_;
  platform::MainQueue& mainQueue_;
  std::mutex probeMutex_;
  std::unique_ptr<cloud::HttpSession> probeSession_;
  RefreshCall refreshCall_;
  std::chrono::milliseconds playAddressTimeout_ = kDefaultPlayAddressTimeout;
};

}  // namespace norvale::devices
