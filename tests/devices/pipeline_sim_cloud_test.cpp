// The whole fetch pipeline against the simulated cloud: a signed-in account
// of mixed devices, list, data-centre summaries and per-gateway settings over
// HTTPS, each device reported once with its load state.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "cloud/cloud_operations.h"
#include "cloud/cloud_test_support.h"
#include "cloud/net_manager.h"
#include "devices/device_list_fetcher.h"
#include "devices/device_net_manager.h"
#include "devices/devices_manager.h"
#include "devices/play_view_data_manager.h"
#include "simcloud/device_account.h"

namespace norvale::devices {
namespace {

// Adds a DeviceListFetcher over the gateway client and points the shared data-centre portal URL at
// the simulated cloud.
class PipelineSimCloud : public ::testing::Test {
 protected:
  void SetUp() override {
    world_.session->signIn(world_.cloud->tokens(), world_.now_s(), 3600);
    cloud::NetManager::setCurrent(&sender_);
    // The portal URL lives on the process-wide NetAPI::shared(), so it is saved here and restored
    // in TearDown for later tests.
    savedPortal_ = cloud::NetAPI::shared().sdcPortalUrl();
    cloud::NetAPI::shared().setSdcPortalUrl(world_.url("sdc-portal"));
  }
  void TearDown() override {
    cloud::NetManager::setCurrent(nullptr);
    cloud::NetAPI::shared().setSdcPortalUrl(savedPortal_);
  }
  cloudtest::CloudWorld world_;
  cloud::NetManager sender_{world_.sessionConfig(), *world_.api, "cloud.test"};
  PlayViewDataManager facade_;
  DevicesManager devices_{facade_};
  DeviceNetManager gateway_{devices_};
  DeviceListFetcher fetcher_{devices_, gateway_};
  std::string savedPortal_;
};

TEST_F(PipelineSimCloud, MixedAccountEveryCameraReportedOnceWithItsState) {
  // The account holds 24 mixed devices whose gateway URL is the simulated cloud's "gw", served on
  // the list and config paths.
  auto account = simcloud::makeDeviceAccount(24, world_.url("gw"));
  simcloud::serveDeviceAccount(*world_.cloud, account, "/api/v3/device-list", "/api/v1/dev-config");

  std::map<std::string, int> reports;
  int listStages = 0;
  // The callback fires once with the FetchDeviceList stage for the list, then with a device id as
  // the stage for each device report.
  fetcher_.fetchCamerasList([&](const std::string& stage, std::optional<cloud::ErrorModel> error) {
    EXPECT_FALSE(error) << stage << " " << (error ? error->eMessage : "");
    if (stage == FetchDeviceList)
      ++listStages;
    else
      ++reports[stage];
  });
  ASSERT_TRUE(cloudtest::pumpUntil(world_.queue, [&] { return reports.size() >= account.ids.size(); }));
  // After every id has reported, draining the queue lets any late duplicate report show up in the
  // counts.
  world_.queue.runUntilIdle();

  EXPECT_EQ(listStages, 1);
  for (std::size_t i = 0; i < account.ids.size(); ++i) {
    const auto& id = account.ids[i];
    EXPECT_EQ(reports[id], 1) << id;
    // Devices the account marks revoked must end as cameraMissing, and all others as
    // cameraPresent.
    auto want = account.revoked[i] ? DeviceState::cameraMissing : DeviceState::cameraPresent;
    EXPECT_EQ(devices_.cameraInfomation(id)->state(), want) << id;
  }
  EXPECT_EQ(reports.size(), account.ids.size());
  // All devices share one gateway URL, so one dev-config request and one list request are
  // expected.
  EXPECT_EQ(world_.cloud->countTo("/api/v1/dev-config"), 1u);
  EXPECT_EQ(world_.cloud->countTo("/api/v3/device-list"), 1u);
}

}  // namespace
}  // namespace norvale::devices
