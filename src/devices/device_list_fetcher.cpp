/*
 * Fetches the device list and then, for each device, the data-centre summary and the gateway
 * settings record, reporting each device id to listeners as it settles. A Run carries one fetch
 * through the stages. listReply loads the list, and summaryStage groups ids by data centre and
 * sends one summary request per group. summaryReply regroups the ids by gateway address, and
 * settingsStage asks each gateway for settings. settingsReply then files the settings and reports
 * the ids. A new fetchCamerasList supersedes the current run, unless its list is still pending, in
 * which case the caller joins that run. Ids that fail along the way are ended through endDevices
 * with an error.
 */
#include "devices/device_list_fetcher.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "account/uac_net_manager.h"
#include "cloud/cloud_operations.h"
#include "cloud/net_api.h"
#include "cloud/operation_sender.h"
#include "devices/device_net_manager.h"
#include "devices/device_operations.h"
#include "devices/devices_manager.h"
#include "devices/sdc_net_manager.h"
#include "foundation/camera_utils.h"

namespace norvale::devices {
namespace {

// Both errors carry code -1. noModelError stands for a reply that came without the expected
// record.
cloud::ErrorModel noGatewayError() { return cloud::ErrorModel(-1, std::string("No gateway url.")); }
cloud::ErrorModel noModelError() {
  return cloud::ErrorModel(-1, std::string(cloud::ErrorModel::kNoModelMessage));
}

bool contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Linear search keeps first-seen order, so request ids go out in the order they were added.
void pushUnique(std::vector<std::string>& ids, const std::string& id) {
  if (!contains(ids, id)) ids.push_back(id);
}

// Copies only a present value, so an absent source leaves the target as it was.
template <class T>
void copyPresent(std::optional<T>& to, const std::optional<T>& from) {
  if (from) to = from;
}

}  // namespace

// One run's listeners, the ids it fetches and the ids it has reported. A
// superseded run drops its late replies; a run still in its list stage takes
// further listeners.
struct DeviceListFetcher::Run {
  // Guards every field below. When both locks are held, the fetcher's mutex_ is taken first.
  std::mutex mutex;
  std::vector<Complete> listeners;
  // Ids sent to a summary or settings stage by this run; fetches() reads it.
  std::set<std::string> members;
  // Only device ids are stored, so a stage text such as FetchDeviceList can be reported more than
  // once.
  std::set<std::string> reported;
  // Set from fetchCamerasList until listReply. While it is set, further fetchCamerasList calls
  // join as listeners.
  bool listPending = false;
  bool superseded = false;

  bool live() {
    std::lock_guard lock(mutex);
    return !superseded;
  }
  // Device ids are reported once; the stage text every time.
  void report(const std::string& stage, const std::optional<cloud::ErrorModel>& error, bool deviceId = true) {
    // Listeners are copied under the lock and called outside it, so a listener may call back into
    // the run, or start another fetch, without deadlocking.
    std::vector<Complete> targets;
    {
      std::lock_guard lock(mutex);
      if (superseded) return;
      // For example, report("cam1", e) twice calls the listeners once, while
      // report(FetchDeviceList, e, false) calls them every time.
      if (deviceId && !reported.insert(stage).second) return;
      targets = listeners;
    }
    for (auto& complete : targets)
      if (complete) complete(stage, error);
  }
  bool wasReported(const std::string& id) {
    std::lock_guard lock(mutex);
    return reported.count(id) != 0;
  }
  void join(const Ids& ids) {
    std::lock_guard lock(mutex);
    members.insert(ids.begin(), ids.end());
  }
  // Whether the run fetches `id` itself, and so reports it on its own path.
  bool fetches(const std::string& id) {
    std::lock_guard lock(mutex);
    return members.count(id) != 0;
  }
};

DeviceListFetcher& DeviceListFetcher::sharedInstance() {
  static DeviceListFetcher* instance =
      new DeviceListFetcher(DevicesManager::sharedInstance(), DeviceNetManager::sharedInstance());
  return *instance;
}

DeviceListFetcher::DeviceListFetcher(DevicesManager& devices, DeviceNetManager& gateway)
    : devices_(devices), gateway_(gateway) {}

void DeviceListFetcher::setLoadCameras(std::function<void()> loadCameras) {
  std::lock_guard lock(mutex_);
  loadCameras_ = std::move(loadCameras);
}

bool DeviceListFetcher::hasLoadCameras() {
  std::lock_guard lock(mutex_);
  return static_cast<bool>(loadCameras_);
}

// A run made here starts with listPending false and is never stored in current_, so it is never
// superseded or joined.
std::shared_ptr<DeviceListFetcher::Run> DeviceListFetcher::newRun(Complete complete) {
  auto run = std::make_shared<Run>();
  run->listeners.push_back(std::move(complete));
  return run;
}

void DeviceListFetcher::fetchCamerasList(Complete complete) {
  std::shared_ptr<Run> run;
  {
    std::lock_guard lock(mutex_);
    // Lock order is mutex_ first, then the run's mutex, as described on Run.
    if (current_) {
      std::lock_guard runLock(current_->mutex);
      if (current_->listPending) {
        // Joins the run whose list is still on its way: it will report everything.
        current_->listeners.push_back(std::move(complete));
        return;
      }
      // The previous run's pending replies now return early through live() or the superseded
      // check.
      current_->superseded = true;
    }
    run = newRun(std::move(complete));
    run->listPending = true;
    current_ = run;
  }
  // The run is captured by shared_ptr, so it outlives current_ being replaced.
  account::UACNetManager::sharedInstance().fetchDeviceList<DevicesModel>(
      [this, run](std::shared_ptr<DevicesModel> model, std::optional<cloud::ErrorModel> error) {
        listReply(run, std::move(model), std::move(error));
      });
}

void DeviceListFetcher::listReply(const std::shared_ptr<Run>& run, std::shared_ptr<DevicesModel> model,
                                  std::optional<cloud::ErrorModel> error) {
  {
    std::lock_guard lock(run->mutex);
    run->listPending = false;
    if (run->superseded) return;
  }
  // A failed list is reported as the FetchDeviceList stage with deviceId false; no device id is
  // reported.
  if (auto failed = devices_.loadDeviceListReply(std::move(model), std::move(error)))
    return run->report(FetchDeviceList, failed, false);
  std::function<void()> loadCameras;
  {
    std::lock_guard lock(mutex_);
    // Copied under mutex_ and called outside it, so loadCameras may itself call setLoadCameras.
    loadCameras = loadCameras_;
  }
  if (loadCameras) loadCameras();
  auto ids = devices_.devicesArray();
  TypesDic types;
  for (const auto& id : ids)
    types[id] = devices_.cameraInfomation(id)->deviceType().value_or(DeviceModeType::camera);
  if (!ids.empty()) summaryStage(run, ids, types);
  // Reached even for an empty list, which skips the summary stage and reports success straight
  // away.
  run->report(FetchDeviceList, std::nullopt, false);
}

// Loads the list as fetchCamerasList does, but with no run: the caller gets the whole id list or
// the failure, and no later stage starts.
void DeviceListFetcher::fetchDevicesList(
    std::function<void(Ids, std::optional<cloud::ErrorModel>)> complete) {
  account::UACNetManager::sharedInstance().fetchDeviceList<DevicesModel>(
      [this, complete = std::move(complete)](std::shared_ptr<DevicesModel> model,
                                             std::optional<cloud::ErrorModel> error) {
        if (auto failed = devices_.loadDeviceListReply(std::move(model), std::move(error)))
          return complete({}, failed);
        complete(devices_.devicesArray(), std::nullopt);
      });
}

void DeviceListFetcher::fetchCamerasSummaryInfo(const Ids& ids, const TypesDic& types, Complete complete) {
  summaryStage(newRun(std::move(complete)), ids, types);
}

void DeviceListFetcher::summaryStage(const std::shared_ptr<Run>& run, const Ids& ids, const TypesDic& types) {
  // Joined before any request, so fetches() treats these ids as this run's own.
  run->join(ids);
  // Groups keyed by data-centre address, in the order their first id comes.
  std::vector<std::pair<std::string, Ids>> groups;
  for (const auto& id : ids) {
    auto record = devices_.cameraInfomation(id);
    auto entry = record->conDevice();
    // A revoked share skips the data centre: its state is refreshed from the held settings record
    // and it is reported with no error.
    if (entry && entry->isRevokedShare()) {
      refreshCamerasState({id});
      run->report(id, std::nullopt);
      continue;
    }
    auto general = record->devGeneral();
    // Without general data, the id goes to the portal's data centre. For example, ids a and b on X
    // and c on Y give groups [(X,[a,b]),(Y,[c])].
    std::string sdc = general ? general->sdcUrl() : cloud::NetAPI::shared().sdcPortalUrl();
    auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == sdc; });
    if (it == groups.end())
      groups.emplace_back(sdc, Ids{id});
    else
      it->second.push_back(id);
  }
  // When every id was revoked, nothing is sent and the run reports the list stage as done.
  if (groups.empty()) return run->report(FetchDeviceList, std::nullopt, false);

  for (const auto& entryOfGroups : groups) {
    // Named references: lambdas may not capture structured bindings in every compiler we build with.
    const auto& sdc = entryOfGroups.first;
    const Ids& group = entryOfGroups.second;
    Ids request;
    // Each group gets its own copy of the types, so gateway ids added for one group do not enter
    // another group's request.
    TypesDic copy = types;
    for (const auto& id : group) {
      auto record = devices_.cameraInfomation(id);
      auto type = record->deviceType();
      auto entry = record->conDevice();
      // Doorbells, and battery stations that are shared, are fetched together with their gateway.
      // The master id is pushed before the child and typed as gateway.
      bool behindGateway = type == DeviceModeType::stationDoorbell ||
                           (type == DeviceModeType::stationBattery && entry && entry->isShareDevice());
      if (behindGateway) {
        auto general = record->devGeneral();
        if (general && general->master && !general->master->empty()) {
          pushUnique(request, *general->master);
          copy[*general->master] = DeviceModeType::gateway;
        }
        // type holds a value here, because behindGateway is true only for a named type.
        copy[id] = *type;
      }
      pushUnique(request, id);
    }
    // The reply is matched against `group`, the listed ids, not `request`, so gateway ids added
    // here are never ended by summaryReply.
    sendDevConfig(sdc, request, copy,
                  [this, run, group, copy](std::shared_ptr<CamerasSummaryModel> model,
                                           std::optional<cloud::ErrorModel> error) {
                    summaryReply(run, group, copy, std::move(model), std::move(error));
                  });
  }
}

void DeviceListFetcher::sendDevConfig(const std::string& sdcUrl, const Ids& ids, const TypesDic& types,
                                      RecordCompletion<CamerasSummaryModel> complete) {
  // The group's own data centre, which may differ from the first id's.
  cloud::OperationSender::send<DeviceOp::fetchDevConfig>(SDCNetManager::devConfigData(ids, types),
                                                         std::move(complete), {sdcUrl, {}});
}

void DeviceListFetcher::summaryReply(const std::shared_ptr<Run>& run, const Ids& group, const TypesDic& types,
                                     std::shared_ptr<CamerasSummaryModel> model,
                                     std::optional<cloud::ErrorModel> error) {
  // Late replies of a superseded run are dropped.
  if (!run->live()) return;
  if (!model || !model->devices) {
    // A failed group is a failure for every device in it, even when the reply brought no error.
    auto failure = error ? error : std::optional(noModelError());
    endDevices(run, group, failure);
    return run->report(FetchDeviceList, failure, false);
  }
  // Summaries are filed before routing, because the gateway address is read back from the stored
  // summary, including one that buildChildSummaries built for a child.
  loadLocalSummaryInfo(*model->devices);

  std::vector<std::pair<std::string, Ids>> gateways;
  Ids routed;
  for (const auto& summary : *model->devices) {
    if (CameraUtils::isEmptyStr(summary.deviceId)) continue;
    const auto& id = *summary.deviceId;
    auto stored = devices_.cameraSummary(id);
    // Ids with no stored gateway address are left out and later ended with noGatewayError. routed
    // stops one id from joining two gateway groups.
    if (!stored || CameraUtils::isEmptyStr(stored->gatewayUrl) || contains(routed, id)) continue;
    routed.push_back(id);
    auto it = std::find_if(gateways.begin(), gateways.end(),
                           [&](const auto& g) { return g.first == *stored->gatewayUrl; });
    if (it == gateways.end())
      gateways.emplace_back(*stored->gatewayUrl, Ids{id});
    else
      it->second.push_back(id);
  }
  // For example, a group [a,b,c] with only a routed gives stranded [b,c].
  Ids stranded;
  for (const auto& id : group)
    if (!contains(routed, id)) stranded.push_back(id);
  endDevices(run, stranded, noGatewayError());
  // A group with no routable id still reports FetchDeviceList, carrying the no-gateway error.
  if (gateways.empty()) return run->report(FetchDeviceList, noGatewayError(), false);
  // One settings request goes out per gateway address, each with the group's types.
  for (const auto& [url, ids] : gateways) settingsStage(run, ids, types);
}

void DeviceListFetcher::settingsStage(const std::shared_ptr<Run>& run, const Ids& ids,
                                      const TypesDic& types) {
  // Joining before the request stops settingsReply from reporting these ids as children of a
  // gateway.
  run->join(ids);
  gateway_.fetchCamerasInfos(
      ids, types, {},
      [this, run, ids, types](std::shared_ptr<CamerasModel> model, std::optional<cloud::ErrorModel> error) {
        settingsReply(run, ids, types, std::move(model), std::move(error));
      });
}

void DeviceListFetcher::settingsReply(const std::shared_ptr<Run>& run, const Ids& ids, const TypesDic& types,
                                      std::shared_ptr<CamerasModel> model,
                                      std::optional<cloud::ErrorModel> error) {
  if (!run->live()) return;
  // With no usable reply, every id not yet reported is ended.
  if (!model || !model->infos) return endDevices(run, ids, error ? error : std::optional(noModelError()));
  std::unordered_set<std::string> answered;
  // Each gateway's cameras in camera-list order, gathered once per reply:
  // the list is built from the whole account, so building it per gateway
  // entry would grow with gateways times cameras.
  std::optional<std::unordered_map<std::string, Ids>> childrenOf;
  for (const auto& entry : *model->infos) {
    if (!entry.did) continue;
    const auto& did = *entry.did;
    // A null info is filed as well, so the state refresh below marks the id cameraMissing.
    devices_.cameraInfomation(did)->setCamera(entry.info);
    refreshCamerasState({did});
    answered.insert(did);
    // The reply's error is passed along even though a record came.
    run->report(did, error);
    auto type = types.find(did);
    if (type == types.end() || type->second != DeviceModeType::gateway) continue;
    // Built only once per reply, and only when the reply holds a gateway entry.
    if (!childrenOf) childrenOf = camerasByGateway();
    auto children = childrenOf->find(did);
    if (children == childrenOf->end()) continue;
    for (const auto& child : children->second) {
      // A child this run fetches is reported once, after its own settings
      // (or its own failure): the window dials a camera as it is reported.
      if (run->fetches(child)) continue;
      // A child that already has a state keeps it; only a fresh one is refreshed from its held
      // record.
      if (devices_.cameraInfomation(child)->state() == DeviceState::fresh) refreshCamerasState({child});
      run->report(child, error);
    }
  }
  // Ids the reply did not name are ended with the reply's error, or with noModelError when there
  // is none.
  Ids missing;
  for (const auto& id : ids)
    if (!answered.count(id)) missing.push_back(id);
  endDevices(run, missing, error ? error : std::optional(noModelError()));
}

// Maps each master id to its cameras in camerasArray order; cameras without a master are left out.
std::unordered_map<std::string, DeviceListFetcher::Ids> DeviceListFetcher::camerasByGateway() {
  std::unordered_map<std::string, Ids> children;
  for (const auto& child : devices_.camerasArray()) {
    auto general = devices_.cameraInfomation(child)->devGeneral();
    if (general && general->master) children[*general->master].push_back(child);
  }
  return children;
}

// Refreshes the state of, and reports, each id not yet reported; ids already reported keep their
// earlier report.
void DeviceListFetcher::endDevices(const std::shared_ptr<Run>& run, const Ids& ids,
                                   const std::optional<cloud::ErrorModel>& error) {
  for (const auto& id : ids) {
    if (run->wasReported(id)) continue;
    refreshCamerasState({id});
    run->report(id, error);
  }
}

void DeviceListFetcher::fetchCameraInfo(const std::string& id, TypesDic types, Complete complete) {
  // With no types given, the id's own type from its list entry is used, if it has one.
  if (types.empty())
    if (auto type = devices_.cameraInfomation(id)->deviceType()) types[id] = *type;
  // A standalone run: it is not current_, so it cannot be superseded.
  settingsStage(newRun(std::move(complete)), {id}, types);
}

void DeviceListFetcher::fetchDeviceSummaryInfo(const Ids& ids, const TypesDic& types,
                                               RecordCompletion<CamerasSummaryModel> complete) {
  // With no ids, completes at once with neither a record nor an error.
  if (ids.empty()) return complete(nullptr, std::nullopt);
  // The whole list goes to the first id's data centre.
  auto general = devices_.cameraInfomation(ids.front())->devGeneral();
  std::string sdc = general ? general->sdcUrl() : cloud::NetAPI::shared().sdcPortalUrl();
  sendDevConfig(sdc, ids, types,
                [this, ids, complete = std::move(complete)](std::shared_ptr<CamerasSummaryModel> model,
                                                            std::optional<cloud::ErrorModel> error) {
                  if (model && model->devices) {
                    loadLocalSummaryInfo(*model->devices);
                    return complete(std::move(model), std::nullopt);
                  }
                  // Every id's state is refreshed on failure; on success, states are left as they
                  // were.
                  refreshCamerasState(ids);
                  complete(nullptr, error ? error : std::optional(noModelError()));
                });
}

void DeviceListFetcher::loadLocalSummaryInfo(const std::vector<CameraSummaryModel>& summaries) {
  for (const auto& summary : summaries) {
    // Summaries without a device id are skipped.
    if (!summary.deviceId || summary.deviceId->empty()) continue;
    devices_.cameraInfomation(*summary.deviceId)
        ->setSummary(std::make_shared<const CameraSummaryModel>(summary));
  }
  // Child summaries are rebuilt after each batch, from whatever gateway summaries are held by
  // then.
  buildChildSummaries();
}

// Devices behind a gateway take the gateway's addresses. Only values the
// gateway actually has are copied, so a child keeps its own summary where
// its gateway's says nothing.
void DeviceListFetcher::buildChildSummaries() {
  auto masterOf = [this](const std::string& id) -> std::optional<std::string> {
    auto general = devices_.cameraInfomation(id)->devGeneral();
    if (!general || !general->master || general->master->empty()) return std::nullopt;
    return general->master;
  };
  auto summaryOf = [this](const std::string& id) {
    auto own = devices_.cameraInfomation(id)->summary();
    return own ? std::make_shared<CameraSummaryModel>(*own) : std::make_shared<CameraSummaryModel>();
  };

  // First pass: battery stations take their gateway's top-level addresses.
  for (const auto& child : devices_.fetchDevicesArray({DeviceModeType::stationBattery})) {
    auto master = masterOf(child);
    if (!master) continue;
    auto ms = devices_.cameraInfomation(*master)->summary();
    if (!ms) continue;
    auto s = summaryOf(child);
    copyPresent(s->cloudStorUrl, ms->cloudStorUrl);
    copyPresent(s->devCloudStorUrl, ms->devCloudStorUrl);
    copyPresent(s->devEmcUrl, ms->devEmcUrl);
    copyPresent(s->devGatewayUrl, ms->devGatewayUrl);
    copyPresent(s->emcUrl, ms->emcUrl);
    copyPresent(s->gatewayUrl, ms->gatewayUrl);
    copyPresent(s->tunnelUrl, ms->tunnelUrl);
    copyPresent(s->stunServers, ms->stunServers);
    // deviceId is set to the child, because the copy may start empty.
    s->deviceId = child;
    devices_.cameraInfomation(child)->setSummary(std::move(s));
  }

  // Second pass: doorbells and battery stations take the addresses the gateway lists for their
  // type. Where those are present, they overwrite what the first pass set for battery stations.
  for (const auto& child :
       devices_.fetchDevicesArray({DeviceModeType::stationDoorbell, DeviceModeType::stationBattery})) {
    auto master = masterOf(child);
    if (!master) continue;
    auto ms = devices_.cameraInfomation(*master)->summary();
    auto type = devices_.cameraInfomation(child)->deviceType();
    if (!ms || !type) continue;
    auto cfg = ms->subDevConfigsFor(*type);
    auto s = summaryOf(child);
    copyPresent(s->cloudStorUrl, cfg.appCloudStorUrl);
    copyPresent(s->devCloudStorUrl, cfg.devCloudStorUrl);
    copyPresent(s->devEmcUrl, cfg.devEmcUrl);
    copyPresent(s->devGatewayUrl, cfg.devGatewayUrl);
    copyPresent(s->emcUrl, cfg.appEmcUrl);
    copyPresent(s->gatewayUrl, cfg.appGatewayUrl);
    copyPresent(s->tunnelUrl, ms->tunnelUrl);
    copyPresent(s->stunServers, ms->stunServers);
    s->deviceId = child;
    devices_.cameraInfomation(child)->setSummary(std::move(s));
  }
}

void DeviceListFetcher::refreshCamerasState(const Ids& ids) {
  for (const auto& id : ids) {
    auto record = devices_.cameraInfomation(id);
    // The state follows only whether a settings record is held: held gives cameraPresent, none
    // gives cameraMissing.
    record->setState(record->camera() ? DeviceState::cameraPresent : DeviceState::cameraMissing);
  }
}

}  // namespace norvale::devices
