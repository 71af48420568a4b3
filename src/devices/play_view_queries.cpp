/*
 * Answers the play windows' camera questions from the devices manager's records and capability
 * data, with a fixed default whenever a record or field is missing. Actions such as pan-tilt, view
 * angles, wake-up and summary refresh are passed to the device gateway or list fetcher, and their
 * errors are reduced to message text. Play addresses share one request chain: up to three token
 * requests on transient errors, and a single answer per call, raced against a timeout posted on
 * the main queue. Local-network presence is checked with a HEAD request on a session built on
 * first use.
 */
#include "devices/play_view_queries.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

#include "camera/stream_records.h"
#include "cloud/net_api.h"
#include "cloud/session_defaults.h"
#include "devices/device_net_manager.h"
#include "devices/devices_manager.h"
#include "devices/w_capability.h"
#include "foundation/app_variable.h"
#include "platform/main_queue.h"

namespace norvale::devices {
namespace {

// Passes the camera record's raw pointer, null when the manager holds no camera data for the id,
// to capabilityOf; the capability queries below treat a null result as unsupported or absent.
std::shared_ptr<const WCapability> capability(DevicesManager& devices, const std::string& id) {
  auto cam = devices.cameraInfo(id);
  return capabilityOf(cam.get());
}

}  // namespace

PlayViewQueries& PlayViewQueries::sharedInstance() {
  // Wired to the shared devices manager, gateway, list fetcher and main queue on first use, and
  // never deleted.
  static PlayViewQueries* instance =
      new PlayViewQueries(DevicesManager::sharedInstance(), DeviceNetManager::sharedInstance(),
                          DeviceListFetcher::sharedInstance(), platform::MainQueue::shared());
  return *instance;
}

PlayViewQueries::PlayViewQueries(DevicesManager& devices, DeviceNetManager& gateway,
                                 DeviceListFetcher& fetcher, platform::MainQueue& mainQueue)
    : devices_(devices), gateway_(gateway), fetcher_(fetcher), mainQueue_(mainQueue) {}

void PlayViewQueries::setRefreshCall(RefreshCall call) { refreshCall_ = std::move(call); }
bool PlayViewQueries::hasRefreshCall() const { return static_cast<bool>(refreshCall_); }
// The timeout is read when each playAddress call starts, so a change affects only later calls.
void PlayViewQueries::setPlayAddressTimeout(std::chrono::milliseconds timeout) {
  playAddressTimeout_ = timeout;
}

std::optional<std::vector<camera::QualityModel>> PlayViewQueries::getCameraReslutionArray(
    const std::string& id) {
  auto cap = capability(devices_, id);
  if (!cap) return std::nullopt;
  // The camera's quality list as its capability gives it; the default-quality queries below pick
  // from it.
  return cap->qualitiesArr();
}

PlayViewQueries::Text PlayViewQueries::getCameraAccessKey(const std::string& id) {
  auto cam = devices_.cameraInfo(id);
  return cam && cam->base ? cam->base->accessKey : std::nullopt;
}

PlayViewQueries::Text PlayViewQueries::cameraIsSupportPtz(const std::string& id) {
  auto cap = capability(devices_, id);
  return cap ? cap->ptz : std::nullopt;
}

std::int64_t PlayViewQueries::cameraIsSupportDuplexVoice(const std::string& id) {
  auto cap = capability(devices_, id);
  // Only the exact text "1" counts; "0", any other text or a missing capability give 0.
  return cap && cap->duplexVoice == "1" ? 1 : 0;
}

std::int64_t PlayViewQueries::cameraIsSupportSpeaker(const std::string& id) {
  auto cap = capability(devices_, id);
  return cap && cap->speaker ? 1 : 0;
}

bool PlayViewQueries::cameraIsSupportMic(const std::string& id) {
  auto cap = capability(devices_, id);
  return cap && cap->mic;
}

bool PlayViewQueries::cameraIsSupportPrivLiveStream(const std::string& id) {
  auto cap = capability(devices_, id);
  return cap && cap->privLiveStream == "1";
}

bool PlayViewQueries::cameraIsSupportWhiteLightCtrl(const std::string& id) {
  auto cap = capability(devices_, id);
  return cap && cap->whiteLightCtl == "1";
}

PlayViewQueries::Text PlayViewQueries::getCameraLocalNetwork(const std::string& id) {
  auto cam = devices_.cameraInfo(id);
  return cam && cam->networkConfig ? cam->networkConfig->localIp : std::nullopt;
}

PlayViewQueries::Text PlayViewQueries::getCameraLocalDirectProbeUrl(const std::string& id) {
  auto cam = devices_.cameraInfo(id);
  return cam && cam->networkConfig ? cam->networkConfig->localDirectProbeUrl : std::nullopt;
}

PlayViewQueries::Text PlayViewQueries::getCameraWanIP(const std::string& id) {
  auto cam = devices_.cameraInfo(id);
  return cam && cam->base ? cam->base->remoteAddr : std::nullopt;
}

std::string PlayViewQueries::getCameraTzvalue(const std::string& id) {
  auto cam = devices_.cameraInfo(id);
  // Any missing link (no record, no time config or no tzValue) gives the fixed text "480".
  if (!cam || !cam->timeConfig || !cam->timeConfig->tzValue) return "480";
  return *cam->timeConfig->tzValue;
}

PlayViewQueries::Text PlayViewQueries::cameraIsSupportUPNP(const std::string& id) {
  auto cam = devices_.cameraInfo(id);
  return cam && cam->livePolicy ? cam->livePolicy->upnp : std::nullopt;
}

std::shared_ptr<const camera::CameraModel> PlayViewQueries::currentCamera() {
  const auto id = AppVariable::sharedInstance().currentCameraId();
  // No current camera id means no camera, without touching the manager's table.
  if (!id) return nullptr;
  return devices_.cameraInfo(*id);
}

std::optional<std::vector<camera::ViewAngle>> PlayViewQueries::getCurrentAngleList() {
  auto cam = currentCamera();
  return cam && cam->viewAnglesConfig ? cam->viewAnglesConfig->viewAngles : std::nullopt;
}

PlayViewQueries::Text PlayViewQueries::currentCameraIsSupportUPNP() {
  const auto id = AppVariable::sharedInstance().currentCameraId();
  return id ? cameraIsSupportUPNP(*id) : std::nullopt;
}

PlayViewQueries::Text PlayViewQueries::currentCameraTFStatus() {
  auto cam = currentCamera();
  return cam && cam->tfcardConfig ? cam->tfcardConfig->status : std::nullopt;
}

std::int64_t PlayViewQueries::currentCameraPlanIsVaild() {
  auto cam = currentCamera();
  // 1 only when the current camera has a cloud-storage plan and that plan reports its service
  // valid.
  return cam && cam->cloudStorPlan && cam->cloudStorPlan->serviceIsVaild() ? 1 : 0;
}

std::string PlayViewQueries::getAppWanIP() { return cloud::NetAPI::shared().wanIP(); }
std::string PlayViewQueries::getprivacyUrl() { return cloud::NetAPI::shared().privacyUrl(); }
std::string PlayViewQueries::getAgreementUrl() { return cloud::NetAPI::shared().agreementUrl(); }

std::int64_t PlayViewQueries::cameraIsOnline(const std::string& id) {
  auto cam = devices_.cameraInfo(id);
  // Without a record or base section the answer is 1, not 0.
  return cam && cam->base ? cam->base->onlineStatus : 1;
}

std::int64_t PlayViewQueries::cameraStatusIsOK(const std::string& id) {
  // Goes through cameraInfomation, so asking about an unknown non-empty id leaves an empty record
  // in the manager's table.
  return devices_.cameraInfomation(id)->state() == DeviceState::cameraPresent ? 1 : 0;
}

std::string PlayViewQueries::cameraType(const std::string& id) {
  auto type = devices_.cameraInfomation(id)->deviceType();
  // The type's raw number as text, for example "3" for a type whose raw value is 3; a record
  // without a known type gives "1".
  return type ? std::to_string(rawValue(*type)) : "1";
}

bool PlayViewQueries::DeviceIsBatteryCam(const std::string& id) {
  auto type = devices_.cameraInfomation(id)->deviceType();
  return type == DeviceModeType::stationBattery || type == DeviceModeType::stationDoorbell;
}

std::string PlayViewQueries::getBatteryParentDId(const std::string& id) {
  // Walks a copy of devicesArray in order and returns the first gateway whose slaves list the id;
  // ids that are not gateways or have no slaves are skipped, and "" comes back when no gateway
  // lists it.
  for (const auto& g : devices_.devicesArray()) {
    auto general = devices_.cameraInfomation(g)->devGeneral();
    if (!general || general->deviceType != DeviceModeType::gateway || !general->slaves) continue;
    for (const auto& slave : *general->slaves)
      if (slave == id) return g;
  }
  return "";
}

std::vector<std::string> PlayViewQueries::GateWaySubDevices(const std::string& id) {
  auto general = devices_.devGeneralInfo(id);
  return general && general->slaves ? *general->slaves : std::vector<std::string>{};
}

PlayViewQueries::Text PlayViewQueries::getDefaultCameraReslutionNum(const std::string& id) {
  auto list = getCameraReslutionArray(id);
  if (!list || list->empty()) return std::nullopt;
  // The second entry when there are two or more: for qualities [a, b, c] the answer is b's number,
  // for [a] it is a's.
  return list->size() >= 2 ? (*list)[1].number : list->front().number;
}

PlayViewQueries::Text PlayViewQueries::getQuadScreenDefaultCameraReslutionNum(const std::string& id) {
  auto list = getCameraReslutionArray(id);
  if (!list || list->empty()) return std::nullopt;
  // The quad-screen view always takes the first entry.
  return list->front().number;
}

PlayViewQueries::Text PlayViewQueries::getCameraName(const std::string& id) {
  return devices_.cameraInfomation(id)->devAliasName();
}

PlayViewQueries::Text PlayViewQueries::getP2PServerUrl(const std::string& id) {
  // A camera of type "3" takes its STUN servers from its parent gateway's summary; when no gateway
  // lists it, the summary is looked up under the empty id.
  std::string target = cameraType(id) == "3" ? getBatteryParentDId(id) : id;
  auto summary = devices_.cameraSummary(target);
  return summary ? summary->stunServers : std::nullopt;
}

bool PlayViewQueries::isTransient(const cloud::ErrorModel& error) {
  auto code = error.eCode;
  // Errors worth retrying: codes -1001, -1003, -1004, -1005, -1009 and any status from 500 to 599.
  return code == -1001 || code == -1003 || code == -1004 || code == -1005 || code == -1009 ||
         (code >= 500 && code <= 599);
}

// The shared state of one play-address call: answered once, by the chain or
// by the bound on its wait, whichever comes first.
struct PlayViewQueries::TokenAnswer {
  std::atomic<bool> done{false};
  std::function<void(std::shared_ptr<camera::LiveSecToken>, Text)> answer;
  // exchange flips done atomically, so whichever of the reply chain and the timeout arrives first
  // delivers the answer, and every later give returns without calling it.
  void give(std::shared_ptr<camera::LiveSecToken> token, Text errorText) {
    if (done.exchange(true)) return;
    answer(std::move(token), std::move(errorText));
  }
};

void PlayViewQueries::playAddress(const std::string& id, const std::string& reqType,
                                  const std::string& quality,
                                  std::function<void(std::shared_ptr<camera::LiveSecToken>, Text)> answer) {
  // Each attempt calls getSecToken; a transient failure retries with the next number while the
  // number is below 3 and no answer has gone out, so at most three requests are made. Example:
  // -1001, then 503, then -1009 make three calls and answer with the third error's message, while
  // a first reply carrying 404 answers at once.
  auto state = std::make_shared<TokenAnswer>();
  state->answer = std::move(answer);
  auto attempt = std::make_shared<std::function<void(int)>>();
  // The attempt function is held strongly here and by the timeout closure but only weakly by
  // itself, so it never keeps itself alive through its own capture.
  std::weak_ptr<std::function<void(int)>> weakAttempt = attempt;
  *attempt = [this, id, reqType, quality, state, weakAttempt](int number) {
    gateway_.getSecToken(id, reqType, quality,
                         [state, weakAttempt, number](std::shared_ptr<camera::LiveSecToken> token,
                                                      std::optional<cloud::ErrorModel> error) {
                           if (!error) return state->give(std::move(token), std::nullopt);
                           // When the function can no longer be locked, or an answer has already
                           // gone out, the error is answered instead of retried.
                           auto next = weakAttempt.lock();
                           if (number < 3 && isTransient(*error) && next && !state->done)
                             return (*next)(number + 1);
                           state->give(nullptr, error->eMessage);
                         });
  };
  // The bound holds the chain alive until it answers or times out.
  mainQueue_.postAfter(playAddressTimeout_,
                       [state, attempt] { state->give(nullptr, std::string("timed out")); });
  (*attempt)(1);
}

void PlayViewQueries::getLocalPlayUrl(const std::string& id, const std::string& quality,
                                      AddressComplete complete) {
  // Request type "1"; an error text wins, otherwise the stream's localUrl, which can be absent
  // with no error.
  playAddress(id, "1", quality, [complete](std::shared_ptr<camera::LiveSecToken> token, Text error) {
    if (error) return complete(std::nullopt, error);
    complete(token && token->stream ? token->stream->localUrl : std::nullopt, std::nullopt);
  });
}

void PlayViewQueries::getUPNPPlayUrl(const std::string& id, const std::string& quality,
                                     AddressComplete complete) {
  // Request type "2", answering with the stream's wanUrl.
  playAddress(id, "2", quality, [complete](std::shared_ptr<camera::LiveSecToken> token, Text error) {
    if (error) return complete(std::nullopt, error);
    complete(token && token->stream ? token->stream->wanUrl : std::nullopt, std::nullopt);
  });
}

void PlayViewQueries::getP2PserverStart(const std::string& id, const std::string& quality,
                                        ServerComplete complete) {
  // Request type "3", answering with the token's request server and the stream's localUrl.
  playAddress(id, "3", quality, [complete](std::shared_ptr<camera::LiveSecToken> token, Text error) {
    if (error) return complete(std::nullopt, std::nullopt, error);
    complete(token ? token->reqServer : std::nullopt,
             token && token->stream ? token->stream->localUrl : std::nullopt, std::nullopt);
  });
}

void PlayViewQueries::cameraPtzControl(const std::string& id, const std::string& direction) {
  // Nothing is reported back: the gateway's outcome is dropped.
  gateway_.ptzControl(id, direction, [](std::optional<cloud::ErrorModel>) {});
}

void PlayViewQueries::cameraViewAngleDele(const std::string& id, const std::vector<std::string>& viewAngles,
                                          TextComplete complete) {
  gateway_.viewAngleRemove(id, viewAngles,
                           [complete = std::move(complete)](std::optional<cloud::ErrorModel> e) {
                             // The error's message, or no text on success.
                             complete(e ? Text(e->eMessage) : std::nullopt);
                           });
}

void PlayViewQueries::cameraViewAngleTurn(const std::string& id, const std::string& viewAngle) {
  // Like cameraPtzControl, the outcome of the turn is dropped.
  gateway_.viewAngleTurn(id, viewAngle, [](std::optional<cloud::ErrorModel>) {});
}

void PlayViewQueries::updateCameraInfo(const std::string& id, TextComplete complete) {
  // A record without a known type is fetched as a plain camera.
  auto type = devices_.cameraInfomation(id)->deviceType().value_or(DeviceModeType::camera);
  fetcher_.fetchCamerasSummaryInfo({id}, {{id, type}},
                                   [complete](const std::string&, std::optional<cloud::ErrorModel> error) {
                                     complete(error ? Text(error->eMessage) : std::nullopt);
                                   });
}

void PlayViewQueries::refreshTokenWithComplete(TextComplete complete) {
  // Without an installed refresh call the caller is told at once that nothing failed.
  if (!refreshCall_) return complete(std::nullopt);
  refreshCall_([complete](std::optional<cloud::ErrorModel> error) {
    // Only a BeingKicked error reaches the caller as text; any other failure completes as if the
    // refresh succeeded.
    if (error && error->eCode == cloud::BeingKicked) return complete(Text(error->eMessage));
    complete(std::nullopt);
  });
}

void PlayViewQueries::batterySingleWakeUp(const std::string& id, std::function<void(std::string)> complete) {
  gateway_.BatterySingleWakeUp(id, [complete](std::shared_ptr<cloud::SuccessResultModel> reply,
                                              std::optional<cloud::ErrorModel> error) {
    // A success without a record is no proof the camera woke.
    complete(!error && reply && reply->value ? "yes" : "no");
  });
}

cloud::HttpSession& PlayViewQueries::probeSession() {
  std::lock_guard lock(probeMutex_);
  // Built once, under probeMutex_, from the default configuration plus this object's main queue,
  // and reused by every later probe.
  if (!probeSession_) {
    auto config = cloud::defaultSessionConfig();
    config.mainQueue = &mainQueue_;
    probeSession_ = std::make_unique<cloud::HttpSession>(std::move(config));
  }
  return *probeSession_;
}

void PlayViewQueries::cameraIsInLocalNetwork(const std::string& id,
                                             std::function<void(std::int64_t)> complete) {
  auto url = getCameraLocalDirectProbeUrl(id);
  // No probe URL means the camera is not on the local network: 0 without any request.
  if (!url) return complete(0);
  cloud::HttpRequest probe;
  probe.method = "HEAD";
  probe.url = *url;
  // The probe asks only for headers and gives up after kProbeTimeoutMs.
  probe.timeout_ms = kProbeTimeoutMs;
  probeSession().dataRequest(std::move(probe), [complete = std::move(complete)](const cloud::HttpRequest&,
                                                                                cloud::HttpResult result) {
    // A 401 still shows the camera answering on this network.
    complete(result.accepted() || (!result.error && result.status == 401) ? 1 : 0);
  });
}

}  // namespace norvale::devices
