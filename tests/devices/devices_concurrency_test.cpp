/*
 * Runs DevicesManager from three threads at once. The main thread reloads the same device list
 * twenty times and reads the home and camera lists. Two worker threads look up every id, in
 * opposite orders, setting each record's state and reading its type and summary. An atomic flag
 * holds the workers until the main thread is ready, so lookups race the reloads. Afterwards the
 * test expects exactly one record per id: the 100 listed even ids plus the 100 odd ids created
 * only by lookup. It also expects both workers to have received the same record for every id.
 */
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "devices/devices_manager.h"
#include "devices/play_view_data_manager.h"

namespace norvale::devices {
namespace {

// The main queue reloads lists, the dial queue and the receive thread look
// records up and write their fields: every id ends with exactly one record,
// and concurrent first lookups of one id share it.
TEST(DevicesConcurrency, ThreeThreadsShareOneTable) {
  PlayViewDataManager facade;
  DevicesManager manager(facade);
  constexpr int kIds = 200;
  constexpr int kRounds = 20;
  auto idOf = [](int i) { return "D" + std::to_string(i); };

  auto list = std::make_shared<DevicesModel>();
  list->conDevices.emplace();
  // Only even ids are listed, 100 entries. Ids divisible by 4 are cameras and the rest are
  // wakeUpBattery.
  for (int i = 0; i < kIds; i += 2) {
    ConDeviceModel entry;
    entry.deviceId = idOf(i);
    entry.deviceType = i % 4 == 0 ? DeviceModeType::camera : DeviceModeType::wakeUpBattery;
    list->conDevices->push_back(entry);
  }
  // Pinning D0 and D2 makes D0 the head of the home list checked at the end.
  list->devPinners = std::vector<std::string>{idOf(0), idOf(2)};

  // One slot per worker and id keeps the record each worker saw on its first lookup.
  std::vector<std::vector<std::shared_ptr<CameraInfomation>>> seen(
      2, std::vector<std::shared_ptr<CameraInfomation>>(kIds));
  std::atomic<bool> go{false};
  auto looker = [&](int which) {
    while (!go.load()) std::this_thread::yield();
    for (int round = 0; round < kRounds; ++round) {
      for (int i = 0; i < kIds; ++i) {
        // Worker 0 walks up from D0 and worker 1 walks down from D199, so both reach each id's
        // first lookup at different times, and they meet on the ids in the middle.
        const int at = which == 0 ? i : kIds - 1 - i;
        auto record = manager.cameraInfomation(idOf(at));
        // Only round 0 is kept; later rounds must return the same record anyway.
        if (round == 0) seen[which][at] = record;
        record->setState(DeviceState::cameraPresent);
        (void)record->deviceType();
        (void)manager.cameraSummary(idOf(at));
      }
    }
  };
  std::thread dial(looker, 0);
  std::thread receive(looker, 1);
  go = true;
  for (int round = 0; round < kRounds; ++round) {
    // An empty result means the reload succeeded.
    ASSERT_FALSE(manager.loadDeviceListReply(list, std::nullopt));
    (void)manager.homeListArray();
    (void)manager.camerasArray();
  }
  dial.join();
  receive.join();

  // 200 records in total: 100 from the list and 100 odd ids created by lookup.
  EXPECT_EQ(manager.recordCount(), static_cast<std::size_t>(kIds));
  for (int i = 0; i < kIds; ++i) {
    EXPECT_EQ(seen[0][i], seen[1][i]) << idOf(i);
    EXPECT_EQ(manager.cameraInfomation(idOf(i)), seen[0][i]) << idOf(i);
  }
  // The device list holds only the listed ids, not those created by lookup.
  EXPECT_EQ(manager.devicesArray().size(), static_cast<std::size_t>(kIds / 2));
  EXPECT_EQ(manager.homeListArray().front(), idOf(0));
}

}  // namespace
}  // namespace norvale::devices
