/*
 * Resolves where a device operation goes. Gateway and keep-alive rows take an https URL from the
 * device's summary, and the data-centre row takes the device's own data centre or else the portal.
 * targetOf packs that host with the body's device id into the target that send and sendStatus hand
 * on.
 */
#include "devices/device_operation_sender.h"

#include "cloud/net_api.h"
#include "cloud/net_manager.h"
#include "devices/devices_manager.h"

namespace norvale::devices {

std::optional<std::string> DeviceOperationSender::deviceAddress(AddressKind kind,
                                                                const std::string& deviceId) const {
  auto summary = devices_.cameraSummary(deviceId);
  if (!summary) return std::nullopt;
  // Any kind other than keepAlive reads gatewayUrl; targetOf calls here only for gateway and
  // keepAlive.
  const auto& url = kind == AddressKind::keepAlive ? summary->appKeepAliveUrl : summary->gatewayUrl;
  // Signed requests go only to https hosts; an empty text is no address.
  if (!url || !cloud::isHttpsUrl(*url)) return std::nullopt;
  return url;
}

std::string DeviceOperationSender::devSdcUrl(const std::string& deviceId) const {
  // cameraInfomation always returns a record, a fresh empty one for an unknown id, so the arrow
  // needs no null check.
  if (auto general = devices_.cameraInfomation(deviceId)->devGeneral()) return general->sdcUrl();
  return cloud::NetManager::current().api().sdcPortalUrl();
}

std::optional<cloud::OperationTarget> DeviceOperationSender::targetOf(AddressKind kind,
                                                                      const std::string& addressId,
                                                                      const std::string& deviceId) const {
  cloud::OperationTarget target;
  target.deviceId = deviceId;
  switch (kind) {
    case AddressKind::gateway:
    case AddressKind::keepAlive: {
      auto host = deviceAddress(kind, addressId);
      if (!host) return std::nullopt;
      target.host = std::move(*host);
      break;
    }
    case AddressKind::deviceDataCentre:
      target.host = devSdcUrl(addressId);
      break;
    default:
      break;
  }
  return target;
}

}  // namespace norvale::devices
