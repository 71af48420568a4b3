/*
 * Polls a reachability monitor on the main queue and reports the first status code and then each
 * change. start clears the last code and creates a fresh alive_ token. Each delayed callback holds
 * that token weakly, so stop, a restart or destruction leaves any pending callback doing nothing.
 */
#include "foundation/reachability_watcher.h"

#include "platform/main_queue.h"

namespace norvale {

ReachabilityWatcher::ReachabilityWatcher(ReachabilityFactory factory, platform::MainQueue& queue,
                                         std::chrono::milliseconds interval)
    : factory_(std::move(factory)), queue_(queue), interval_(interval) {}

ReachabilityWatcher::~ReachabilityWatcher() { stop(); }

int ReachabilityWatcher::statusCode(const std::optional<ReachabilityStatus>& status) {
  if (!status) return kUnknown;
  // Wi-Fi or Ethernet wins when both kinds of interface have a default route.
  if (status->ethernetOrWiFi) return kViaWiFi;
  if (status->wwan) return kViaWWAN;
  return kNotReachable;
}

void ReachabilityWatcher::start(Report report) {
  stop();
  report_ = std::move(report);
  alive_ = std::make_shared<int>(0);
  read();
  schedule();
}

void ReachabilityWatcher::stop() {
  alive_.reset();
  last_.reset();
}

void ReachabilityWatcher::read() {
  std::unique_ptr<ReachabilityMonitor> monitor =
      factory_ ? factory_() : std::make_unique<RouteTableReachability>();
  const int status = statusCode(monitor ? monitor->currentStatus() : std::nullopt);
  if (last_ == status) return;
  last_ = status;
  // The handler may stop or restart the watcher: it gets its own copy.
  if (auto report = report_) report(status);
}

void ReachabilityWatcher::schedule() {
  queue_.postAfter(interval_, [this, alive = std::weak_ptr<int>(alive_)] {
    if (alive.expired()) return;
    read();
    // Checked again because the report may have stopped or restarted the watcher; a restart has
    // already scheduled its own chain.
    if (!alive.expired()) schedule();
  });
}

}  // namespace norvale
