/*
 * Keeps the process-wide overrides the device clients send through: an optional exchange and an
 * optional sender, held in function-local statics behind one mutex. Body building is delegated to
 * a fresh BaseNetManager on each call. sender() falls back to NetManager::shared() when no sender
 * is set.
 */
#include "devices/cloud_transport.h"

#include <mutex>

#include "cloud/base_net_manager.h"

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

cloud::NetManager*& senderSlot() {
  static cloud::NetManager* sender = nullptr;
  return sender;
}

}  // namespace

void CloudTransport::setSender(cloud::NetManager* sender) {
  std::lock_guard lock(exchangeMutex());
  senderSlot() = sender;
}

cloud::NetManager& CloudTransport::sender() {
  {
    std::lock_guard lock(exchangeMutex());
    // The lock is released before NetManager::shared() is reached, so the fallback never runs
    // under exchangeMutex.
    if (senderSlot()) return *senderSlot();
  }
  return cloud::NetManager::shared();
}

void CloudTransport::setExchange(Exchange exchange) {
  std::lock_guard lock(exchangeMutex());
  exchangeSlot() = std::move(exchange);
}

CloudTransport::Exchange CloudTransport::installedExchange() {
  std::lock_guard lock(exchangeMutex());
  return exchangeSlot();
}

cloud::OrderedJson CloudTransport::basicParams(cloud::OrderedJson data) {
  return cloud::BaseNetManager().basicParams(std::move(data));
}

cloud::OrderedJson CloudTransport::basicParams(const std::string& deviceId, cloud::OrderedJson data) {
  return cloud::BaseNetManager().basicParams(deviceId, std::move(data));
}

}  // namespace norvale::devices
