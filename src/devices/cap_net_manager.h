#pragma once
// CapNetManager: the client of the capability service ("v1/capability"):
// the capability record of a device id or a device model. Each argument
// given goes into the data block ("deviceId", "deviceMode"); none gives an
// empty data block. One completion, as the shared sender delivers it.
// Threads: any; no state of its own.
#include <optional>
#include <string>

#include "devices/device_operation_sender.h"
#include "devices/w_capability.h"

namespace norvale::devices {

class CapNetManager {
 public:
  static CapNetManager& shared();
  // `devices` must outlive the client.
  explicit CapNetManager(DevicesManager& devices) : sender_(devices) {}

  void getCapability(const std::optional<std::string>& deviceId, const std::optional<std::string>& deviceMode,
                     RecordCompletion<CapabilityModel> complete);

 private:
  DeviceOperationSender sender_;
};

}  // namespace norvale::devices
