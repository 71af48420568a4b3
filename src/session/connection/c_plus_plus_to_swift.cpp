/*
 * Answers camera questions for the app layer by forwarding to the play-view facade, the devices
 * manager, the resolution store, the startup manager and the app variables. Most methods are
 * one-line pass-throughs. cameraIsInLan and sendP2PCommandToIPC work asynchronously and report
 * through callbacks. The "current camera" methods look up the selected id in AppVariable first and
 * return nullopt when none is set. Methods using shared_from_this need the object owned by a
 * shared_ptr, as shared() provides.
 */
#include "session/connection/c_plus_plus_to_swift.h"

#include <cstdlib>
#include <thread>

#include "account/camera_status_manager.h"
#include "cloud/startup_manager.h"
#include "devices/devices_manager.h"
#include "devices/play_view_queries.h"
#include "foundation/app_variable.h"

namespace norvale::session {

std::shared_ptr<CPlusPlusToSwift> CPlusPlusToSwift::shared() {
  // A function-local static, so one instance is built on first call, with thread-safe
  // initialisation, and reused for the rest of the process; it is wired to the singletons and a
  // curl-based probe poster.
  static const auto instance = std::make_shared<CPlusPlusToSwift>(
      devices::PlayViewQueries::sharedInstance(), devices::DevicesManager::sharedInstance(),
      account::CameraStatusManager::shareInstance(), cloud::StartupManager::shareInstance(),
      AppVariable::sharedInstance(), platform::MainQueue::shared(), curlProbePoster());
  return instance;
}

// Holds references, not copies, so every object passed in must outlive this bridge; only the
// poster is owned.
CPlusPlusToSwift::CPlusPlusToSwift(devices::PlayViewQueries& facade, devices::DevicesManager& devices,
                                   account::CameraStatusManager& resolutions, cloud::StartupManager& startup,
                                   AppVariable& appVariable, platform::MainQueue& mainQueue,
                                   ProbePoster poster)
    : facade_(facade),
      devices_(devices),
      resolutions_(resolutions),
      startup_(startup),
      appVariable_(appVariable),
      mainQueue_(mainQueue),
      poster_(std::move(poster)) {}

int CPlusPlusToSwift::cameraType(const std::string& id) {
  // strtol reads leading decimal digits, so "12abc" gives 12 and an empty or non-numeric string
  // gives 0.
  return static_cast<int>(std::strtol(facade_.cameraType(id).c_str(), nullptr, 10));
}
bool CPlusPlusToSwift::isSupportPrivateStream(const std::string& id) {
  return facade_.cameraIsSupportPrivLiveStream(id);
}
CameraFacts::Text CPlusPlusToSwift::accessKey(const std::string& id) {
  return facade_.getCameraAccessKey(id);
}
std::string CPlusPlusToSwift::batteryParentId(const std::string& id) {
  return facade_.getBatteryParentDId(id);
}
CameraFacts::Text CPlusPlusToSwift::p2pServerUrl(const std::string& id) {
  return facade_.getP2PServerUrl(id);
}
std::int64_t CPlusPlusToSwift::onlineCode(const std::string& id) { return facade_.cameraIsOnline(id); }
std::vector<std::string> CPlusPlusToSwift::gatewaySubDevices(const std::string& id) {
  return facade_.GateWaySubDevices(id);
}
std::vector<std::string> CPlusPlusToSwift::devicesArray() { return devices_.devicesArray(); }
bool CPlusPlusToSwift::isShareDevice(const std::string& id) {
  // A missing entry answers false rather than failing.
  auto entry = devices_.conDeviceInfo(id);
  return entry && entry->isShareDevice();
}
bool CPlusPlusToSwift::isShareValid(const std::string& id) {
  auto entry = devices_.conDeviceInfo(id);
  return entry && entry->isShareVaild();
}
void CPlusPlusToSwift::batterySingleWakeUp(const std::string& id, std::function<void(std::string)> complete) {
  facade_.batterySingleWakeUp(id, std::move(complete));
}

void CPlusPlusToSwift::cameraIsInLan(const std::string& id, std::function<void(CameraFacts::Text)> done) {
  // The probe holds this bridge through shared_from_this and runs each task on its own detached
  // thread.
  auto probe = std::make_shared<KRGetPlayUrlManager>(
      shared_from_this(), poster_, mainQueue_,
      [](std::function<void()> task) { std::thread(std::move(task)).detach(); });
  auto self = shared_from_this();
  // The success path captures self so the bridge outlives the probe's callback, then answers with
  // the camera's local network; the failure path answers nullopt.
  probe->cameraIsInLanWitHCameraID(
      id, [self, id, done] { done(self->getCameraLocalNetwork(id)); }, [done] { done(std::nullopt); });
}

void CPlusPlusToSwift::sendP2PCommandToIPC(const std::string& id,
                                           std::function<void(CameraFacts::Text, CameraFacts::Text)> done) {
  // Runs on the main queue; capturing self keeps the bridge alive until the task runs.
  mainQueue_.post([self = shared_from_this(), id, done = std::move(done)] {
    auto quality = self->resolutions_.readResolutionWithDid(id);
    // With no stored resolution, the camera's default is used and stored, so the next request for
    // this id finds it.
    if (!quality) {
      quality = self->facade_.getDefaultCameraReslutionNum(id);
      self->resolutions_.updateResolution(quality, id);
    }
    self->facade_.getP2PserverStart(
        id, quality.value_or(""),
        [done](CameraFacts::Text server, CameraFacts::Text stream, CameraFacts::Text) {
          // An empty or absent server reports nullopt for both values even when a stream was
          // returned; the third text is ignored.
          if (server && !server->empty())
            done(server, stream);
          else
            done(std::nullopt, std::nullopt);
        });
  });
}

PlayUrlSource::Text CPlusPlusToSwift::getDefaultCameraReslutionNum(const std::string& id) {
  return facade_.getDefaultCameraReslutionNum(id);
}
PlayUrlSource::Text CPlusPlusToSwift::getCameraWanIP(const std::string& id) {
  return facade_.getCameraWanIP(id);
}
// An empty string stands for an unknown WAN address.
std::string CPlusPlusToSwift::appWanIp() { return startup_.latestWanIp().value_or(""); }
PlayUrlSource::Text CPlusPlusToSwift::getCameraLocalDirectProbeUrl(const std::string& id) {
  return facade_.getCameraLocalDirectProbeUrl(id);
}
PlayUrlSource::Text CPlusPlusToSwift::getCameraLocalNetwork(const std::string& id) {
  return facade_.getCameraLocalNetwork(id);
}
PlayUrlSource::Text CPlusPlusToSwift::cameraIsSupportUPNP(const std::string& id) {
  return facade_.cameraIsSupportUPNP(id);
}
void CPlusPlusToSwift::getLocalPlayUrl(const std::string& id, const std::string& quality,
                                       AddressComplete complete) {
  facade_.getLocalPlayUrl(id, quality, std::move(complete));
}
void CPlusPlusToSwift::getUPNPPlayUrl(const std::string& id, const std::string& quality,
                                      AddressComplete complete) {
  facade_.getUPNPPlayUrl(id, quality, std::move(complete));
}
void CPlusPlusToSwift::getP2PserverStart(const std::string& id, const std::string& quality,
                                         ServerComplete complete) {
  facade_.getP2PserverStart(id, quality, std::move(complete));
}

std::optional<std::string> CPlusPlusToSwift::currentCameraID() { return appVariable_.currentCameraId(); }
// With no camera selected, cameraType is asked about an empty id.
int CPlusPlusToSwift::currentCameraType() { return cameraType(currentCameraID().value_or("")); }
std::optional<std::string> CPlusPlusToSwift::currentCameraResolution() {
  auto id = currentCameraID();
  // Without a current id, nothing is queried and nullopt is returned; the methods below follow the
  // same pattern.
  return id ? resolutions_.readResolutionWithDid(*id) : std::nullopt;
}
std::optional<std::string> CPlusPlusToSwift::currentCameraDefaultResolution() {
  auto id = currentCameraID();
  return id ? facade_.getDefaultCameraReslutionNum(*id) : std::nullopt;
}
std::optional<std::vector<camera::QualityModel>> CPlusPlusToSwift::CurrentResolutionArray() {
  auto id = currentCameraID();
  return id ? facade_.getCameraReslutionArray(*id) : std::nullopt;
}
std::optional<std::string> CPlusPlusToSwift::currentCameraIsSupportPtz() {
  auto id = currentCameraID();
  return id ? facade_.cameraIsSupportPtz(*id) : std::nullopt;
}

}  // namespace norvale::session
