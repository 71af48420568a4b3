#pragma once
// The data-centre portal's application calls: the start-up configuration
// ("v1/app-startup") and the time-zone list ("v1/timezones"), sent through
// the shared sender (so gated and signed). A start-up reply with a record is
// applied (NetAPI::setNetInfo, then AppVariable's start-up record) before the
// caller's completion runs; without a record nothing is applied.
//
// Threads: main thread only; completions run once, on the main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cloud/base_net_manager.h"
#include "cloud/cloud_operations.h"
#include "cloud/net_api.h"
#include "cloud/net_manager.h"
#include "cloud/start_up_model.h"
#include "cloud/timezone_list_model.h"

namespace norvale::cloud {

class SDCPortalNetManager : public BaseNetManager {
 public:
  // On the current sender (NetManager::current(), looked up at each call)
  // and NetAPI::shared(); created on first use.
  static SDCPortalNetManager& sharedInstance();

  SDCPortalNetManager(NetManager& sender, NetAPI& api) : sender_(&sender), api_(api) {}

  void appStartUp(std::function<void(std::shared_ptr<StartUpModel>, std::optional<ErrorModel>)> complete);

  // The time-zone list; `version` is that of the list the caller holds. The
  // record and error reach `complete` as the sender delivers them.
  void fetchTimezones(
      const std::string& version,
      std::function<void(std::shared_ptr<TimezoneListModel>, std::optional<ErrorModel>)> complete);

 private:
  explicit SDCPortalNetManager(NetAPI& api) : api_(api) {}
  NetManager& sender() const { return sender_ ? *sender_ : NetManager::current(); }

  NetManager* sender_ = nullptr;  // none: the current sender
  NetAPI& api_;
};

}  // namespace norvale::cloud
