// A user signs in to the simulated cloud and the account's cameras arrive:
// own, shared, revoked share, battery kinds and a base station with its
// children, each reported once with its load state, over signed HTTPS with
// the tokens the sign-in handed out.
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "account/uac_net_manager.h"
#include "cloud/cloud_operations.h"
#include "devices/device_list_fetcher.h"
#include "devices/device_net_manager.h"
#include "devices/devices_manager.h"
#include "devices/play_view_data_manager.h"
#include "e2e/e2e_client.h"
#include "simcloud/account_routes.h"
#include "simcloud/cert_forge.h"
#include "simcloud/device_account.h"
#include "simcloud/sim_cloud.h"
#include "support/temp_dir.h"

namespace norvale {
namespace {

constexpr const char* kAccount = "bo@example.test";
constexpr const char* kPassword = "battery staple";

TEST(DeviceFetch, SignedInAccountGetsEveryCameraReportedOnceWithItsState) {
  test::TempDir dir;
  simcloud::Credential ca = simcloud::makeAuthority("e2e cloud CA");
  const auto caFile = dir.path() / "ca.pem";
  simcloud::SimCloud cloud(e2e::cloudServerCredential(ca, caFile), {ca});
  const int port = cloud.start();
  const std::string p = ":" + std::to_string(port);
  simcloud::AccountService accounts(cloud);
  accounts.addAccount(kAccount, kPassword);
  cloud.setUacNode("https://node.cloud.test" + p + "/api");
  // Two blocks of every kind, the second base station's children included.
  const auto account = simcloud::makeDeviceAccount(16, "https://gw.cloud.test" + p + "/api");
  simcloud::serveDeviceAccount(cloud, account, "/api/v3/device-list", "/api/v1/dev-config");

  e2e::ClientSide client(port, caFile, dir.path() / "defaults.json", 1'700'000'000);
  ASSERT_NO_FATAL_FAILURE(e2e::signIn(client, kAccount, kPassword));
  cloud.clearRequests();

  auto& shared = cloud::NetAPI::shared();
  const std::string savedPortal = shared.sdcPortalUrl();
  shared.setSdcPortalUrl("https://sdc-portal.cloud.test" + p + "/api");
  {
    devices::PlayViewDataManager facade;
    devices::DevicesManager manager(facade);
    devices::DeviceNetManager gateway(manager);
    devices::DeviceListFetcher fetcher(manager, gateway);
    std::map<std::string, int> reports;
    int listReports = 0;
    fetcher.fetchCamerasList([&](const std::string& stage, std::optional<cloud::ErrorModel> error) {
      EXPECT_FALSE(error) << stage << ": " << error->eMessage;
      if (stage == devices::FetchDeviceList)
        ++listReports;
      else
        ++reports[stage];
    });
    EXPECT_TRUE(cloudtest::pumpUntil(
        client.queue(), [&] { return reports.size() >= account.ids.size(); }, e2e::kPumpLimit));
    client.queue().runUntilIdle();

    EXPECT_EQ(listReports, 1);
    EXPECT_EQ(reports.size(), account.ids.size());
    for (std::size_t i = 0; i < account.ids.size(); ++i) {
      const auto& id = account.ids[i];
      EXPECT_EQ(reports[id], 1) << id;
      const auto want =
          account.revoked[i] ? devices::DeviceState::cameraMissing : devices::DeviceState::cameraPresent;
      EXPECT_EQ(manager.cameraInfomation(id)->state(), want) << id << " of type " << account.types[i];
    }
  }
  shared.setSdcPortalUrl(savedPortal);

  // Every request carried a signature the cloud could check, and the device
  // calls went out with the access token of this sign-in.
  std::string problem;
  EXPECT_TRUE(cloud.allSigned(&problem)) << problem;
  const auto lists = cloud.requestsTo("/api/v3/device-list");
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].request.headers.at("authorization"), "Bearer signin-access-1");
  EXPECT_EQ(cloud.countTo("/api/v1/dev-config"), 1u);
}

}  // namespace
}  // namespace norvale
