#pragma once
// One-shot network reachability: which kinds of interface carry a default
// route right now. The default monitor reads the kernel's route tables under
// /proc and the interface kinds under /sys; it sends nothing.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace norvale {

struct ReachabilityStatus {
  bool wwan = false;            // a default route over a cellular interface
  bool ethernetOrWiFi = false;  // a default route over any other interface
};

class ReachabilityMonitor {
 public:
  virtual ~ReachabilityMonitor() = default;
  // None when the status cannot be read.
  virtual std::optional<ReachabilityStatus> currentStatus() const = 0;
};

// Makes a monitor for one query; may return null when none can be made.
using ReachabilityFactory = std::function<std::unique_ptr<ReachabilityMonitor>()>;

class RouteTableReachability final : public ReachabilityMonitor {
 public:
  explicit RouteTableReachability(std::filesystem::path proc_root = "/proc",
                                  std::filesystem::path sys_root = "/sys");
  std::optional<ReachabilityStatus> currentStatus() const override;

 private:
  std::filesystem::path proc_root_;
  std::filesystem::path sys_root_;
};

}  // namespace norvale
