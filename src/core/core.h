#pragma once
// The process's core, assembled in one place: the configuration
// (core_settings.h) applied to every library, the managers the windows use,
// and every seam a lower layer leaves for a higher one to install. The
// application, the demo and the end-to-end tests all start through here.
//
// What start() installs:
// - the session store as the identity helpers' and request core's session;
// - the start-up reply's "mktCountryCodes" as the market source of the
//   client-country rule;
// - the device list as the camera record's and the request paths' device
//   type source, and the connection manager's loadCameras as what the device
//   list runs once its list arrives;
// - the P2P transport under the device-session library;
// - sign-out hooks: signing out resets the device list's flags and cleans
//   the connection manager (every camera disconnected, records dropped);
// - the account client's token refresh behind the play-data facade, and the
//   300 s token-refresh timer (created paused; beginRefreshToken after each
//   sign-in, stopRefreshToken at sign-out). A refresh that fails with 1011
//   posts kAccountLoginOtherDeviceNotificationName with the server's text.
// Left at their libraries' defaults, which are the product's: the keychain
// (Secret Service), the defaults store, the per-user folders, the system log
// sink and reachability monitor, the cloud sender of the device clients.
//
// Shutting down (window closed, SIGTERM or SIGINT through
// TerminationSignals) finishes every open recording with its index and
// disconnects every camera; signing out does both too.
//
// Threads: start, signOut and the timer calls on the main thread; shutdown
// from any thread, once or more.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/core_settings.h"
#include "foundation/x_timer.h"

namespace norvale::core {

inline constexpr const char* kAccountLoginOtherDeviceNotificationName =
    "kAccountLoginOtherDeviceNotificationName";
inline constexpr double kTokenRefreshInterval_s = 300.0;

class Core {
 public:
  // One seam a lower layer leaves open, and whether it holds an installation.
  struct Seam {
    std::string name;
    bool installed = false;
  };

  // Loads the configuration (loadCoreSettings()) and assembles the core; the
  // process's first call does the work, later calls return the same core.
  static Core& start();

  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  const CoreSettings& settings() const { return settings_; }
  // Every seam start() installs, read back from where it lives.
  std::vector<Seam> seams() const;

  void beginRefreshToken();
  void stopRefreshToken();
  bool isRefreshingToken() const;

  // The user's sign-out, the steps below the windows: open recordings
  // finished, the per-user folders worked out afresh for the next user, the
  // account's cameras dropped, the token timer stopped, the stored session
  // cleared (and through the hooks the list's flags and every connection).
  void signOut();
  // Open recordings finished, the token timer stopped, every camera
  // disconnected. Idempotent.
  void shutdown();

 private:
  explicit Core(CoreSettings settings);
  void applySettings();
  void installSeams();
  void refreshTokenTick();

  CoreSettings settings_;
  std::shared_ptr<int> timerTarget_ = std::make_shared<int>(0);
  std::shared_ptr<XTimer> tokenTimer_;
  std::atomic<bool> shutDown_{false};
};

}  // namespace norvale::core
