/*
 * Shared fixtures for the cloud tests: a loopback connect-to entry and pumpUntil for driving a
 * test main queue; FakeCloudSession, an in-memory CloudSession that counts saves and logouts;
 * TestIdentity, a ClientIdentity with fixed values and a clock the test moves; and CloudWorld,
 * which makes a CA and a server certificate, starts SimCloud on a loopback port, points the cloud
 * hosts at it and builds a NetAPI over them. CloudWorld installs the fake session and identity
 * process-wide in its constructor and removes both in its destructor, so those globals last as
 * long as the world does.
 */
#pragma once
// Helpers of the cloud tests: pumping a test main queue until something has
// happened, and a loopback connect-to entry.
#include <chrono>
#include <thread>

#include "platform/main_queue.h"

namespace norvale::cloudtest {

// Every host and port connects to 127.0.0.1 on the same port.
inline constexpr const char* kLoopbackEverything = "::127.0.0.1:";

// Runs `queue` on this thread until `done()` holds; false when it still does
// not after a generous limit (a hang guard, not a timing check).
template <class Done>
bool pumpUntil(platform::MainQueue& queue, Done done, std::chrono::seconds limit = std::chrono::seconds(20)) {
  // The deadline is fixed once, before pumping starts.
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    // The deadline is checked only after a pass that ran nothing; a queue that keeps producing
    // work is never cut off by the limit. An idle pass sleeps 1 ms instead of spinning.
    if (queue.runUntilIdle() == 0) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return true;
}

}  // namespace norvale::cloudtest

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "cloud/client_identity.h"
#include "cloud/cloud_config.h"
#include "cloud/cloud_environment.h"
#include "cloud/cloud_session.h"
#include "cloud/http_session.h"
#include "cloud/net_api.h"
#include "platform/notification_center.h"
#include "simcloud/cert_forge.h"
#include "simcloud/sim_cloud.h"
#include "support/temp_dir.h"

namespace norvale::cloudtest {

// A session store in memory, counting what the request core does with it.
class FakeCloudSession final : public cloud::CloudSession {
 public:
  // Hands back a fresh copy taken under the lock, so callers cannot change the stored record; null
  // when there is none.
  std::shared_ptr<cloud::OauthModel> userOauth() const override {
    std::lock_guard lock(mutex_);
    return oauth ? std::make_shared<cloud::OauthModel>(*oauth) : nullptr;
  }
  // loggedIn is atomic and read without the mutex.
  bool isLogin() const override { return loggedIn; }
  // Each call bumps saves, letting tests count how often the request core persisted tokens.
  void saveOauth(const cloud::OauthModel& record) override {
    std::lock_guard lock(mutex_);
    oauth = record;
    ++saves;
  }
  // A missing token reads as the empty string; access and refresh are not guarded by the mutex.
  std::string accessToken() const override { return access.value_or(""); }
  std::string refreshToken() const override { return refresh.value_or(""); }
  void setTokens(std::optional<std::string> a, std::optional<std::string> r) override {
    access = std::move(a);
    refresh = std::move(r);
  }
  // Each logout is counted and clears both the login flag and the stored record.
  void doLogout() override {
    ++logouts;
    loggedIn = false;
    std::lock_guard lock(mutex_);
    oauth.reset();
  }
  cloud::LoginType getAccountLoginType() const override { return loginType; }
  std::optional<std::string> curUsername() const override { return username; }
  std::string currentUacNodeAccountKey() const override { return nodeKey; }
  std::optional<std::string> loginCountryCode(const std::string&) const override { return countryCode; }
  // An unknown key gives nullopt rather than a default node.
  std::optional<cloud::AccessNodeModel> getUacNode(const std::string& key) const override {
    auto it = nodes.find(key);
    if (it == nodes.end()) return std::nullopt;
    return it->second;
  }
  void saveUacNode(const std::string& key, const cloud::AccessNodeModel& node) override { nodes[key] = node; }

  // Signs a user in with the simulated cloud's current tokens; the access
  // mark lies `markFromNow_s` seconds from `now_s`.
  void signIn(const simcloud::Tokens& t, std::int64_t now_s, std::int64_t markFromNow_s) {
    cloud::OauthModel r;
    r.accessToken = t.accessToken;
    r.refreshToken = t.refreshToken;
    r.signToken = t.signToken;
    // The access mark may lie in the past: with now 1700000000 and markFromNow_s -30 it is
    // 1699999970, already expired; the refresh mark is always one day (86400 s) ahead.
    r.accessExpiresTmp = now_s + markFromNow_s;
    r.refreshExpiresTmp = now_s + 86400;
    {
      std::lock_guard lock(mutex_);
      oauth = r;
    }
    access = t.accessToken;
    refresh = t.refreshToken;
    loggedIn = true;
  }

  // Guards only the oauth record; mutable so the const userOauth can lock it.
  mutable std::mutex mutex_;
  std::optional<cloud::OauthModel> oauth;
  std::atomic<bool> loggedIn{false};
  std::optional<std::string> access, refresh;
  int saves = 0;
  std::atomic<int> logouts{0};
  cloud::LoginType loginType = cloud::LoginType::email;
  std::optional<std::string> username = std::string("user@example.test");
  std::string nodeKey;
  std::optional<std::string> countryCode;
  std::map<std::string, cloud::AccessNodeModel> nodes;
};

// A fixed identity whose clock the test sets (seconds since 1970).
struct TestIdentity {
  // Shared so every identity made from this object and the test see one clock; it starts at 1.7e9
  // s.
  std::shared_ptr<std::atomic<double>> now_s = std::make_shared<std::atomic<double>>(1.7e9);
  cloud::ClientIdentity identity() const {
    cloud::ClientIdentity id;
    id.hostName = [] { return std::optional<std::string>("test-host"); };
    id.machineId = [] { return std::optional<std::string>("0123ABCD-0000-4000-8000-00000000CAFE"); };
    id.preferredLanguages = [] { return std::vector<std::string>{"en-US", "de-DE"}; };
    id.appVersion = [] { return std::string("1.2.3"); };
    // 19800 s is five and a half hours.
    id.timezoneOffset_s = [] { return std::int64_t{19800}; };
    auto clock = now_s;
    // The lambda captures the shared pointer, so it keeps the clock alive and sees each later
    // store by the test.
    id.now = [clock] { return Date{clock->load()}; };
    id.localeRegionCode = [] { return std::string("US"); };
    id.localeIdentifier = [] { return std::string("en_US"); };
    return id;
  }
};

// The simulated cloud on loopback under the domain "cloud.test" with a
// pinned CA, a test main queue, a NetAPI of its own whose hosts point at the
// simulated cloud, a fake session and a fixed identity installed.
class CloudWorld {
 public:
  CloudWorld() {
    ca = simcloud::makeAuthority("test cloud CA");
    simcloud::CertificateProfile profile;
    // The wildcard and the bare domain together cover every host prefix used below.
    profile.commonName = "*.cloud.test";
    profile.dnsNames = {"*.cloud.test", "cloud.test"};
    server = simcloud::issue(profile, &ca);
    // The CA file serves both the pinned keys and the TLS CA file of sessionConfig.
    ca.writeCertificate(dir.path() / "ca.pem");
    cloud = std::make_unique<simcloud::SimCloud>(server, std::vector<simcloud::Credential>{ca});
    port = cloud->start();
    const std::string p = ":" + std::to_string(port);
    cloud::CloudConfig config = cloud::CloudConfig::builtIn();
    config.domain = "cloud.test";
    // Seven hosts get "<prefix>.cloud.test:<port>", e.g. uac gives "uac.cloud.test:<port>"; the
    // others still derive from the domain without the port.
    for (auto h : {cloud::CloudHost::sdcGlobal, cloud::CloudHost::sdcChina, cloud::CloudHost::uac,
                   cloud::CloudHost::emcPortal, cloud::CloudHost::storePortal, cloud::CloudHost::uacPortal,
                   cloud::CloudHost::sdcPortal})
      config.explicitHosts[h] = hostPrefix(h) + ".cloud.test" + p;
    environment = std::make_shared<cloud::MemoryCloudEnvironment>();
    api = std::make_unique<cloud::NetAPI>(environment, config, center, dir.path());
    session = std::make_shared<FakeCloudSession>();
    cloud::installCloudSession(session);
    cloud::ClientIdentity::install(std::make_shared<cloud::ClientIdentity>(clock.identity()));
  }
  // The cloud is stopped before the globals are removed.
  ~CloudWorld() {
    cloud->stop();
    cloud::installCloudSession(nullptr);
    cloud::ClientIdentity::install(nullptr);
  }

  cloud::HttpSessionConfig sessionConfig(bool strict = false) {
    cloud::PinnedKeysPolicy pins;
    pins.keys = cloud::publicKeysOfCertificateFile(dir.path() / "ca.pem");
    pins.checkCertificateChain = strict;
    pins.checkHostName = strict;
    cloud::HttpSessionConfig config;
    config.trust = std::make_shared<cloud::RizavidarServerTrustPolicyManager>("cloud.test", pins);
    config.caFile = dir.path() / "ca.pem";
    config.connectTo = {kLoopbackEverything};
    config.mainQueue = &queue;
    config.requestTimeout_ms = 10000;
    return config;
  }

  // "https://<prefix>.cloud.test:<port>/api"
  std::string url(const std::string& prefix) const {
    return "https://" + prefix + ".cloud.test:" + std::to_string(port) + "/api";
  }
  // Fractions of a second are truncated.
  std::int64_t now_s() const { return static_cast<std::int64_t>(clock.now_s->load()); }

  // Must give the same prefixes as the constructor's host entries; hosts not listed map to
  // "other".
  static std::string hostPrefix(cloud::CloudHost h) {
    switch (h) {
      case cloud::CloudHost::sdcGlobal:
        return "sdc";
      case cloud::CloudHost::sdcChina:
        return "sdc-cn";
      case cloud::CloudHost::uac:
        return "uac";
      case cloud::CloudHost::emcPortal:
        return "emc-portal";
      case cloud::CloudHost::storePortal:
        return "store-portal";
      case cloud::CloudHost::uacPortal:
        return "uac-portal";
      case cloud::CloudHost::sdcPortal:
        return "sdc-portal";
      default:
        return "other";
    }
  }

  // Members are destroyed in reverse order, so api goes before the center, queue and dir it was
  // given, and dir outlives everything that wrote files into it.
  norvale::test::TempDir dir;
  simcloud::Credential ca, server;
  std::unique_ptr<simcloud::SimCloud> cloud;
  int port = 0;
  platform::MainQueue queue;
  platform::NotificationCenter center;
  std::shared_ptr<cloud::MemoryCloudEnvironment> environment;
  std::unique_ptr<cloud::NetAPI> api;
  std::shared_ptr<FakeCloudSession> session;
  TestIdentity clock;
};

}  // namespace norvale::cloudtest
