// deps: norvale::devices norvale::simcloud norvale_test_support
// The device-list fetch pipeline for an account of 50 and of 500 cameras of
// mixed kinds against the simulated cloud on loopback: list, data-centre
// summaries and per-gateway settings over signed HTTPS, until every camera
// has been reported. The ratio of the two shows how the pipeline scales
// (linear is 10; the goal is at most 12).
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "cloud/cloud_operations.h"
#include "cloud/cloud_test_support.h"
#include "cloud/net_manager.h"
#include "devices/device_list_fetcher.h"
#include "devices/device_net_manager.h"
#include "devices/devices_manager.h"
#include "devices/play_view_data_manager.h"
#include "simcloud/device_account.h"
#include "support/quiet_stdout.h"
#include "support/ratio_main.h"

namespace {

using namespace norvale;

using bench::QuietStdout;

// One simulated cloud serving a generated account, a signed-in session and
// the shared sender the device clients use.
class Account {
 public:
  explicit Account(int cameras) {
    world_.session->signIn(world_.cloud->tokens(), world_.now_s(), 3600);
    sender_ = std::make_unique<cloud::NetManager>(world_.sessionConfig(), *world_.api, "cloud.test");
    cloud::NetManager::setCurrent(sender_.get());
    savedPortal_ = cloud::NetAPI::shared().sdcPortalUrl();
    cloud::NetAPI::shared().setSdcPortalUrl(world_.url("sdc-portal"));
    account_ = simcloud::makeDeviceAccount(cameras, world_.url("gw"));
    simcloud::serveDeviceAccount(*world_.cloud, account_, "/api/v3/device-list", "/api/v1/dev-config");
  }
  ~Account() {
    cloud::NetManager::setCurrent(nullptr);
    cloud::NetAPI::shared().setSdcPortalUrl(savedPortal_);
  }
  Account(const Account&) = delete;
  Account& operator=(const Account&) = delete;

  // One whole run over fresh managers; false when a camera was not reported
  // or a stage failed.
  bool fetchAll() {
    devices::PlayViewDataManager facade;
    devices::DevicesManager manager(facade);
    devices::DeviceNetManager gateway(manager);
    devices::DeviceListFetcher fetcher(manager, gateway);
    std::map<std::string, int> reports;
    bool failed = false;
    fetcher.fetchCamerasList([&](const std::string& stage, std::optional<cloud::ErrorModel> error) {
      if (error) failed = true;
      if (stage != devices::FetchDeviceList) ++reports[stage];
    });
    const bool all =
        cloudtest::pumpUntil(world_.queue, [&] { return failed || reports.size() >= account_.ids.size(); });
    world_.queue.runUntilIdle();
    world_.cloud->clearRequests();
    return all && !failed && reports.size() == account_.ids.size();
  }

 private:
  cloudtest::CloudWorld world_;
  std::unique_ptr<cloud::NetManager> sender_;
  simcloud::DeviceAccount account_;
  std::string savedPortal_;
};

void runPipeline(benchmark::State& state, int cameras) {
  QuietStdout quiet;
  Account account(cameras);
  if (!account.fetchAll()) {  // warms the connections; checks the route
    state.SkipWithError("pipeline run failed");
    return;
  }
  for (auto _ : state)
    if (!account.fetchAll()) {
      state.SkipWithError("pipeline run failed");
      break;
    }
  state.SetItemsProcessed(state.iterations() * cameras);
}

void BM_Pipeline_50(benchmark::State& state) { runPipeline(state, 50); }
void BM_Pipeline_500(benchmark::State& state) { runPipeline(state, 500); }

}  // namespace

BENCHMARK(BM_Pipeline_50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pipeline_500)->Unit(benchmark::kMillisecond)->UseRealTime();

NORVALE_BENCH_RATIOS({{"BM_Pipeline_500", "BM_Pipeline_50"}});
