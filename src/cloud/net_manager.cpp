#include "cloud/net_manager.h"

#include <atomic>

#include "cloud/cloud_config.h"
#include "cloud/cloud_operations.h"
#include "cloud/cloud_session.h"
#include "cloud/session_defaults.h"
#include "foundation/dlog.h"
#include "foundation/localization.h"

namespace norvale::cloud {

std::string replacingOccurrences(std::string text, std::string_view from, std::string_view to) {
  if (from.empty()) return text;
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t hit = text.find(from, pos);
    if (hit == std::string::npos) break;
    out.append(text, pos, hit - pos);
    out.append(to);
    pos = hit + from.size();
  }
  out.append(text, pos, std::string::npos);
  return out;
}

NetManager& NetManager::shared() {
  static NetManager* instance =
      new NetManager(defaultSessionConfig(), NetAPI::shared(), CloudConfig::current().domain);
  return *instance;
}

namespace {
std::atomic<NetManager*> installedSender{nullptr};
}

NetManager& NetManager::current() {
  if (NetManager* installed = installedSender.load()) return *installed;
  return shared();
}

void NetManager::setCurrent(NetManager* sender) { installedSender.store(sender); }

NetManager::NetManager(HttpSessionConfig config, NetAPI& api, std::string cloudDomain)
    : AFNetClient(config),
      api_(api),
      requestRetrier_(config, api, [this] { logout(); }),
      aacZqcNet_("-acc." + cloudDomain),
      zqcNet_("." + cloudDomain) {}

NetManager::~NetManager() = default;

void NetManager::logout() {
  currentCloudSession()->doLogout();
  DLog("setupLoginViewController", __FILE__, "logout()", __LINE__);
}

bool NetManager::switchToAccHost(NetRequest& request) const {
  const std::string host = request.host();
  if (host.find(aacZqcNet_) != std::string::npos || host.find(zqcNet_) == std::string::npos) return false;
  request.setHost(replacingOccurrences(host, zqcNet_, aacZqcNet_));
  return true;
}

void NetManager::handleReplyError(const NetRequest& request, std::optional<ErrorModel>& error) {
  if (!error) return;
  if (error->eCode == LogoutCode) logout();
  if (error->eCode == kErrorCancelled) error->eMessage = CameraLocalizedString("login_network_error_proxy");
  if (request.path() == AccountActiveApi) return;
  std::string tag;
  if (request.path().find(DeviceListApi) != std::string::npos)
    tag = "4";
  else if (request.path().find(DevConfigApi) != std::string::npos)
    tag = "5";
  else if (request.path().find(FetchInfosApi) != std::string::npos)
    tag = "6";
  error->eMessage += " (" + tag + std::to_string(error->eCode) + ")";
}

}  // namespace norvale::cloud
