// deps: norvale::ui norvale::devices norvale::session norvale::account norvale_test_support Qt6::Widgets
// The main window's camera list reloaded for an account of 50 and of 500
// cameras: the rows rebuilt from the device list (each derives its badge
// from its records and its connection) and the visible rows painted, all on
// the main thread. The ratio shows how a reload scales with the account
// (the rows on screen are the same; the goal is at most 12).
#include <QApplication>
#include <memory>
#include <string>

#include "account/camera_status_manager.h"
#include "camera/camera_model.h"
#include "cloud/cloud_operations.h"
#include "cloud/json_mapping.h"
#include "devices/device_list_fetcher.h"
#include "devices/device_net_manager.h"
#include "devices/devices_manager.h"
#include "devices/pipeline_test_support.h"
#include "devices/play_view_data_manager.h"
#include "devices/play_view_queries.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"
#include "session/connection/connection_fakes.h"
#include "support/ratio_main.h"
#include "support/temp_dir.h"
#include "ui/base_table_view.h"
#include "ui/home/kr_home_vc.h"

namespace {

using namespace norvale;
using cloud::Json;

QApplication& application() {
  static int argc = 1;
  static char name[] = "bench_camera_list";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Never destroyed: from the exit handlers, Qt's post routines (the web
  // engine's shared GL context) would run after thread storage is gone.
  static auto* app = new QApplication(argc, argv);
  return *app;
}

class Account {
  devices::testing::ScriptedCloud cloud_;  // first made, last gone

 public:
  explicit Account(int cameras) {
    Json listed = Json::array();
    for (int i = 0; i < cameras; ++i)
      listed.push_back({{"deviceId", "NORV-" + std::to_string(100000 + i)},
                        {"deviceType", i % 3 == 0 ? 4 : 1},
                        {"aliasName", "Camera " + std::to_string(i)}});
    const Json list{{"conDevices", listed}};
    // The records are filed before the screen asks: the data-centre and
    // gateway stages of its fetch go unanswered.
    cloud_.on(std::string(cloud::DeviceListApi),
              [list](auto&) { return devices::testing::ScriptedCloud::ok(list); });
    auto reply = std::make_shared<devices::DevicesModel>();
    cloud::fill(*reply, list);
    (void)devices_.loadDeviceListReply(reply, std::nullopt);
    for (const auto& id : devices_.devicesArray()) {
      devices_.cameraInfomation(id)->setCamera(
          camera::cameraModelFromJson(Json{{"base", {{"onlineStatus", id.back() % 2 ? 2 : 1}}}}));
      devices_.cameraInfomation(id)->setState(devices::DeviceState::cameraPresent);
    }
    facts_->list = devices_.devicesArray();
    connections_ = std::make_unique<session::KRConnectionManager>(
        facts_, bridge_, platform::MainQueue::shared(), center_, [](std::function<void()> t) { t(); });
    ui::HomeServices services;
    services.devices = &devices_;
    services.queries = &queries_;
    services.fetcher = &fetcher_;
    services.connections = connections_.get();
    services.resolutions = &resolutions_;
    services.center = &center_;
    services.facts = facts_;
    services.coverFolder = [this] { return std::optional(folder_.path().string()); };
    home_ = std::make_unique<ui::KRHomeVC>(std::move(services));
    home_->resize(ui::KRHomeVC::kSmallContent);
    home_->show();
    cloud_.pumpOne();
  }
  ~Account() { home_.reset(); }

  // One reload as the device-list completion runs it, and the list drawn.
  void reload() {
    home_->loadData();
    (void)home_->tableView()->viewport()->grab();
  }
  int rows() { return home_->cameraModelList().rowCount(); }

 private:
  devices::PlayViewDataManager facade_;
  devices::DevicesManager devices_{facade_};
  devices::DeviceNetManager gateway_{devices_};
  devices::DeviceListFetcher fetcher_{devices_, gateway_};
  devices::PlayViewQueries queries_{devices_, gateway_, fetcher_, platform::MainQueue::shared()};
  test::TempDir folder_;
  account::CameraStatusManager resolutions_{
      {[] { return std::optional<std::string>("viewer"); }, [this] { return folder_.path(); }}};
  platform::NotificationCenter center_;
  std::shared_ptr<session::test::FakeFacts> facts_ = std::make_shared<session::test::FakeFacts>();
  std::shared_ptr<session::test::FakeBridge> bridge_ = std::make_shared<session::test::FakeBridge>();
  std::unique_ptr<session::KRConnectionManager> connections_;
  std::unique_ptr<ui::KRHomeVC> home_;
};

void runReload(benchmark::State& state, int cameras) {
  application();
  Account account(cameras);
  account.reload();
  if (account.rows() != cameras) {
    state.SkipWithError("the list does not hold every camera");
    return;
  }
  for (auto _ : state) account.reload();
  state.SetItemsProcessed(state.iterations() * cameras);
}

void BM_ListReload_50(benchmark::State& state) { runReload(state, 50); }
void BM_ListReload_500(benchmark::State& state) { runReload(state, 500); }

}  // namespace

BENCHMARK(BM_ListReload_50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListReload_500)->Unit(benchmark::kMillisecond);
NORVALE_BENCH_RATIOS({{"BM_ListReload_500", "BM_ListReload_50"}});
