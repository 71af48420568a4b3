/*
 * Assembles the home screen over seven fixed cameras with nothing leaving the process. World owns
 * a cloud that answers only the device-list request, the real device, query and connection
 * managers, and a bridge whose cameras report only what the fixture tells them. All members are
 * built in declaration order before the World constructor body runs. That body files each camera's
 * settings record, draws covers, saves two groups, creates the window and then plays in the
 * connection reports. Destruction runs in reverse, so the window goes before the store and
 * services it was given, and the cloud goes last.
 */
#include "app/gallery/home_fixture.h"

#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>

#include "account/camera_status_manager.h"
#include "app/gallery/video_stage.h"
#include "camera/camera_model.h"
#include "cloud/cloud_operations.h"
#include "cloud/json_mapping.h"
#include "cloud/net_api.h"
#include "cloud/net_manager.h"
#include "cloud/net_request.h"
#include "cloud/startup_manager.h"
#include "devices/device_list_fetcher.h"
#include "devices/device_net_manager.h"
#include "devices/devices_manager.h"
#include "devices/play_view_data_manager.h"
#include "devices/play_view_queries.h"
#include "foundation/app_variable.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"
#include "platform/user_defaults.h"
#include "session/connection/c_plus_plus_to_swift.h"
#include "session/connection/kr_connection_manager.h"
#include "session/connection/player_bridge.h"
#include "session/wire/device_wire.h"
#include "ui/home/base_window.h"
#include "ui/home/kr_home_vc.h"
#include "ui/quad/quad_group_store.h"

namespace norvale::gallery {
namespace {

using cloud::Json;

// A bridge whose cameras answer nothing: states come from report().
class StillBridge final : public session::PlayerBridge {
 public:
  // Delivers a connection-status message built from `state` to the delegate, as though the camera
  // had sent it. With no delegate set, the report is dropped.
  void report(const std::string& id, std::int32_t state) {
    auto payload = session::wire::makeConnStatus(state, 1);
    if (delegate_)
      delegate_->YFReceiveMsgDataWithSN(id.c_str(), session::wire::E_MSG_CONN_STATUS, payload.data(),
                                        static_cast<std::uint32_t>(payload.size()), nullptr, 0);
  }
  // Hands a raw stream packet to the delegate as audio-video data from camera `id`; without a
  // delegate it is dropped as well.
  void send(const std::string& id, const std::vector<std::uint8_t>& packet) {
    if (delegate_)
      delegate_->YFReceiveAVDataWithSN(id.c_str(), packet.data(), static_cast<std::uint32_t>(packet.size()));
  }
  void setDelegate(session::YFManagementProtocol* delegate) override { delegate_ = delegate; }
  void setSvervInfo(const std::string&, const std::string&) override {}
  // Every command from here on does nothing and returns 0, so any request from the connection
  // manager leaves the camera silent.
  void connectWithDeviceId(const std::string&, const std::string&) override {}
  int disConnectWithDeviceID(const std::string&) override { return 0; }
  int playVideoDeviceId(const std::string&, int) override { return 0; }
  int stopPlayVideoDeviceId(const std::string&) override { return 0; }
  int startPlayAudioWithDeviceId(const std::string&) override { return 0; }
  int stopPlayAudioWithDeviceId(const std::string&) override { return 0; }
  int startTalkWithDeviceId(const std::string&) override { return 0; }
  int stopTalkWithDeviceId(const std::string&) override { return 0; }
  int changeVideoWithCameraID(const std::string&, int) override { return 0; }
  int turnPTZCommon(int, int, const std::string&) override { return 0; }
  int wakeUpBatteryCam(const std::string&) override { return 0; }
  int camSleep(const std::string&) override { return 0; }
  int batterySingleUpgade(const std::string&) override { return 0; }
  int batterySingleRefactory(const std::string&) override { return 0; }
  int batterySingleSnapshot(const std::string&) override { return 0; }
  int remoteTFCardToggleWithCameraID(const std::string&) override { return 0; }
  int openRemoteTFTcpConnection(const std::string&) override { return 0; }
  int closeRemoteTFTcpConnection(const std::string&) override { return 0; }

 private:
  session::YFManagementProtocol* delegate_ = nullptr;
};

// One camera of the fixture's account: what the device list shows, the online status its settings
// record carries, and the connection report sent once the home screen is up.
struct Camera {
  const char* id;
  const char* alias;
  int type;
  int cloud;            // 0: no settings record yet
  std::int32_t report;  // connection report, -1 none
  // Marks a share whose list entry carries the extra conType and conStatus fields.
  bool revokedShare;
};

// Entry 0 is the camera playLive streams to, and the saved groups pick cameras by index, so the
// order matters.
const Camera kCameras[] = {
    {"NORV-000001-LIVE", "Porch", 1, 2, session::wire::E_CONN_STATUS_CONNECTED, false},
    {"NORV-000002-BATT", "Garden (battery)", 4, 2, session::wire::E_CONN_STATUS_CONNECTING, false},
    {"NORV-000003-GWAY", "Garage gateway", 8, 2, session::wire::E_CONN_STATUS_CONNECTED, false},
    {"NORV-000004-SUBD", "Shed (on gateway)", 3, 1, -1, false},
    {"NORV-000005-UPGR", "Hallway", 1, 4, -1, false},
    {"NORV-000006-NEWS", "Kitchen", 1, 0, -1, false},
    {"NORV-000007-SHAR", "Shared by Ann", 1, 2, session::wire::E_CONN_STATUS_CONNECTED, true},
};

// A cloud that answers the account's device list and nothing else: every
// later request fails at once, as with the data centres out of reach.
class ListOnlyCloud final : public cloud::NetManager {
 public:
  explicit ListOnlyCloud(const Json& list)
      : cloud::NetManager(cloud::HttpSessionConfig{}, cloud::NetAPI::shared(), "cloud.test"), list_(list) {
    // The start-up configuration counts as known: the list passes the gate at once.
    cloud::NetAPI::shared().setHaveLoadAppStartUpRequestSuccess(true);
    // Registers itself as the current NetManager, and the destructor clears that. It must
    // therefore outlive every request sender, which World's member order ensures.
    cloud::NetManager::setCurrent(this);
  }
  ~ListOnlyCloud() override { cloud::NetManager::setCurrent(nullptr); }

 protected:
  void exchange(const cloud::NetRequest& request, std::string_view, std::shared_ptr<cloud::RequestAdapter>,
                std::function<void(JsonOutcome)> done) override {
    // Only the device-list path succeeds, wrapped in an ok status with the account list as its
    // result. Every other request completes synchronously with an error before exchange returns.
    if (request.path() == cloud::DeviceListApi)
      return done(JsonOutcome{Json{{"status", "ok"}, {"result", list_}}, std::nullopt});
    done(JsonOutcome{std::nullopt, cloud::ErrorModel(-1009, std::string("offline"))});
  }

 private:
  Json list_;
};

// Builds the device-list body: a conDevices array with id, type and alias for each camera, plus
// the two share fields as strings for a revoked share.
Json accountList() {
  Json listed = Json::array();
  for (const auto& c : kCameras) {
    Json entry{{"deviceId", c.id}, {"deviceType", c.type}, {"aliasName", c.alias}};
    if (c.revokedShare) {
      entry["conType"] = "1";
      entry["conStatus"] = "0";
    }
    listed.push_back(entry);
  }
  return Json{{"conDevices", listed}};
}

}  // namespace

struct HomeFixture::World {
  ListOnlyCloud cloud{accountList()};  // first made, last gone
  World() {
    // The settings records filed here stay: the data-centre and gateway
    // stages that would bring them fail at once.
    auto reply = std::make_shared<devices::DevicesModel>();
    // The body the cloud serves is filled into a model and loaded directly, so the device list is
    // in place before the home screen exists. The load's result is discarded.
    cloud::fill(*reply, accountList());
    (void)devices.loadDeviceListReply(reply, std::nullopt);
    for (const auto& c : kCameras) {
      auto info = devices.cameraInfomation(c.id);
      // A cloud value of zero leaves the camera without a settings record and marks it missing.
      // Any other value gets a record with that online status and two quality entries, and the
      // camera is marked present.
      if (c.cloud != 0)
        info->setCamera(camera::cameraModelFromJson(
            Json{{"base", {{"onlineStatus", c.cloud}}}, {"capability", {{"qualities", "1:SD,2:HD"}}}}));
      info->setState(c.cloud != 0 ? devices::DeviceState::cameraPresent
                                  : devices::DeviceState::cameraMissing);
    }
    ui::HomeServices services;
    // Every service points at a World member, and World outlives the window that uses them.
    services.devices = &devices;
    services.queries = &queries;
    services.fetcher = &fetcher;
    services.connections = &connections;
    services.resolutions = &resolutions;
    services.center = &center;
    services.userName = [] { return std::optional<std::string>("ann@example.test"); };
    services.facts = facts;
    // Covers as the cameras' last pictures would leave them, and two saved
    // groups, all in a folder of the fixture's own.
    int hue = 0;
    // Each cover is a 320 by 180 image with a darker band over its lowest 60 rows, named after the
    // camera id. The hue steps by 47 modulo 360, giving 0, 47, 94 and so on up to 282 for the
    // seven cameras.
    for (const auto& c : kCameras) {
      QImage cover(320, 180, QImage::Format_RGB32);
      QPainter paint(&cover);
      paint.fillRect(cover.rect(), QColor::fromHsv(hue, 90, 150));
      paint.fillRect(QRect(0, 120, 320, 60), QColor::fromHsv(hue, 60, 90));
      paint.end();
      cover.save(folder.filePath(QString::fromLatin1(c.id) + ".jpg"));
      hue = (hue + 47) % 360;
    }
    ui::QuadGroupStore::Services stored;
    stored.defaults = &defaults;
    stored.userName = [] { return std::optional<std::string>("ann@example.test"); };
    stored.center = &center;
    store = std::make_unique<ui::QuadGroupStore>(stored);
    // Groups pair camera ids with numbers; the first group takes cameras 0, 1, 2 and 6, the second
    // takes 3 and 4.
    store->saveGroup("", "Front of the house",
                     {{kCameras[0].id, 1}, {kCameras[1].id, 2}, {kCameras[2].id, 3}, {kCameras[6].id, 4}});
    store->saveGroup("", "Back yard", {{kCameras[3].id, 1}, {kCameras[4].id, 4}});
    services.quadStore = store.get();
    // The lambda captures this, so it is valid only while World lives. The window that uses it is
    // destroyed before the folder.
    services.coverFolder = [this] { return std::optional<std::string>(folder.path().toStdString()); };
    window = std::make_unique<ui::BaseWindow>(nullptr, &center);
    auto* screen = new ui::KRHomeVC(std::move(services));
    window->setCentralWidget(screen);
    home = screen;
    window->resize(ui::KRHomeVC::kSmallContent);
    // The dials queued by the fetch go first; the cameras' reports follow.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 20);
    // Only cameras with a report of 0 or more get one, which is four of the seven.
    for (const auto& c : kCameras)
      if (c.report >= 0) bridge->report(c.id, c.report);
  }

  // The members below are built in this order from references to earlier members, so their
  // declaration order cannot change.
  devices::PlayViewDataManager facade;
  devices::DevicesManager devices{facade};
  devices::DeviceNetManager gateway{devices};
  devices::DeviceListFetcher fetcher{devices, gateway};
  devices::PlayViewQueries queries{devices, gateway, fetcher, platform::MainQueue::shared()};
  account::CameraStatusManager resolutions{{[] { return std::optional<std::string>("viewer"); },
                                            [] { return std::filesystem::temp_directory_path(); }}};
  platform::NotificationCenter center;
  // The probe of a camera's local address is never sent: the fixture's
  // cameras have none.
  std::shared_ptr<session::CPlusPlusToSwift> facts = std::make_shared<session::CPlusPlusToSwift>(
      queries, devices, resolutions, cloud::StartupManager::shareInstance(), AppVariable::sharedInstance(),
      platform::MainQueue::shared(),
      [](const std::string&, const std::string&, long,
         std::function<void(std::optional<std::string>)> complete) { complete(std::nullopt); });
  std::shared_ptr<StillBridge> bridge = std::make_shared<StillBridge>();
  session::KRConnectionManager connections{facts, bridge, platform::MainQueue::shared(), center,
                                           [](std::function<void()> task) { task(); }};
  // The folder must be declared before defaults, which keeps its file inside it. The covers and
  // defaults.json are removed together with the folder.
  QTemporaryDir folder;
  platform::UserDefaults defaults{folder.filePath("defaults.json").toStdString()};
  std::unique_ptr<ui::QuadGroupStore> store;
  std::unique_ptr<ui::BaseWindow> window;
  // The window owns this screen as its central widget; the raw pointer only serves home().
  ui::KRHomeVC* home = nullptr;
};

HomeFixture::HomeFixture() : world_(std::make_unique<World>()) {}
HomeFixture::~HomeFixture() = default;
ui::BaseWindow& HomeFixture::window() { return *world_->window; }
ui::KRHomeVC& HomeFixture::home() { return *world_->home; }

// Builds a 1280 by 720 simulated stream and sends every packet synchronously to camera 0. An empty
// result is reported on stderr with the error text, and the method returns false.
bool HomeFixture::playLive() {
  std::string error;
  const auto packets = simulatedCameraPackets(1280, 720, &error);
  if (packets.empty()) {
    std::fprintf(stderr, "screenshots: no camera stream: %s\n", error.c_str());
    return false;
  }
  for (const auto& packet : packets) world_->bridge->send(kCameras[0].id, packet);
  return true;
}

}  // namespace norvale::gallery
