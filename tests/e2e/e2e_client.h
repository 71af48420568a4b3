#pragma once
// The client side of an end-to-end run: the service table and a sender that
// reach the simulated cloud on loopback, with a clock the test sets; and the
// simulated cloud's server certificate.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account/login.h"
#include "account/uac_net_manager.h"
#include "cloud/client_identity.h"
#include "cloud/cloud_config.h"
#include "cloud/cloud_environment.h"
#include "cloud/cloud_session.h"
#include "cloud/cloud_test_support.h"
#include "cloud/net_api.h"
#include "cloud/net_manager.h"
#include "cloud/server_trust.h"
#include "foundation/app_utils.h"
#include "platform/keychain.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"
#include "platform/user_defaults.h"
#include "simcloud/account_routes.h"
#include "simcloud/cert_forge.h"
#include "simcloud/sim_cloud.h"

namespace norvale::e2e {

// How long an end-to-end run pumps its queue for one answer (cloudtest::pumpUntil).
inline constexpr std::chrono::seconds kPumpLimit{30};

// The simulated cloud's server credential for "*.cloud.test", issued by `ca`,
// whose certificate goes to `caFile` for the client to trust.
inline simcloud::Credential cloudServerCredential(const simcloud::Credential& ca,
                                                  const std::filesystem::path& caFile) {
  simcloud::CertificateProfile profile;
  profile.commonName = "*.cloud.test";
  profile.dnsNames = {"*.cloud.test", "cloud.test"};
  ca.writeCertificate(caFile);
  return simcloud::issue(profile, &ca);
}

// The simulated cloud on loopback with one account, whose node is
// "node.cloud.test" on the cloud's port; port 0 when it could not start.
struct AccountCloud {
  std::unique_ptr<simcloud::SimCloud> cloud;
  std::unique_ptr<simcloud::AccountService> accounts;
  int port = 0;
};

inline AccountCloud startAccountCloud(const simcloud::Credential& ca, const std::filesystem::path& caFile,
                                      const std::string& account, const std::string& password) {
  AccountCloud out;
  out.cloud = std::make_unique<simcloud::SimCloud>(cloudServerCredential(ca, caFile), std::vector{ca});
  out.port = out.cloud->start();
  if (out.port <= 0) return out;
  out.accounts = std::make_unique<simcloud::AccountService>(*out.cloud);
  out.accounts->addAccount(account, password);
  out.cloud->setUacNode("https://node.cloud.test:" + std::to_string(out.port) + "/api");
  return out;
}

// The client side of the world: the service table and a sender that reach
// the simulated cloud on loopback, trusting its test CA, with a clock the
// test sets. Installs the session store as the request core's session.
class ClientSide {
 public:
  ClientSide(int port, const std::filesystem::path& caFile, const std::filesystem::path& defaultsFile,
             std::int64_t now_s)
      : defaults_(defaultsFile) {
    const std::string p = ":" + std::to_string(port);
    cloud::CloudConfig config = cloud::CloudConfig::builtIn();
    config.domain = "cloud.test";
    config.explicitHosts[cloud::CloudHost::sdcGlobal] = "sdc.cloud.test" + p;
    config.explicitHosts[cloud::CloudHost::sdcChina] = "sdc-cn.cloud.test" + p;
    config.explicitHosts[cloud::CloudHost::uac] = "uac.cloud.test" + p;
    config.explicitHosts[cloud::CloudHost::uacPortal] = "uac-portal.cloud.test" + p;
    config.explicitHosts[cloud::CloudHost::sdcPortal] = "sdc-portal.cloud.test" + p;
    config.explicitHosts[cloud::CloudHost::emcPortal] = "emc-portal.cloud.test" + p;
    config.explicitHosts[cloud::CloudHost::storePortal] = "store-portal.cloud.test" + p;
    environment_ = std::make_shared<cloud::MemoryCloudEnvironment>();
    cloud::installCloudEnvironment(environment_);
    api_ = std::make_unique<cloud::NetAPI>(environment_, config, center_, caFile.parent_path());

    cloud::ClientIdentity id = cloud::ClientIdentity::system();
    id.hostName = [] { return std::optional<std::string>("e2e-host"); };
    id.machineId = [] { return std::optional<std::string>("0123ABCD-0000-4000-8000-00000000E2E0"); };
    id.now = [now_s] { return Date{static_cast<double>(now_s)}; };
    id.localeRegionCode = [] { return std::string("US"); };
    id.localeIdentifier = [] { return std::string("en_US"); };
    id.preferredLanguages = [] { return std::vector<std::string>{"en-US"}; };
    cloud::ClientIdentity::install(std::make_shared<cloud::ClientIdentity>(id));
    account::setCurrentTimeSource([now_s] { return now_s; });

    account::Login::useDefaults(&defaults_);
    platform::Keychain::setStandard(std::make_shared<platform::MemoryKeychain>());
    account::installLoginSession();

    cloud::PinnedKeysPolicy pins;
    pins.keys = cloud::publicKeysOfCertificateFile(caFile);
    cloud::HttpSessionConfig session;
    session.trust = std::make_shared<cloud::RizavidarServerTrustPolicyManager>("cloud.test", pins);
    session.caFile = caFile;
    session.connectTo = {"::127.0.0.1:"};
    session.mainQueue = &queue_;
    session.requestTimeout_ms = 10000;
    sender_ = std::make_unique<cloud::NetManager>(session, *api_, "cloud.test");
    cloud::NetManager::setCurrent(sender_.get());
  }

  ~ClientSide() {
    cloud::NetManager::setCurrent(nullptr);
    sender_.reset();
    cloud::installCloudSession(nullptr);
    AppUtils::setSessionInfo(nullptr);
    platform::Keychain::setStandard(nullptr);
    account::Login::useDefaults(nullptr);
    account::setCurrentTimeSource(nullptr);
    cloud::ClientIdentity::install(nullptr);
  }

  cloud::NetAPI& api() { return *api_; }
  cloud::NetManager& sender() { return *sender_; }
  platform::MainQueue& queue() { return queue_; }

 private:
  platform::UserDefaults defaults_;
  platform::MainQueue queue_;
  platform::NotificationCenter center_;
  std::shared_ptr<cloud::MemoryCloudEnvironment> environment_;
  std::unique_ptr<cloud::NetAPI> api_;
  std::unique_ptr<cloud::NetManager> sender_;
};

// Signs in as the sign-in window does: clears any stored session, asks the
// account's node, signs in there and keeps the session. `queue` runs the
// cloud's replies; `api` is the service table the account client sends with.
inline void signIn(platform::MainQueue& queue, cloud::NetAPI& api, const std::string& account,
                   const std::string& password) {
  auto& uac = account::UACNetManager::sharedInstance();
  account::Login::doLogout();
  bool done = false;
  std::shared_ptr<cloud::AccessNodeModel> node;
  uac.accountNode(account, "US", "", "2", std::nullopt,
                  [&](std::shared_ptr<cloud::AccessNodeModel> n, std::optional<cloud::ErrorModel>) {
                    node = std::move(n);
                    done = true;
                  });
  ASSERT_TRUE(cloudtest::pumpUntil(
      queue, [&] { return done; }, kPumpLimit));
  ASSERT_TRUE(node);
  ASSERT_TRUE(api.setAccessNode(*node));
  done = false;
  std::optional<cloud::ErrorModel> error;
  uac.login(account, password, [&](std::optional<cloud::ErrorModel> e) {
    error = std::move(e);
    done = true;
  });
  ASSERT_TRUE(cloudtest::pumpUntil(
      queue, [&] { return done; }, kPumpLimit));
  ASSERT_FALSE(error) << error->eMessage;
  account::Login::doLogin(account, password);
}

inline void signIn(ClientSide& client, const std::string& account, const std::string& password) {
  signIn(client.queue(), client.api(), account, password);
}

}  // namespace norvale::e2e
