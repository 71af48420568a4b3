/*
 * Builds the shared sender once, on the shared NetManager and NetAPI, and never destroys it.
 */
#include "account/uac_operation_sender.h"

namespace norvale::account {

UACOperationSender& UACOperationSender::shared() {
  static auto* instance = new UACOperationSender(cloud::NetManager::shared(), cloud::NetAPI::shared());
  return *instance;
}

}  // namespace norvale::account
