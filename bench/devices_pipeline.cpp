// deps: norvale::devices norvale::simcloud norvale_test_support
// The device-list fetch pipeline for accounts of 50, 500 and 2000 cameras of
// mixed kinds against the simulated cloud on loopback: list, data-centre
// summaries and per-gateway settings over signed HTTPS, until every camera
// has been reported. Printed per camera: each size against the one below
// it, and 2000 against 500 in alternating rounds (linear is 1; the goal is
// at most 1.2).
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "cloud/cloud_operations.h"
#include "cloud/cloud_test_support.h"
#include "cloud/net_manager.h"
#include "devices/device_list_fetcher.h"
#include "devices/device_net_manager.h"
#include "devices/devices_manager.h"
#include "devices/play_view_data_manager.h"
#include "simcloud/device_account.h"
#include "support/interleave.h"
#include "support/queue_pump.h"
#include "support/quiet_stdout.h"
#include "support/ratio_main.h"

namespace {

using namespace norvale;

using bench::QuietStdout;

// One simulated cloud, a signed-in session and the shared sender the device
// clients use; each account is served in turn at the same addresses.
class World {
 public:
  World() {
    world_.session->signIn(world_.cloud->tokens(), world_.now_s(), 3600);
    sender_ = std::make_unique<cloud::NetManager>(world_.sessionConfig(), *world_.api, "cloud.test");
    cloud::NetManager::setCurrent(sender_.get());
    savedPortal_ = cloud::NetAPI::shared().sdcPortalUrl();
    cloud::NetAPI::shared().setSdcPortalUrl(world_.url("sdc-portal"));
  }
  ~World() {
    cloud::NetManager::setCurrent(nullptr);
    cloud::NetAPI::shared().setSdcPortalUrl(savedPortal_);
  }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  const simcloud::DeviceAccount& account(int cameras) {
    auto& a = accounts_[cameras];
    if (a.ids.empty()) a = simcloud::makeDeviceAccount(cameras, world_.url("gw"));
    return a;
  }

  // One whole run over fresh managers for an account of `cameras`; false
  // when a camera was not reported or a stage failed.
  bool fetchAll(int cameras) {
    const auto& a = account(cameras);
    if (served_ != cameras) {
      simcloud::serveDeviceAccount(*world_.cloud, a, "/api/v3/device-list", "/api/v1/dev-config");
      served_ = cameras;
    }
    devices::PlayViewDataManager facade;
    devices::DevicesManager manager(facade);
    devices::DeviceNetManager gateway(manager);
    devices::DeviceListFetcher fetcher(manager, gateway);
    std::set<std::string> reported;
    bool failed = false;
    fetcher.fetchCamerasList([&](const std::string& stage, std::optional<cloud::ErrorModel> error) {
      if (error) failed = true;
      if (stage != devices::FetchDeviceList) reported.insert(stage);
    });
    const bool all = pump_.until([&] { return failed || reported.size() >= a.ids.size(); });
    world_.queue.runUntilIdle();
    world_.cloud->clearRequests();
    return all && !failed && reported.size() == a.ids.size();
  }

 private:
  cloudtest::CloudWorld world_;
  bench::QueuePump pump_{world_.queue};
  std::unique_ptr<cloud::NetManager> sender_;
  std::map<int, simcloud::DeviceAccount> accounts_;
  int served_ = 0;
  std::string savedPortal_;
};

World& world() {
  static World* w = new World();
  return *w;
}

// The whole pipeline at one size; the table shows each size's time per run
// and per camera.
void BM_Pipeline(benchmark::State& state) {
  QuietStdout quiet;
  const int cameras = static_cast<int>(state.range(0));
  if (!world().fetchAll(cameras)) return state.SkipWithError("pipeline run failed");  // warms connections
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state)
    if (!world().fetchAll(cameras)) return state.SkipWithError("pipeline run failed");
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  state.counters["ms_per_camera"] = ms / (static_cast<double>(state.iterations()) * cameras);
}

// Per-camera cost at 2000 against 500 in alternating rounds: one run of
// 2000 cameras against four runs of 500, so the ratio is per camera
// (1 is linear; the goal is at most 1.2).
void BM_PerCameraSlope(benchmark::State& state) {
  QuietStdout quiet;
  bool ok = world().fetchAll(500) && world().fetchAll(2000);
  bench::Interleaved rounds;
  for (auto _ : state)
    rounds.round(
        1, [&] { ok = world().fetchAll(2000) && ok; },
        [&] {
          for (int i = 0; i < 4; ++i) ok = world().fetchAll(500) && ok;
        });
  if (!ok) return state.SkipWithError("pipeline run failed");
  state.counters["ms_per_camera_2000"] = rounds.subject_s() * 1e3 / 2000;
  state.counters["ms_per_camera_500"] = rounds.reference_s() * 1e3 / 2000;
  bench::reportRatio("per-camera cost at 2000 / at 500 cameras", rounds.ratio(),
                     rounds.note() + ", goal <= 1.2");
}

}  // namespace

BENCHMARK(BM_Pipeline)->Arg(50)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PerCameraSlope)->Unit(benchmark::kMillisecond)->UseRealTime();

NORVALE_BENCH_RATIOS({{"BM_Pipeline/500", "BM_Pipeline/50", 10}, {"BM_Pipeline/2000", "BM_Pipeline/500", 4}});
