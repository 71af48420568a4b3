/*
 * Sends the diagnosis probe as the diagnoseUrl operation through the shared sender; the manager
 * keeps no state, and the function-local static gives one instance.
 */
#include "messages/diagnose_net_manager.h"

#include <utility>

namespace norvale::messages {

DiagnoseNetManager& DiagnoseNetManager::shared() {
  static DiagnoseNetManager instance;
  return instance;
}

void DiagnoseNetManager::diagnoseUrl(const std::string& urlString, cloud::StatusDone complete) {
  cloud::OperationSender::sendStatus<cloud::CloudOp::diagnoseUrl>(cloud::OrderedJson(), std::move(complete),
                                                                  {urlString, std::string()});
}

}  // namespace norvale::messages
