#include "devices/cloud_transport.h"

#include <mutex>

#if __has_include("cloud/base_net_manager.h")
#include "cloud/base_net_manager.h"
#define NORVALE_HAVE_BASE_NET_MANAGER 1
#endif

namespace norvale::devices {
namespace {

std::mutex& exchangeMutex() {
  static std::mutex m;
  return m;
}

CloudTransport::Exchange& exchangeSlot() {
  static CloudTransport::Exchange exchange;
  return exchange;
}

cloud::OrderedJson metaBlock() {
#ifdef NORVALE_HAVE_BASE_NET_MANAGER
  return cloud::BaseNetManager().metaParams();
#else
  return cloud::OrderedJson::object();
#endif
}

}  // namespace

void CloudTransport::setExchange(Exchange exchange) {
  std::lock_guard lock(exchangeMutex());
  exchangeSlot() = std::move(exchange);
}

CloudTransport::Exchange CloudTransport::installedExchange() {
  std::lock_guard lock(exchangeMutex());
  return exchangeSlot();
}

cloud::OrderedJson CloudTransport::basicParams(cloud::OrderedJson data) {
  cloud::OrderedJson body = cloud::OrderedJson::object();
  body["meta"] = metaBlock();
  body["data"] = data.is_object() ? std::move(data) : cloud::OrderedJson::object();
  return body;
}

cloud::OrderedJson CloudTransport::basicParams(const std::string& deviceId, cloud::OrderedJson data) {
  auto body = basicParams(std::move(data));
  body["meta"]["deviceId"] = deviceId;
  return body;
}

}  // namespace norvale::devices
