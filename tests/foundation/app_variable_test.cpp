#include "foundation/app_variable.h"

#include <gtest/gtest.h>

#include "defaults_fixture.h"
#include "foundation/app_constants.h"

// Test doubles for the records the state holds; the real ones live in the
// cloud, store and messages layers, which this test does not link.
namespace norvale::cloud {
struct StartUpModel {
  int marker = 0;
};
}  // namespace norvale::cloud
namespace norvale::store {
struct OrdersModel {};
struct CloudPlansModel {};
}  // namespace norvale::store

namespace norvale {
namespace {

TEST(AppVariableTest, InitialValues) {
  // Run first in its process (ctest runs each test alone).
  auto& state = AppVariable::sharedInstance();
  EXPECT_EQ(state.currentCameraId(), std::nullopt);
  EXPECT_EQ(state.netConfigEntrance(), NetEntrance::addDevice);
  EXPECT_EQ(state.netConfigurationType(), NetConfigurationType::QR);
  EXPECT_EQ(state.baseAddProdType(), static_cast<ProductNameType>(1));
  EXPECT_FALSE(state.refreshIPCCloudData());
  EXPECT_EQ(state.appstoreVersion(), "");
  EXPECT_EQ(state.startUpModel(), nullptr);
  EXPECT_EQ(state.cloudOrdersModel(), nullptr);
  EXPECT_EQ(state.apnsModel(), nullptr);
  EXPECT_EQ(state.preCountry(), std::nullopt);
  EXPECT_FALSE(state.loadAlertError());
  EXPECT_EQ(AppVariable::saleRegion(), 1);
}

TEST(AppVariableTest, OneInstanceHoldsRecordsByReference) {
  auto& state = AppVariable::sharedInstance();
  EXPECT_EQ(&state, &AppVariable::sharedInstance());
  auto startup = std::make_shared<cloud::StartUpModel>();
  state.setStartUpModel(startup);
  startup->marker = 7;  // shared, not copied
  EXPECT_EQ(state.startUpModel()->marker, 7);
  state.setStartUpModel(nullptr);  // a refresh without a record
  EXPECT_EQ(state.startUpModel(), nullptr);

  state.setCloudOrdersModel(std::make_shared<store::OrdersModel>());
  state.setCloudPlansModel(std::make_shared<store::CloudPlansModel>());
  state.setCurrentCameraId("CAM1");
  // What the local sign-out does: drops the cloud-storage records only.
  state.setCloudOrdersModel(nullptr);
  state.setCloudPlansModel(nullptr);
  EXPECT_EQ(state.currentCameraId(), "CAM1");
  EXPECT_EQ(state.cloudPlansModel(), nullptr);
  state.setCurrentCameraId(std::nullopt);
}

// The name follows the switch through the run, as the data centre does.
TEST(AppNameTest, FollowsTheRegionSwitch) {
  const std::vector<std::pair<std::optional<std::string>, std::string>> rule = {
      {std::nullopt, "norvale"}, {"no", "norvale"},     {"", "norvale"},   {"Yes", "norvale"},
      {"YES", "norvale"},        {"yes", "norvale_cn"}, {"no", "norvale"},
  };
  for (const auto& [regionSwitch, expected] : rule)
    EXPECT_EQ(AppName(regionSwitch), expected) << regionSwitch.value_or("<absent>");
}

}  // namespace
}  // namespace norvale
