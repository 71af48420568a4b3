#pragma once
// The one send of every per-device cloud operation (device_operations.h):
// body by the row's form, address by the row's kind, then one request of the
// service's description type to the shared sender (cloud_transport.h).
//
// A device address (gateway, keep-alive) must be a non-empty https URL, or
// the operation fails at once on the calling thread with code -1 and
// "camera info error" and nothing is sent: an empty address is a missing
// one. The device's data centre comes from its general data and falls back
// to the data-centre portal, so it is always present.
//
// Threads: any; no state beyond the device list manager it reads through
// its locked accessors.
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "cloud/json_mapping.h"
#include "cloud/net_request.h"
#include "cloud/result_model.h"
#include "devices/cloud_transport.h"
#include "devices/device_operations.h"

namespace norvale::devices {

class DevicesManager;

class DeviceOperationSender {
 public:
  // `devices` must outlive the sender.
  explicit DeviceOperationSender(DevicesManager& devices) : devices_(devices) {}

  DevicesManager& devices() const { return devices_; }

  // The error of a device without a usable address.
  static cloud::ErrorModel noSuchDeviceError() {
    return cloud::ErrorModel(-1, std::string("camera info error"));
  }

  // `addressId` names the device whose address is used, `deviceId` the one a
  // device-meta body carries.
  template <DeviceOp Op>
  void send(const std::string& addressId, const std::string& deviceId, cloud::OrderedJson data,
            RecordCompletion<typename OperationReply<Op>::type> complete);

  template <DeviceOp Op>
  void sendStatus(const std::string& addressId, const std::string& deviceId, cloud::OrderedJson data,
                  StatusCompletion complete) {
    static_assert(deviceOperation(Op).reply == ReplyKind::status, "a status operation");
    send<Op>(addressId, deviceId, std::move(data),
             [complete = std::move(complete)](std::shared_ptr<StatusReply>,
                                              std::optional<cloud::ErrorModel> error) {
               complete(std::move(error));
             });
  }

  // The device summary's address of that kind when it is a non-empty https URL.
  std::optional<std::string> deviceAddress(AddressKind kind, const std::string& deviceId) const;
  // The device's own data centre: its general data's, else the portal.
  std::string devSdcUrl(const std::string& deviceId) const;

 private:
  static cloud::OrderedJson body(BodyForm form, const std::string& deviceId, cloud::OrderedJson data);

  DevicesManager& devices_;
};

template <DeviceOp Op>
void DeviceOperationSender::send(const std::string& addressId, const std::string& deviceId,
                                 cloud::OrderedJson data,
                                 RecordCompletion<typename OperationReply<Op>::type> complete) {
  using Reply = typename OperationReply<Op>::type;
  constexpr const DeviceOperation& row = deviceOperation(Op);
  static_assert((row.reply == ReplyKind::status) == std::is_same_v<Reply, StatusReply>,
                "status operations, and only they, bind StatusReply");
  auto parameter = body(row.body, deviceId, std::move(data));
  std::string path(row.path);
  if constexpr (row.address == AddressKind::gateway || row.address == AddressKind::keepAlive) {
    auto host = deviceAddress(row.address, addressId);
    if (!host) return complete(nullptr, noSuchDeviceError());
    CloudTransport::send(
        cloud::DeviceNetRequest<Reply>(std::move(*host), std::move(path), std::move(parameter)),
        std::move(complete));
  } else if constexpr (row.address == AddressKind::deviceDataCentre) {
    CloudTransport::send(
        cloud::DynamicUrlNetRequest<Reply>(devSdcUrl(addressId), std::move(path), std::move(parameter)),
        std::move(complete));
  } else if constexpr (row.address == AddressKind::dataCentreService) {
    CloudTransport::send(cloud::SDCNetRequest<Reply>(std::move(path), std::move(parameter)),
                         std::move(complete));
  } else {
    CloudTransport::send(cloud::CapNetRequest<Reply>(std::move(path), std::move(parameter)),
                         std::move(complete));
  }
}

}  // namespace norvale::devices
