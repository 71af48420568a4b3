#pragma once
// DeviceListFetcher: fills the device list manager in three stages, each a
// cloud call whose reply starts the next: the account's device list, the
// summaries of each data-centre group (built for battery cameras behind a
// gateway from the gateway's summary), then the settings records of each
// gateway group. One completion follows a run: the stage text
// "FetchDeviceList" when the list stage is over (or a whole data-centre group
// failed), and a device id once that device's settings are stored or its
// stage failed.
//
// Guarantees:
// - every device of a run ends in load state 1 or 2 and is reported to the
//   run's completion exactly once, with the error that ended it (a failed
//   group, a device without a gateway, a settings reply without "infos");
// - a run started while another is still in its list stage joins it (both
//   completions get every report); started later, it supersedes the older
//   run, whose late replies are then dropped unfiled and unreported;
// - each data-centre request goes to the group's own data-centre address.
//
// Threads: runs start on the main thread and replies arrive where the cloud
// sender delivers them (the main thread). Completions are never called under
// a lock. Failures found before sending complete on the calling thread.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "cloud/result_model.h"
#include "devices/device_operation_sender.h"
#include "devices/device_records.h"
#include "devices/gateway_records.h"
#include "devices/summary_records.h"

namespace norvale::devices {

class DevicesManager;
class DeviceNetManager;

// The stage text of the list stage's reports.
inline constexpr const char* FetchDeviceList = "FetchDeviceList";

class DeviceListFetcher {
 public:
  using TypesDic = std::map<std::string, DeviceModeType>;
  using Ids = std::vector<std::string>;
  using Complete = std::function<void(const std::string& stage, std::optional<cloud::ErrorModel> error)>;

  // The one pipeline over the shared manager and clients.
  static DeviceListFetcher& sharedInstance();
  // `devices` and `gateway` must outlive the pipeline. The list comes from
  // the account client's fetchDeviceList.
  DeviceListFetcher(DevicesManager& devices, DeviceNetManager& gateway);
  DeviceListFetcher(const DeviceListFetcher&) = delete;
  DeviceListFetcher& operator=(const DeviceListFetcher&) = delete;

  // Called after each loaded list, before any summary goes out (the
  // connection manager loads its cameras there).
  void setLoadCameras(std::function<void()> loadCameras);
  bool hasLoadCameras();

  void fetchCamerasList(Complete complete);
  // The list call alone: (devicesArray, none) or (empty, error).
  void fetchDevicesList(std::function<void(Ids, std::optional<cloud::ErrorModel>)> complete);
  // The summary and settings stages for `ids` as one run of their own.
  void fetchCamerasSummaryInfo(const Ids& ids, const TypesDic& types, Complete complete);
  void fetchCameraInfo(const std::string& id, TypesDic types, Complete complete);
  // Summaries without the settings stage.
  void fetchDeviceSummaryInfo(const Ids& ids, const TypesDic& types,
                              RecordCompletion<CamerasSummaryModel> complete);
  // Files the summaries, then builds those of the devices behind gateways.
  void loadLocalSummaryInfo(const std::vector<CameraSummaryModel>& summaries);
  // State 1 where a settings record is present, else 2.
  void refreshCamerasState(const Ids& ids);

 private:
  struct Run;

  std::shared_ptr<Run> newRun(Complete complete);
  void listReply(const std::shared_ptr<Run>& run, std::shared_ptr<DevicesModel> model,
                 std::optional<cloud::ErrorModel> error);
  void summaryStage(const std::shared_ptr<Run>& run, const Ids& ids, const TypesDic& types);
  void summaryReply(const std::shared_ptr<Run>& run, const Ids& group, const TypesDic& types,
                    std::shared_ptr<CamerasSummaryModel> model, std::optional<cloud::ErrorModel> error);
  void settingsStage(const std::shared_ptr<Run>& run, const Ids& ids, const TypesDic& types);
  void settingsReply(const std::shared_ptr<Run>& run, const Ids& ids, const TypesDic& types,
                     std::shared_ptr<CamerasModel> model, std::optional<cloud::ErrorModel> error);
  void sendDevConfig(const std::string& sdcUrl, const Ids& ids, const TypesDic& types,
                     RecordCompletion<CamerasSummaryModel> complete);
  void buildChildSummaries();
  // The camera list's ids grouped by their gateway, each group in list order.
  std::unordered_map<std::string, Ids> camerasByGateway();
  // Sets the state of `ids` and reports each, once per run, with `error`.
  void endDevices(const std::shared_ptr<Run>& run, const Ids& ids,
                  const std::optional<cloud::ErrorModel>& error);

  DevicesManager& devices_;
  DeviceNetManager& gateway_;
  std::function<void()> loadCameras_;
  std::mutex mutex_;
  std::shared_ptr<Run> current_;  // the latest fetchCamerasList run
};

}  // namespace norvale::devices
