/*
 * Tests DevicesManager against the device_list.json fixture. It covers the lists the manager
 * derives (all devices, cameras, host, shared, per-type and home order with pins) and the single
 * CameraInfomation record kept per id. It also covers links between gateways and sub-devices,
 * failed and empty replies, clearing on sign-out, removal, and the shared instance's device-type
 * source read by CameraUtils and the service clients' path rewrite. The last test expects an
 * account::DevicesModel converted by devicesModelFrom to give the same lists as the directly
 * decoded record. The fixture's load decodes the fixture through the reply envelope, while listOf
 * fills a model from bare result JSON for loadLocalData.
 */
#include "devices/devices_manager.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cloud/base_net_manager.h"
#include "cloud/net_request.h"
#include "devices/device_list_reply.h"
#include "devices/play_view_data_manager.h"
#include "devices_test_support.h"
#include "foundation/camera_utils.h"

namespace norvale::devices {
namespace {

using Ids = std::vector<std::string>;

class DevicesManagerTest : public ::testing::Test {
 protected:
  // ASSERT_FALSE on the returned optional error means the load must succeed.
  void load(const std::string& fixture = "device_list.json") {
    list_ = testing::fixtureRecord<DevicesModel>(fixture);
    ASSERT_TRUE(list_);
    ASSERT_FALSE(manager_.loadDeviceListReply(list_, std::nullopt));
  }
  // Fills from bare result JSON, without the reply envelope.
  static std::shared_ptr<DevicesModel> listOf(const cloud::Json& result) {
    auto model = std::make_shared<DevicesModel>();
    cloud::fill(*model, result);
    return model;
  }

  // Members are initialised in declaration order, so the facade exists before manager_ is built
  // from it.
  PlayViewDataManager facade_;
  DevicesManager manager_{facade_};
  std::shared_ptr<DevicesModel> list_;
};

TEST_F(DevicesManagerTest, DeviceListFillsListsAndOneRecordPerId) {
  load();
  EXPECT_TRUE(manager_.haveLoadDevicesListSuccess());
  // Lists come back in fixture order. camerasArray uses its own order and leaves out GW1 and
  // OTHER2.
  EXPECT_EQ(manager_.devicesArray(),
            (Ids{"OWN1", "SHARE1", "REVOKED1", "GW1", "BAT3", "BAT4", "BAT5", "BAT6", "OTHER2", "NOTYPE"}));
  EXPECT_EQ(manager_.camerasArray(),
            (Ids{"BAT3", "OWN1", "SHARE1", "NOTYPE", "REVOKED1", "BAT4", "BAT6", "BAT5"}));
  EXPECT_EQ(manager_.hostCamerasArray(), (Ids{"OWN1", "BAT3", "BAT4", "BAT5", "BAT6", "NOTYPE"}));
  EXPECT_EQ(manager_.sharedCamerasArray(), (Ids{"SHARE1", "REVOKED1"}));
  // Ten listed devices and one with general data only.
  EXPECT_EQ(manager_.recordCount(), 11u);

  // The first entry of a repeated id is kept.
  EXPECT_EQ(manager_.cameraInfomation("OWN1")->devAliasName(), "Hall");
  EXPECT_EQ(manager_.cameraInfomation("OWN1")->deviceType(), DeviceModeType::camera);
  // An entry without a type reads as a camera.
  EXPECT_EQ(manager_.cameraInfomation("NOTYPE")->deviceType(), DeviceModeType::camera);
  EXPECT_TRUE(manager_.conDeviceInfo("REVOKED1")->isRevokedShare());
  EXPECT_FALSE(manager_.conDeviceInfo("SHARE1")->isRevokedShare());
  for (const auto& id : {"BAT3", "BAT4", "BAT5", "BAT6"})
    EXPECT_TRUE(CameraUtils::isBatteryType(manager_.cameraInfomation(id)->deviceType())) << id;

  // General data alone creates a general record but no list entry.
  auto unlisted = manager_.devGeneralInfo("UNLISTED");
  ASSERT_TRUE(unlisted);
  EXPECT_EQ(unlisted->deviceMode, "NVO100");
  EXPECT_FALSE(manager_.conDeviceInfo("UNLISTED"));

  auto gw = manager_.devGeneralInfo("GW1");
  ASSERT_TRUE(gw && gw->slaves);
  EXPECT_EQ(*gw->slaves, (Ids{"BAT3", "BAT6"}));
  EXPECT_EQ(manager_.devGeneralInfo("BAT6")->master, "GW1");
  // The parent id comes from the sub-device's master field; BAT4 has none.
  EXPECT_EQ(manager_.batteryGetParrentDId("BAT6"), "GW1");
  EXPECT_EQ(manager_.batteryGetParrentDId("BAT4"), std::nullopt);

  auto invite = manager_.cameraInfomation("OWN1")->userInvite();
  ASSERT_TRUE(invite && invite->invites);
  EXPECT_EQ(senderStatus((*invite->invites)[0]), InviteStatus::InviteSuccess);
  EXPECT_FALSE(manager_.cameraInfomation("GW1")->userInvite());

  // The reply's quad groups are handed on to the facade.
  auto groups = facade_.quadGroups();
  ASSERT_TRUE(groups);
  ASSERT_EQ(groups->size(), 1u);
  EXPECT_EQ((*groups)[0].groupid, "g1");
}

// Results follow the order of the types asked: the gateway first, then wakeUpBattery ids in list
// order. The host list drops the shared REVOKED1 and the shared list keeps only it.
TEST_F(DevicesManagerTest, TypeListsKeepTheOrderOfTheTypesAsked) {
  load();
  EXPECT_EQ(manager_.fetchDevicesArray({DeviceModeType::gateway, DeviceModeType::wakeUpBattery}),
            (Ids{"GW1", "REVOKED1", "BAT4"}));
  EXPECT_EQ(manager_.fetchHostDevicesArray({DeviceModeType::wakeUpBattery}), (Ids{"BAT4"}));
  EXPECT_EQ(manager_.fetchSharedDevicesArray({DeviceModeType::wakeUpBattery}), (Ids{"REVOKED1"}));
  EXPECT_EQ(manager_.fetchDevicesArray({DeviceModeType::other}), (Ids{"OTHER2"}));
}

// Pinned ids come before the rest, and unpinned ids keep list order.
TEST_F(DevicesManagerTest, HomeOrderPutsPinnedDevicesFirst) {
  load();
  EXPECT_EQ(manager_.homeListArray(),
            (Ids{"BAT5", "GW1", "OWN1", "SHARE1", "REVOKED1", "BAT3", "BAT4", "BAT6", "OTHER2", "NOTYPE"}));
  EXPECT_EQ(manager_.cameraInfomation("BAT5")->pinnerNumber(), 2);
  EXPECT_TRUE(manager_.cameraInfomation("GW1")->isInListTop());

  // p2 is pinned but not listed: it gets a rank and a record, and is not returned.
  manager_.loadLocalData(
      listOf({{"conDevices",
               {{{"deviceId", "a"}}, {{"deviceId", "p3"}}, {{"deviceId", "b"}}, {{"deviceId", "p1"}}}},
              {"devPinners", {"p1", "p2", "p3"}}})
          .get());
  EXPECT_EQ(manager_.homeListArray(), (Ids{"p1", "p3", "a", "b"}));
  EXPECT_EQ(manager_.cameraInfomation("p2")->pinnerNumber(), 2);
}

// A later list that pins only GW1 resets BAT5's rank to kNotPinned. GW1 then comes first, followed
// by the rest in list order.
TEST_F(DevicesManagerTest, DeviceUnpinnedByALaterListLosesItsRank) {
  load();
  ASSERT_EQ(manager_.homeListArray().front(), "BAT5");
  auto later = testing::fixtureJson("device_list.json")["result"];
  later["devPinners"] = {"GW1"};
  manager_.loadLocalData(listOf(later).get());
  const auto order = manager_.homeListArray();
  EXPECT_EQ(order[0], "GW1");
  EXPECT_EQ(order[1], "OWN1");
  EXPECT_EQ(manager_.cameraInfomation("BAT5")->pinnerNumber(), CameraInfomation::kNotPinned);
}

TEST_F(DevicesManagerTest, PinningByHand) {
  load();
  // Pinning the same id twice leaves one pin, and the new pin goes to the head of the home list.
  manager_.pinnerAddDevice("BAT3");
  manager_.pinnerAddDevice("BAT3");
  EXPECT_EQ(manager_.pinnerArray(), (Ids{"BAT3", "BAT5", "GW1"}));
  EXPECT_EQ(manager_.homeListArray().front(), "BAT3");
  manager_.pinnerDelDevice("BAT3");
  EXPECT_EQ(manager_.cameraInfomation("BAT3")->pinnerNumber(), CameraInfomation::kNotPinned);
  const auto before = manager_.recordCount();
  // Unpinning an id never seen must not create a record for it.
  manager_.pinnerDelDevice("NEVER-SEEN");
  EXPECT_EQ(manager_.recordCount(), before);
}

// The first lookup creates a record and later lookups return the same pointer. A new record is
// fresh, with no type, alias or pin.
TEST_F(DevicesManagerTest, LookupsCreateRecordsExceptForTheEmptyId) {
  auto record = manager_.cameraInfomation("X1");
  EXPECT_EQ(manager_.cameraInfomation("X1"), record);
  EXPECT_EQ(record->state(), DeviceState::fresh);
  EXPECT_FALSE(record->deviceType());
  EXPECT_FALSE(record->devAliasName());
  EXPECT_FALSE(record->isInListTop());
  EXPECT_EQ(manager_.recordCount(), 1u);

  // The empty id never gets a stored record. cameraInfomation still returns one, but the count
  // stays at 1, and existingCameraInfomation never creates a record.
  EXPECT_FALSE(manager_.conDeviceInfo(""));
  EXPECT_TRUE(manager_.cameraInfomation(""));
  EXPECT_EQ(manager_.recordCount(), 1u);
  EXPECT_FALSE(manager_.existingCameraInfomation("X2"));
  EXPECT_EQ(manager_.recordCount(), 1u);

  // userInvite creates an invite carrying the id and returns the same one on the next call.
  auto invite = manager_.userInvite("X1");
  EXPECT_EQ(invite->deviceId, "X1");
  EXPECT_EQ(manager_.userInvite("X1"), invite);

  // An entry with an empty id is no device.
  manager_.loadLocalData(
      listOf({{"conDevices", {{{"deviceId", ""}}}}, {"devGenerals", {{{"deviceId", ""}}}}}).get());
  EXPECT_TRUE(manager_.devicesArray().empty());
  EXPECT_EQ(manager_.recordCount(), 1u);
}

// A failed reply returns its error as given, and a missing record without an error gives -1 with
// "Server model is nil". Neither changes the lists or the quad groups.
TEST_F(DevicesManagerTest, FailedOrEmptyListRepliesChangeNothing) {
  load();
  const auto ids = manager_.devicesArray();
  auto error = manager_.loadDeviceListReply(nullptr, cloud::ErrorModel(1100, std::string("bad (41100)")));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->eCode, 1100);
  error = manager_.loadDeviceListReply(nullptr, std::nullopt);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->eCode, -1);
  EXPECT_EQ(error->eMessage, "Server model is nil");
  EXPECT_EQ(manager_.devicesArray(), ids);
  EXPECT_TRUE(facade_.quadGroups());

  // A record without lists is a real (empty) list.
  EXPECT_FALSE(manager_.loadDeviceListReply(std::make_shared<DevicesModel>(), std::nullopt));
  EXPECT_TRUE(manager_.devicesArray().empty());
  EXPECT_TRUE(manager_.pinnerArray().empty());
  EXPECT_FALSE(facade_.quadGroups());
  // Records outlive the list.
  EXPECT_TRUE(manager_.existingCameraInfomation("OWN1"));
}

// clearAccountCameras empties the lists and drops every record.
TEST_F(DevicesManagerTest, SignOutLeavesNoIdOfThePreviousAccount) {
  load();
  manager_.clearAccountCameras();
  EXPECT_TRUE(manager_.devicesArray().empty());
  EXPECT_TRUE(manager_.camerasArray().empty());
  EXPECT_TRUE(manager_.pinnerArray().empty());
  EXPECT_EQ(manager_.recordCount(), 0u);
  EXPECT_FALSE(manager_.conDeviceInfo("OWN1"));

  load();
  manager_.setSetNickname(false);
  // sessionDidLogout also clears the lists, resets the nickname flag to true and clears the
  // load-success flag.
  manager_.sessionDidLogout();
  EXPECT_TRUE(manager_.devicesArray().empty());
  EXPECT_TRUE(manager_.setNickname());
  EXPECT_FALSE(manager_.haveLoadDevicesListSuccess());
  // The next account's failed fetch leaves it empty.
  EXPECT_TRUE(manager_.loadDeviceListReply(nullptr, cloud::ErrorModel(-1001, std::nullopt)));
  EXPECT_TRUE(manager_.devicesArray().empty());
}

TEST_F(DevicesManagerTest, RemoveDeviceId) {
  load();
  // The result is the device list left after removal, and the removed id loses its record.
  EXPECT_EQ(manager_.removeDeviceId("SHARE1"),
            (Ids{"OWN1", "REVOKED1", "GW1", "BAT3", "BAT4", "BAT5", "BAT6", "OTHER2", "NOTYPE"}));
  EXPECT_EQ(manager_.sharedCamerasArray(), (Ids{"REVOKED1"}));
  EXPECT_FALSE(manager_.existingCameraInfomation("SHARE1"));
  // Only a listed id loses its record.
  manager_.removeDeviceId("UNLISTED");
  EXPECT_TRUE(manager_.existingCameraInfomation("UNLISTED"));
}

// installDeviceTypeSource lets CameraUtils ask the shared manager for a type: type 5 needs a
// wake-up. Asking about an unknown id creates no record. The shared instance and the helper source
// are process-wide, so both are reset at the end.
TEST(DevicesManagerShared, AnswersDeviceTypesToTheCameraHelpers) {
  DevicesManager::installDeviceTypeSource();
  auto& manager = DevicesManager::sharedInstance();
  auto model = std::make_shared<DevicesModel>();
  cloud::fill(*model, cloud::Json{{"conDevices", {{{"deviceId", "TYPE-Q5"}, {"deviceType", 5}}}}});
  ASSERT_FALSE(manager.loadDeviceListReply(model, std::nullopt));
  EXPECT_TRUE(CameraUtils::settingNeedWakeUp("TYPE-Q5"));
  const auto before = manager.recordCount();
  EXPECT_FALSE(CameraUtils::settingNeedWakeUp("TYPE-UNKNOWN"));
  EXPECT_EQ(manager.recordCount(), before);
  manager.clearAccountCameras();
  CameraUtils::setDeviceTypeSource(nullptr);
}

// The clients' path rewrite asks the device list for each device's type
// through the source the list installs at start-up.
TEST(DevicesManagerShared, RewritesDoorbellPathsForTheServiceClients) {
  DevicesManager::installDeviceTypeSource();
  auto& manager = DevicesManager::sharedInstance();
  auto model = std::make_shared<DevicesModel>();
  cloud::fill(*model, cloud::Json{{"conDevices",
                                   {{{"deviceId", "PATH-T5"}, {"deviceType", 5}},
                                    {{"deviceId", "PATH-T6"}, {"deviceType", 6}},
                                    {{"deviceId", "PATH-T1"}, {"deviceType", 1}},
                                    {{"deviceId", "PATH-T3"}, {"deviceType", 3}},
                                    {{"deviceId", "PATH-T8"}, {"deviceType", 8}},
                                    {{"deviceId", "PATH-NONE"}}}}});
  ASSERT_FALSE(manager.loadDeviceListReply(model, std::nullopt));
  struct Case {
    const char* id;
    const char* path;
    const char* sent;
  };
  // Type 5 gets "5" inserted after the first segment. Type 6 gets "6" before each segment after
  // the first, so "v2/a/b" becomes "v2/6/a/6/b", and a single segment is left alone. Other types,
  // no type and unknown ids keep the path.
  const Case cases[] = {
      {"PATH-T5", "v1/alarms-list", "v1/5/alarms-list"},
      {"PATH-T6", "v2/a/b", "v2/6/a/6/b"},
      {"PATH-T6", "alarms", "alarms"},
      {"PATH-T1", "v1/alarms-list", "v1/alarms-list"},
      {"PATH-T3", "v1/alarms-list", "v1/alarms-list"},
      {"PATH-T8", "v1/alarms-list", "v1/alarms-list"},
      {"PATH-NONE", "v1/alarms-list", "v1/alarms-list"},
      {"PATH-UNKNOWN", "v1/alarms-list", "v1/alarms-list"},
  };
  const cloud::BaseNetManager client;
  for (const auto& c : cases) EXPECT_EQ(client.apiAdapter(c.id, c.path), c.sent) << c.id << " " << c.path;
  manager.clearAccountCameras();
  // Both installed sources are reset so later tests see no device types.
  cloud::setPathDeviceTypeSource(nullptr);
  CameraUtils::setDeviceTypeSource(nullptr);
}

}  // namespace
}  // namespace norvale::devices

namespace norvale::devices {
namespace {

// The account record, converted by devicesModelFrom, must give the same lists, parent links and
// general context as the direct decode.
TEST(DeviceListReply, AccountRecordReadsIntoTheSameLists) {
  auto json = testing::fixtureJson("device_list.json");
  auto reply = cloud::parse<account::DevicesModel>(json);
  ASSERT_TRUE(reply.record);
  PlayViewDataManager facade;
  DevicesManager fromAccount(facade), direct(facade);
  ASSERT_FALSE(fromAccount.loadDeviceListReply(devicesModelFrom(*reply.record), std::nullopt));
  ASSERT_FALSE(
      direct.loadDeviceListReply(testing::fixtureRecord<DevicesModel>("device_list.json"), std::nullopt));
  EXPECT_EQ(fromAccount.devicesArray(), direct.devicesArray());
  EXPECT_EQ(fromAccount.homeListArray(), direct.homeListArray());
  EXPECT_EQ(fromAccount.sharedCamerasArray(), direct.sharedCamerasArray());
  EXPECT_EQ(fromAccount.batteryGetParrentDId("BAT3"), "GW1");
  EXPECT_EQ(fromAccount.cameraInfomation("OWN1")->devGeneral()->sdcName(), "eu-1");
}

}  // namespace
}  // namespace norvale::devices
