#include "devices/device_operation_sender.h"

#include "cloud/net_api.h"
#include "devices/devices_manager.h"

namespace norvale::devices {

std::optional<std::string> DeviceOperationSender::deviceAddress(AddressKind kind,
                                                                const std::string& deviceId) const {
  auto summary = devices_.cameraSummary(deviceId);
  if (!summary) return std::nullopt;
  const auto& url = kind == AddressKind::keepAlive ? summary->appKeepAliveUrl : summary->gatewayUrl;
  // Signed requests go only to https hosts; an empty text is no address.
  if (!url || !cloud::isHttpsUrl(*url)) return std::nullopt;
  return url;
}

std::string DeviceOperationSender::devSdcUrl(const std::string& deviceId) const {
  if (auto general = devices_.cameraInfomation(deviceId)->devGeneral()) return general->sdcUrl();
  return cloud::NetAPI::shared().sdcPortalUrl();
}

cloud::OrderedJson DeviceOperationSender::body(BodyForm form, const std::string& deviceId,
                                               cloud::OrderedJson data) {
  switch (form) {
    case BodyForm::deviceMeta:
      return CloudTransport::basicParams(deviceId, std::move(data));
    case BodyForm::plain:
      return CloudTransport::basicParams(std::move(data));
    case BodyForm::caller:
      break;
  }
  return data;
}

}  // namespace norvale::devices
