/*
 * Builds the process-wide core once. It applies the loaded settings to the cloud configuration,
 * the HTTP session defaults, the base-URL table and the P2P settings, then installs the callbacks
 * that link lower layers to higher ones. Settings are applied before the seams are installed, and
 * both happen before the paused token timer is created. seams() reads each installation back from
 * where it lives. signOut and shutdown tear down in a fixed order, with recordings finished before
 * connections go.
 */
#include "core/core.h"

#include <mutex>

#include <arpa/inet.h>
#include <net/if.h>

#include "account/login.h"
#include "account/uac_net_manager.h"
#include "account/user_profile_manager.h"
#include "cloud/cloud_session.h"
#include "cloud/net_api.h"
#include "cloud/session_defaults.h"
#include "cloud/start_up_model.h"
#include "devices/device_list_fetcher.h"
#include "devices/devices_manager.h"
#include "devices/play_view_queries.h"
#include "foundation/app_utils.h"
#include "foundation/app_variable.h"
#include "media/pipeline/local_record.h"
#include "p2p/net_settings.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"
#include "session/app/se_session_transport.h"
#include "session/app/session_transport.h"
#include "session/connection/kr_connection_manager.h"

namespace norvale::core {
namespace {

using UrlSetter = void (cloud::NetAPI::*)(std::string);

// Pairs a configurable service with the NetAPI setter for its base URL, so applySettings can walk
// the table instead of testing each service by hand.
struct BaseUrlRow {
  BaseUrl which;
  UrlSetter set;
};

constexpr BaseUrlRow kBaseUrlSetters[] = {
    {BaseUrl::sdc, &cloud::NetAPI::setSdcUrl},
    {BaseUrl::sdcPortal, &cloud::NetAPI::setSdcPortalUrl},
    {BaseUrl::uac, &cloud::NetAPI::setUacUrl},
    {BaseUrl::uacPortal, &cloud::NetAPI::setUacPortalUrl},
    {BaseUrl::cap, &cloud::NetAPI::setCapUrl},
    {BaseUrl::emcPortal, &cloud::NetAPI::setEmcPortalUrl},
    {BaseUrl::storePortal, &cloud::NetAPI::setStorePortalUrl},
};

// Gives a single interface, "lo" at the loopback address, flagged up and loopback, so LAN search
// never leaves the machine.
std::vector<p2p::NetInterface> loopbackInterface() {
  p2p::NetInterface lo;
  lo.name = "lo";
  lo.addr.s_addr = htonl(INADDR_LOOPBACK);
  lo.flags = IFF_UP | IFF_LOOPBACK;
  return {lo};
}

// Empty until a start-up reply with an app configuration has been stored; after that, its market
// country codes.
std::optional<std::string> startUpMarketCountries() {
  const auto record = AppVariable::sharedInstance().startUpModel();
  if (!record || !record->appConfig) return std::nullopt;
  return record->appConfig->mktCountryCodes;
}

}  // namespace

// The function-local static is initialised once, even under concurrent first calls, so the
// settings are loaded and the core built only on the first call.
Core& Core::start() {
  // Never destroyed: seams and timers refer to it until the process ends.
  static Core* core = new Core(loadCoreSettings());
  return *core;
}

// Settings are applied before the seams are installed, so any seam that reads the configuration or
// the sender sees the configured values.
Core::Core(CoreSettings settings) : settings_(std::move(settings)) {
  applySettings();
  installSeams();
  // Created paused: its cadence runs from launch, firing only once signed in.
  tokenTimer_ = XTimer::scheduledTimerWithTimeInterval(
      kTokenRefreshInterval_s, std::weak_ptr<void>(timerTarget_),
      [this](const std::shared_ptr<void>&, const std::any&) { refreshTokenTick(); }, {}, true,
      platform::MainQueue::shared());
  // The timer is stopped right after it is made; beginRefreshToken restarts it on the same target
  // and closure.
  tokenTimer_->stop();
}

void Core::applySettings() {
  // Before anything asks for the process-wide configuration or sender.
  cloud::CloudConfig::install(settings_.cloud);
  if (settings_.logLevel) DLogSetThreshold(*settings_.logLevel);

  cloud::HttpSessionConfig session = cloud::defaultSessionConfig();
  if (settings_.caFile) session.caFile = *settings_.caFile;
  if (!settings_.connectTo.empty()) session.connectTo = settings_.connectTo;
  cloud::overrideDefaultSessionConfig(session);

  // Only services that appear in baseUrls are set; the others keep the URL NetAPI already holds.
  auto& api = cloud::NetAPI::shared();
  for (const auto& row : kBaseUrlSetters)
    if (auto it = settings_.baseUrls.find(row.which); it != settings_.baseUrls.end())
      (api.*row.set)(it->second);

  p2p::NetSettings net = p2p::GetNetSettings();
  if (settings_.probeHostV4) net.probe_host_v4 = *settings_.probeHostV4;
  if (settings_.probeHostV6) net.probe_host_v6 = *settings_.probeHostV6;
  if (settings_.serverPort) net.server_port = *settings_.serverPort;
  if (settings_.lanSearchPort) net.lan_search_port = *settings_.lanSearchPort;
  if (settings_.multicastGroup) net.multicast_group = *settings_.multicastGroup;
  // Three states: absent keeps the interface source from GetNetSettings, true installs
  // loopbackInterface, and false sets the source to null.
  if (settings_.loopbackInterfacesOnly) {
    if (*settings_.loopbackInterfacesOnly)
      net.interfaces = loopbackInterface;
    else
      net.interfaces = nullptr;
  }
  p2p::SetNetSettings(std::move(net));
}

void Core::installSeams() {
  account::installLoginSession();
  AppUtils::setMarketCountryCodesSource(startUpMarketCountries);
  devices::DevicesManager::installDeviceTypeSource();
  // An existing transport is kept, so one installed before start() is not replaced.
  if (!session::sessionTransport())
    session::setSessionTransport(std::make_shared<session::SeSessionTransport>());
  // The connection manager is made on first use (the first sign-out clears
  // the session and so creates it, as the sign-in window does at load).
  devices::DeviceListFetcher::sharedInstance().setLoadCameras(
      [] { session::KRConnectionManager::shareInstance().loadCameras(); });
  account::Login::setLogoutHooks({[] { devices::DevicesManager::sharedInstance().sessionDidLogout(); },
                                  [] { session::KRConnectionManager::shareInstance().Clean(); }});
  devices::PlayViewQueries::sharedInstance().setRefreshCall(
      [](auto done) { account::UACNetManager::sharedInstance().refreshAccessToken(std::move(done)); });
}

std::vector<Core::Seam> Core::seams() const {
  const auto hooks = account::Login::logoutHooks();
  return {
      {"session store", static_cast<bool>(cloud::currentCloudSession())},
      {"market countries", AppUtils::hasMarketCountryCodesSource()},
      {"session transport", static_cast<bool>(session::sessionTransport())},
      {"list loads cameras", devices::DeviceListFetcher::sharedInstance().hasLoadCameras()},
      {"sign-out resets device list", static_cast<bool>(hooks.resetDeviceList)},
      {"sign-out cleans connections", static_cast<bool>(hooks.cleanConnections)},
      {"token refresh", devices::PlayViewQueries::sharedInstance().hasRefreshCall()},
      {"token timer", tokenTimer_ && tokenTimer_->isValid()},
  };
}

// The token-refresh state is the timer's own state, so isRefreshingToken reports whether the timer
// is running, not whether a request is in flight.
void Core::beginRefreshToken() { tokenTimer_->reStart(); }
void Core::stopRefreshToken() { tokenTimer_->stop(); }
bool Core::isRefreshingToken() const { return tokenTimer_->yesOrNo(); }

void Core::refreshTokenTick() {
  devices::PlayViewQueries::sharedInstance().refreshTokenWithComplete([](std::optional<std::string> kicked) {
    // An empty or missing kicked text posts nothing; only a non-empty server text is posted.
    if (kicked && !kicked->empty())
      platform::NotificationCenter::defaultCenter().post(kAccountLoginOtherDeviceNotificationName, *kicked);
  });
}

void Core::signOut() {
  // Recordings are finished first, while the connections that feed them still exist, and doLogout
  // runs last so its hooks clear connections after the account's cameras are dropped.
  media::LocalRecord::finishAllOpenRecordings();
  account::UserProfileManager::resetInstance();
  devices::DevicesManager::sharedInstance().clearAccountCameras();
  stopRefreshToken();
  account::Login::doLogout();
}

void Core::shutdown() {
  // exchange makes the first caller, from any thread, the only one to run the steps; every later
  // call returns at once.
  if (shutDown_.exchange(true)) return;
  const int finished = media::LocalRecord::finishAllOpenRecordings();
  DLOG_INFO("shutting down; recordings finished: ", finished);
  stopRefreshToken();
  session::KRConnectionManager::shareInstance().DisconnectAllcam();
}

}  // namespace norvale::core
