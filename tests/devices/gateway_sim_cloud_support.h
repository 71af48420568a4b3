#pragma once
// The device-gateway client over the shared sender and the simulated cloud:
// three listed devices (own camera, shared camera, battery camera), each with
// a summary whose gateway and keep-alive addresses point at the simulated
// cloud, and a signed-in session.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "cloud/cloud_test_support.h"
#include "cloud/net_manager.h"
#include "devices/device_net_manager.h"
#include "devices/devices_manager.h"
#include "devices/play_view_data_manager.h"

namespace norvale::devices::testing {

class GatewaySimCloud : public ::testing::Test {
 protected:
  void SetUp() override {
    world_.session->signIn(world_.cloud->tokens(), world_.now_s(), 3600);
    cloud::NetManager::setCurrent(&sender_);
    auto list = std::make_shared<DevicesModel>();
    cloud::fill(
        *list,
        nlohmann::json{{"conDevices",
                        {{{"deviceId", "CAM1"}, {"deviceType", 1}},
                         {{"deviceId", "SHARED1"}, {"deviceType", 1}, {"conType", "1"}, {"conStatus", "1"}},
                         {{"deviceId", "BAT4"}, {"deviceType", 4}}}}});
    ASSERT_FALSE(devices_.loadDeviceListReply(list, std::nullopt));
    for (const auto& id : {"CAM1", "SHARED1", "BAT4"}) {
      auto s = std::make_shared<CameraSummaryModel>();
      s->gatewayUrl = world_.url("gw");
      s->appKeepAliveUrl = world_.url("alive");
      devices_.cameraInfomation(id)->setSummary(s);
    }
  }
  void TearDown() override { cloud::NetManager::setCurrent(nullptr); }

  // Runs the main queue until the call has completed once.
  void await(const std::function<void(std::function<void()>)>& call) {
    bool done = false;
    call([&] { done = true; });
    ASSERT_TRUE(cloudtest::pumpUntil(world_.queue, [&] { return done; }));
  }

  cloudtest::CloudWorld world_;
  cloud::NetManager sender_{world_.sessionConfig(), *world_.api, "cloud.test"};
  PlayViewDataManager facade_;
  DevicesManager devices_{facade_};
  DeviceNetManager gateway_{devices_};
};

}  // namespace norvale::devices::testing
