#pragma once
// Follows the network's reachability for the main window: reads the status
// at start and then every interval on the main queue's clock, and reports
// the first reading and every change, as a status code: -1 unknown (the
// status cannot be read), 0 not reachable, 1 reachable over a cellular
// (WWAN) link, 2 reachable over Wi-Fi or Ethernet.
//
// Threads: main thread; reports run on the main queue. Destroying the
// watcher (or stop) ends its readings.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "foundation/reachability.h"

namespace norvale::platform {
class MainQueue;
}

namespace norvale {

class ReachabilityWatcher {
 public:
  static constexpr int kUnknown = -1;
  static constexpr int kNotReachable = 0;
  static constexpr int kViaWWAN = 1;
  static constexpr int kViaWiFi = 2;
  static constexpr std::chrono::seconds kInterval{2};

  using Report = std::function<void(int status)>;

  // No factory: the route-table monitor of this machine.
  ReachabilityWatcher(ReachabilityFactory factory, platform::MainQueue& queue,
                      std::chrono::milliseconds interval = kInterval);
  ~ReachabilityWatcher();
  ReachabilityWatcher(const ReachabilityWatcher&) = delete;
  ReachabilityWatcher& operator=(const ReachabilityWatcher&) = delete;

  // Reads now and reports; a second start restarts with the new handler.
  void start(Report report);
  void stop();

  static int statusCode(const std::optional<ReachabilityStatus>& status);

 private:
  void read();
  void schedule();

  ReachabilityFactory factory_;
  platform::MainQueue& queue_;
  std::chrono::milliseconds interval_;
  Report report_;
  std::optional<int> last_;
  std::shared_ptr<int> alive_;
};

}  // namespace norvale
