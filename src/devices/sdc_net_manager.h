#pragma once
// SDCNetManager: the client of the data-centre service. fetchDevConfig asks
// the data centre of the first id for the summaries of a group of devices
// that share it; wipeData asks for devices' data to be wiped.
//
// Results: one completion each, as the shared sender delivers it; an empty
// id list for fetchDevConfig completes (none, none) at once on the calling
// thread. Threads: any; no state of its own.
#include <map>
#include <string>
#include <vector>

#include "devices/device_operation_sender.h"
#include "devices/summary_records.h"
#include "foundation/product_catalog.h"

namespace norvale::devices {

class SDCNetManager {
 public:
  using TypesDic = std::map<std::string, DeviceModeType>;

  static SDCNetManager& sharedInstance();
  // `devices` must outlive the client.
  explicit SDCNetManager(DevicesManager& devices) : sender_(devices) {}

  // "devices": one {"deviceId", "deviceType"} per id that has a type, in id
  // order, sent to the first id's data centre.
  void fetchDevConfig(const std::vector<std::string>& deviceIds, const TypesDic& deviceTypesDic,
                      RecordCompletion<CamerasSummaryModel> complete);
  // Its data block: {"devices": [{"deviceId", "deviceType"}, ...]}.
  static cloud::OrderedJson devConfigData(const std::vector<std::string>& deviceIds,
                                          const TypesDic& deviceTypesDic);
  // {"dids": ids} to the data-centre service.
  void wipeData(const std::vector<std::string>& deviceIds, StatusCompletion complete);
  // {"dids": [id]} to the device's own data centre.
  void wipeData(const std::string& deviceId, StatusCompletion complete);

 private:
  DeviceOperationSender sender_;
};

}  // namespace norvale::devices
