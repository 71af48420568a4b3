#pragma once
// CPlusPlusToSwift: the camera facts of the device layer as the session layer
// asks for them (CameraFacts for the bridge and the manager, PlayUrlSource
// for play-URL resolution), read from the play-data facade, the device list,
// the per-user resolution store and the start-up configuration. No state of
// its own beyond the references it was given.
//
// The gateway of a battery camera (types 3 and 6) is the listed gateway
// holding it, so commands to such a camera reach the connection that was
// actually dialled.
//
// Threads: questions from any thread. The resolution store is main-thread
// only, so sendP2PCommandToIPC does its work on the main queue; the LAN probe
// completes on the probe's thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "camera/quality_model.h"
#include "session/connection/camera_facts.h"
#include "session/connection/kr_get_play_url_manager.h"

namespace norvale {
class AppVariable;
}
namespace norvale::account {
class CameraStatusManager;
}
namespace norvale::cloud {
class StartupManager;
}
namespace norvale::devices {
class DevicesManager;
class PlayViewQueries;
}  // namespace norvale::devices

namespace norvale::session {

// One selectable quality as the session side hands it on: the label and the
// number, both absent at creation.
struct QualityModelOC {
  std::optional<std::string> quality;
  std::optional<std::string> number;
};

class CPlusPlusToSwift final : public CameraFacts,
                               public PlayUrlSource,
                               public std::enable_shared_from_this<CPlusPlusToSwift> {
 public:
  // The facts of the process's shared device layer.
  static std::shared_ptr<CPlusPlusToSwift> shared();

  // Everything given must outlive the object.
  CPlusPlusToSwift(devices::PlayViewQueries& facade, devices::DevicesManager& devices,
                   account::CameraStatusManager& resolutions, cloud::StartupManager& startup,
                   AppVariable& appVariable, platform::MainQueue& mainQueue, ProbePoster poster);

  // CameraFacts.
  int cameraType(const std::string& id) override;
  bool isSupportPrivateStream(const std::string& id) override;
  CameraFacts::Text accessKey(const std::string& id) override;
  std::string batteryParentId(const std::string& id) override;
  CameraFacts::Text p2pServerUrl(const std::string& id) override;
  std::int64_t onlineCode(const std::string& id) override;
  std::vector<std::string> gatewaySubDevices(const std::string& id) override;
  std::vector<std::string> devicesArray() override;
  bool isShareDevice(const std::string& id) override;
  bool isShareValid(const std::string& id) override;
  void batterySingleWakeUp(const std::string& id, std::function<void(std::string)> complete) override;
  void cameraIsInLan(const std::string& id, std::function<void(CameraFacts::Text)> done) override;
  void sendP2PCommandToIPC(const std::string& id,
                           std::function<void(CameraFacts::Text, CameraFacts::Text)> done) override;

  // PlayUrlSource.
  std::int64_t cameraIsOnline(const std::string& id) override { return onlineCode(id); }
  PlayUrlSource::Text getDefaultCameraReslutionNum(const std::string& id) override;
  PlayUrlSource::Text getCameraWanIP(const std::string& id) override;
  std::string appWanIp() override;
  PlayUrlSource::Text getCameraLocalDirectProbeUrl(const std::string& id) override;
  PlayUrlSource::Text getCameraAccessKey(const std::string& id) override { return accessKey(id); }
  PlayUrlSource::Text getCameraLocalNetwork(const std::string& id) override;
  PlayUrlSource::Text cameraIsSupportUPNP(const std::string& id) override;
  PlayUrlSource::Text getP2PServerUrl(const std::string& id) override { return p2pServerUrl(id); }
  void getLocalPlayUrl(const std::string& id, const std::string& quality, AddressComplete complete) override;
  void getUPNPPlayUrl(const std::string& id, const std::string& quality, AddressComplete complete) override;
  void getP2PserverStart(const std::string& id, const std::string& quality, ServerComplete complete) override;

  // The camera selected in the main window.
  std::optional<std::string> currentCameraID();
  int currentCameraType();
  std::optional<std::string> currentCameraResolution();
  std::optional<std::string> currentCameraDefaultResolution();
  std::optional<std::string> currentCameraIsSupportPtz();
  // The qualities the current camera offers; none without a capability record.
  std::optional<std::vector<camera::QualityModel>> CurrentResolutionArray();

  // Play-time reports: nothing is recorded.
  void logRelayPlayTime(const std::string&) {}
  void logLivePlayTime(const std::string&) {}

 private:
  devices::PlayViewQueries& facade_;
  devices::DevicesManager& devices_;
  account::CameraStatusManager& resolutions_;
  cloud::StartupManager& startup_;
  AppVariable& appVariable_;
  platform::MainQueue& mainQueue_;
  ProbePoster poster_;
};

}  // namespace norvale::session
