#pragma once
// DeviceNetManager: the client of each device's cloud gateway. Every
// operation is one POST to an address from the device's data-centre summary
// (the gateway address; the keep-alive address for the wake-up), built from
// its row of the descriptor table (device_operations.h).
//
// Results: each operation ends in at most one completion: a reply record (or
// none when the server succeeds without one) and an error, or only an error
// for status operations. A device without a usable address fails at once,
// on the calling thread before the call returns, with code -1 and "camera
// info error", and nothing is sent. A usable address is a non-empty https
// URL: an empty or plain-text address is missing, never a request to
// "/v1/...". Completions of sent requests run where the sender calls them
// (the main thread); a session-ending reply (1008) completes nothing.
//
// Threads: any; the client keeps no state and reads the device list manager
// through its locked accessors.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "camera/stream_records.h"
#include "cloud/json_mapping.h"
#include "cloud/result_model.h"
#include "devices/device_operation_sender.h"
#include "devices/gateway_records.h"
#include "foundation/product_catalog.h"

namespace norvale::devices {

class DevicesManager;

class DeviceNetManager {
 public:
  using TypesDic = std::map<std::string, DeviceModeType>;

  // The one client, over DevicesManager::sharedInstance().
  static DeviceNetManager& sharedInstance();
  // A client over another manager (tests, tools); `devices` must outlive it.
  explicit DeviceNetManager(DevicesManager& devices) : sender_(devices) {}

  // Settings records of cameras that share the first id's gateway: one entry
  // {"did", "dtype", "scopes", "isShare"} per id with a type (the table's,
  // else the list entry's). An empty list completes (none, none) at once.
  void fetchCamerasInfos(const std::vector<std::string>& deviceIds, const TypesDic& deviceTypesDic,
                         const std::vector<std::string>& scopes, RecordCompletion<CamerasModel> complete);
  // The same query with the caller's object as the whole body.
  void fetchDevicesInfos(const std::vector<std::string>& deviceIds, cloud::OrderedJson params,
                         RecordCompletion<CamerasModel> complete);
  // A live security token: {"reqType", "quality"}.
  void getSecToken(const std::string& deviceId, const std::string& reqType, const std::string& quality,
                   RecordCompletion<camera::LiveSecToken> complete);
  // Pan-tilt: {"action"}; status reply.
  void ptzControl(const std::string& deviceId, const std::string& action, StatusCompletion complete);
  // Battery wake-up to the keep-alive address: {"deviceId"}.
  void BatterySingleWakeUp(const std::string& deviceId, RecordCompletion<cloud::SuccessResultModel> complete);

  // The skeleton every operation runs (device_operation_sender.h).
  DeviceOperationSender& sender() { return sender_; }

 private:
  DeviceOperationSender sender_;
};

}  // namespace norvale::devices
