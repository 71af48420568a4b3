#pragma once
// The device layer as the player's windows ask it, on a scripted cloud: an
// account of one plain camera "CAM" (qualities "1:SD,2:HD", microphone,
// pan-tilt, a gateway address), a resolution store in a temporary folder.
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "../devices/pipeline_test_support.h"
#include "account/camera_status_manager.h"
#include "camera/camera_model.h"
#include "devices/device_list_fetcher.h"
#include "devices/device_net_manager.h"
#include "devices/devices_manager.h"
#include "devices/play_view_data_manager.h"
#include "devices/play_view_queries.h"
#include "platform/main_queue.h"
#include "support/temp_dir.h"
#include "ui/home/kr_home_vc.h"

namespace norvale::test {

struct PlayerWorld {
  PlayerWorld() {
    addCamera("CAM", 1, R"({"ptz": "1", "mic": true, "qualities": "1:SD,2:HD"})");
    status.loadCameraStatus();
  }

  // A listed camera of `type` with the capability block `capability` (JSON),
  // the cloud online code `online` and further device-list fields `listedExtra`
  // (a share's "conType" and "conStatus"). Without `withRecord` its settings
  // record has not arrived.
  void addCamera(const std::string& id, int type, const std::string& capability, std::int64_t online = 2,
                 const cloud::Json& listedExtra = cloud::Json::object(), bool withRecord = true) {
    using cloud::Json;
    auto list = std::make_shared<devices::DevicesModel>();
    Json entry{{"deviceId", id}, {"deviceType", type}};
    entry.update(listedExtra);
    listed.push_back(entry);
    cloud::fill(*list, Json{{"conDevices", listed}});
    (void)devices.loadDeviceListReply(list, std::nullopt);
    if (withRecord) recorded.insert(id);
    for (const auto& each : listed) {
      const std::string eachId = each["deviceId"];
      auto info = devices.cameraInfomation(eachId);
      if (eachId == id && withRecord) {
        info->setCamera(camera::cameraModelFromJson(
            Json{{"base", {{"onlineStatus", online}}}, {"capability", Json::parse(capability)}}));
        auto summary = std::make_shared<devices::CameraSummaryModel>();
        cloud::fill(*summary, Json{{"gatewayUrl", "https://gw.test"}});
        info->setSummary(summary);
      }
      if (recorded.count(eachId)) info->setState(devices::DeviceState::cameraPresent);
    }
  }

  // The main screen's services over this world's device layer.
  ui::HomeServices homeServices(session::KRConnectionManager& connections,
                                platform::NotificationCenter& center,
                                std::shared_ptr<session::CameraFacts> facts) {
    ui::HomeServices services;
    services.devices = &devices;
    services.queries = &queries;
    services.fetcher = &fetcher;
    services.connections = &connections;
    services.resolutions = &status;
    services.center = &center;
    services.facts = std::move(facts);
    return services;
  }

  devices::testing::ScriptedCloud cloud;
  devices::PlayViewDataManager facade;
  devices::DevicesManager devices{facade};
  devices::DeviceNetManager gateway{devices};
  devices::DeviceListFetcher fetcher{devices, gateway};
  devices::PlayViewQueries queries{devices, gateway, fetcher, platform::MainQueue::shared()};
  TempDir folder;
  account::CameraStatusManager status{
      {[] { return std::optional<std::string>("viewer"); }, [this] { return folder.path(); }}};
  cloud::Json listed = cloud::Json::array();
  std::set<std::string> recorded;
};

}  // namespace norvale::test
