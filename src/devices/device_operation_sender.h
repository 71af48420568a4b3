#pragma once
// The device rows of the operation table: resolves the address a row names
// for a device (gateway, keep-alive, the device's data centre) and hands the
// row to the one OperationSender; rows of a service's base URL go there as
// they are.
//
// A device address (gateway, keep-alive) must be a non-empty https URL, or
// the operation fails at once on the calling thread with code -1 and
// "camera info error" and nothing is sent: an empty address is a missing
// one. The device's data centre comes from its general data and falls back
// to the data-centre portal, so it is always present.
//
// Threads: any; no state beyond the device list manager it reads through
// its locked accessors.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "cloud/json_mapping.h"
#include "cloud/operation_sender.h"
#include "cloud/result_model.h"
#include "devices/device_operations.h"

namespace norvale::devices {

template <class Reply>
using RecordCompletion = cloud::RecordDone<Reply>;
using StatusCompletion = cloud::StatusDone;

class DevicesManager;

class DeviceOperationSender {
 public:
  // `devices` must outlive the sender.
  explicit DeviceOperationSender(DevicesManager& devices) : devices_(devices) {}

  DevicesManager& devices() const { return devices_; }

  // The error of a device without a usable address.
  static cloud::ErrorModel noSuchDeviceError() { return cloud::BaseNetManager().noSuchDeviceError(); }

  // `addressId` names the device whose address is used, `deviceId` the one a
  // device-meta body carries.
  template <DeviceOp Op>
  void send(const std::string& addressId, const std::string& deviceId, cloud::OrderedJson data,
            RecordCompletion<cloud::OperationReplyT<Op>> complete) {
    auto target = targetOf(cloud::cloudOperation(Op).address, addressId, deviceId);
    if (!target) return complete(nullptr, noSuchDeviceError());
    cloud::OperationSender::send<Op>(std::move(data), std::move(complete), *target);
  }

  template <DeviceOp Op>
  void sendStatus(const std::string& addressId, const std::string& deviceId, cloud::OrderedJson data,
                  StatusCompletion complete) {
    auto target = targetOf(cloud::cloudOperation(Op).address, addressId, deviceId);
    if (!target) return complete(noSuchDeviceError());
    cloud::OperationSender::sendStatus<Op>(std::move(data), std::move(complete), *target);
  }

  // The device summary's address of that kind when it is a non-empty https URL.
  std::optional<std::string> deviceAddress(AddressKind kind, const std::string& deviceId) const;
  // The device's own data centre: its general data's, else the portal.
  std::string devSdcUrl(const std::string& deviceId) const;

 private:
  // The address and meta device of a row; none when a device address is missing.
  std::optional<cloud::OperationTarget> targetOf(AddressKind kind, const std::string& addressId,
                                                 const std::string& deviceId) const;

  DevicesManager& devices_;
};

}  // namespace norvale::devices
