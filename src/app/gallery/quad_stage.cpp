/*
 * Builds a self-contained quad-screen scene for the screenshots. A temporary folder named after
 * the process id holds JPEG covers, documents and defaults. The device managers are filled from a
 * JSON device list, four simulated cameras stream over one in-memory link, and a connection
 * manager connects to each until settle sees every status at 2. World owns all of it, and
 * services() hands raw pointers into World to each view it builds, so World must outlive those
 * views. The windows are made lazily on first call and then kept.
 */
#include "app/gallery/quad_stage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QListView>
#include <QPainter>
#include <QThread>
#include <QVBoxLayout>
#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>

#include <unistd.h>

#include "account/camera_status_manager.h"
#include "app/gallery/settle.h"
#include "camera/camera_model.h"
#include "cloud/json_mapping.h"
#include "devices/device_list_fetcher.h"
#include "devices/device_net_manager.h"
#include "devices/devices_manager.h"
#include "devices/play_view_data_manager.h"
#include "devices/play_view_queries.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"
#include "platform/user_defaults.h"
#include "session/connection/camera_facts.h"
#include "session/connection/kr_connection_manager.h"
#include "session/connection/yf_management.h"
#include "simcamera/in_memory_link.h"
#include "simcamera/sim_camera.h"
#include "ui/color.h"
#include "ui/quad/camera_selection_vc.h"
#include "ui/quad/multi_screen_vc.h"
#include "ui/quad/quad_cover_view.h"
#include "ui/quad/quad_group_list.h"
#include "ui/quad/small_screen_player.h"
#include "ui/system_font.h"
#include "ui/video/gl_picture_view.h"
#include "ui/video/video_gl_view.h"

namespace norvale::gallery {
namespace {

namespace fs = std::filesystem;
using cloud::Json;

// One fixed camera of the scene: id and name point at string literals, and tint is an integer
// colour passed to ui::colorWithRGB for its cover.
struct Camera {
  const char* id;
  const char* name;
  std::uint32_t tint;
};

// Order matters: the first group pairs these four with 1 to 4 in this order, and Outside and the
// cover window use entries 1 and 2.
constexpr std::array<Camera, 4> kCameras{{{"NORV-000011-FRONT", "Front door", 0x2E7D32},
                                          {"NORV-000012-DRIVE", "Driveway", 0x1565C0},
                                          {"NORV-000013-YARD", "Back yard", 0xEF6C00},
                                          {"NORV-000014-GARAGE", "Garage", 0x6A1B9A}}};

// The facts of the four cameras: plain cameras, online, keyed by id.
class StageFacts final : public session::CameraFacts {
 public:
  // Every camera reports the same type, 1, matching the deviceType written into the JSON list the
  // constructor loads.
  int cameraType(const std::string&) override { return 1; }
  bool isSupportPrivateStream(const std::string&) override { return true; }
  // Must give the same string the constructor puts in each SimCameraConfig.accessKey, e.g.
  // key-NORV-000011-FRONT, so both sides hold one key per id.
  Text accessKey(const std::string& id) override { return "key-" + id; }
  std::string batteryParentId(const std::string&) override { return {}; }
  Text p2pServerUrl(const std::string&) override { return "127.0.0.1"; }
  // The same code for every camera, equal to the onlineStatus 2 in the camera model JSON.
  std::int64_t onlineCode(const std::string&) override { return 2; }
  std::vector<std::string> gatewaySubDevices(const std::string&) override { return {}; }
  // Built afresh on each call, in kCameras order.
  std::vector<std::string> devicesArray() override {
    std::vector<std::string> ids;
    for (const Camera& c : kCameras) ids.push_back(c.id);
    return ids;
  }
  bool isShareDevice(const std::string&) override { return false; }
  bool isShareValid(const std::string&) override { return true; }
  // Calls complete synchronously, before returning, always with "yes".
  void batterySingleWakeUp(const std::string&, std::function<void(std::string)> complete) override {
    complete("yes");
  }
  // Answers at once with no value; sendP2PCommandToIPC below likewise answers at once with two
  // empty values.
  void cameraIsInLan(const std::string&, std::function<void(Text)> done) override { done(std::nullopt); }
  void sendP2PCommandToIPC(const std::string&, std::function<void(Text, Text)> done) override {
    done(std::nullopt, std::nullopt);
  }
};

// A cover picture as the player would have saved it: the camera's scene.
void writeCover(const fs::path& folder, const Camera& camera) {
  // Draws a 640x360 vertical gradient from a lighter to a darker shade of the tint, then the name
  // in white at the centre; painting ends before the save.
  QImage picture(640, 360, QImage::Format_RGB32);
  QPainter painter(&picture);
  QLinearGradient sky(0, 0, 0, 360);
  const QColor tint = ui::colorWithRGB(camera.tint);
  sky.setColorAt(0, tint.lighter(160));
  sky.setColorAt(1, tint.darker(140));
  painter.fillRect(picture.rect(), sky);
  painter.setPen(Qt::white);
  painter.setFont(ui::systemFont(64, true));
  painter.drawText(picture.rect(), Qt::AlignCenter, QString::fromLatin1(camera.name));
  painter.end();
  // Saved as the camera id plus .jpg at quality 90, e.g. cover/NORV-000011-FRONT.jpg.
  picture.save(QString::fromStdString((folder / (std::string(camera.id) + ".jpg")).string()), "JPEG", 90);
}

// The product's picture view, counting what it draws.
class DrawnView final : public ui::PlayerPictureView {
 public:
  // Wraps the GL picture view so the stage can count uploads per tile; widget and present go
  // straight to inner_.
  explicit DrawnView(QWidget* area) : inner_(area) {}
  QWidget* widget() override { return inner_.widget(); }
  bool present(media::LatestPicture::Picture picture) override { return inner_.present(std::move(picture)); }
  // Reads 0 until the inner GL view exists, so waitForPictures keeps waiting rather than
  // dereferencing null.
  std::uint64_t drawn() const { return inner_.view() ? inner_.view()->uploadCount() : 0; }

 private:
  ui::GLPictureView inner_;
};

}  // namespace

// Members are built in declaration order, each of devices, gateway, fetcher and queries taking
// references to those above it, and destroyed in reverse.
struct QuadStage::World {
  // The process id keeps concurrent runs apart; with pid 4242 the folder name ends in -4242. The
  // destructor removes the whole tree.
  fs::path root = fs::temp_directory_path() / ("norvale-gallery-quad-" + std::to_string(::getpid()));
  devices::PlayViewDataManager facade;
  devices::DevicesManager devices{facade};
  devices::DeviceNetManager gateway{devices};
  devices::DeviceListFetcher fetcher{devices, gateway};
  devices::PlayViewQueries queries{devices, gateway, fetcher, platform::MainQueue::shared()};
  // The second callback captures this, so it is only valid while World lives.
  account::CameraStatusManager resolutions{
      {[] { return std::optional<std::string>("gallery"); }, [this] { return root / "documents"; }}};
  platform::NotificationCenter center;
  // Shared by the session transport and every simulated camera through link->device().
  std::shared_ptr<simcamera::InMemoryLink> link = std::make_shared<simcamera::InMemoryLink>();
  std::shared_ptr<StageFacts> facts = std::make_shared<StageFacts>();
  // Made only after the media exists and the cameras have started; it stays null otherwise, hence
  // the check in the destructor.
  std::unique_ptr<session::KRConnectionManager> manager;
  std::vector<std::unique_ptr<simcamera::SimCamera>> cameras;
  std::unique_ptr<platform::UserDefaults> defaults;
  std::unique_ptr<ui::QuadGroupStore> store;
  // Raw pointers to views owned by whoever took the unique_ptr from pictureView; World never
  // deletes them.
  std::vector<DrawnView*> views;
  std::unique_ptr<ui::MultiScreenVC> live;
  std::unique_ptr<QWidget> listWindow;
  // Owned by the QListView it is parented to, not by World.
  ui::QuadGroupListModel* listModel = nullptr;
  std::unique_ptr<QWidget> coverWindow;
  // The id saveGroup returned for the four-camera group; liveView plays this group.
  std::string firstGroup;
  bool ready = false;

  // Builds a fresh bundle for each view; manager and store are passed as they are, so they must
  // already be made.
  ui::QuadServices services() {
    ui::QuadServices s;
    s.player.connections = manager.get();
    s.player.facts = facts;
    s.player.queries = &queries;
    s.player.resolutions = &resolutions;
    s.player.center = &center;
    // Each call makes one DrawnView and records it, so views grows by one per tile area.
    s.player.pictureView = [this](QWidget* area) {
      auto view = std::make_unique<DrawnView>(area);
      views.push_back(view.get());
      return view;
    };
    s.devices = &devices;
    s.store = store.get();
    s.coverFolder = [this] { return std::optional<std::string>((root / "cover").string()); };
    return s;
  }
};

QuadStage::QuadStage() : world_(std::make_unique<World>()) {
  World& w = *world_;
  // The folders must exist before writeCover saves into cover.
  fs::create_directories(w.root / "cover");
  fs::create_directories(w.root / "documents");
  for (const Camera& c : kCameras) writeCover(w.root / "cover", c);

  // The account's list: four named cameras, online, each with two qualities.
  Json listed = Json::array();
  for (const Camera& c : kCameras)
    listed.push_back({{"deviceId", c.id}, {"deviceType", 1}, {"aliasName", c.name}});
  auto list = std::make_shared<devices::DevicesModel>();
  // cloud::fill maps the conDevices array into the model; the reply from loadDeviceListReply is
  // discarded.
  cloud::fill(*list, Json{{"conDevices", listed}});
  (void)w.devices.loadDeviceListReply(list, std::nullopt);
  w.resolutions.loadCameraStatus();
  for (const Camera& c : kCameras) {
    // Each camera gets a model with two qualities, 0:HD and 1:SD, and resolution 0 recorded for
    // its id.
    auto info = w.devices.cameraInfomation(c.id);
    info->setCamera(camera::cameraModelFromJson(
        Json{{"base", {{"onlineStatus", 2}}}, {"capability", {{"ptz", "1"}, {"qualities", "0:HD,1:SD"}}}}));
    info->setState(devices::DeviceState::cameraPresent);
    w.resolutions.updateResolution(std::string("0"), std::string(c.id));
  }

  simcamera::MediaOptions options;
  options.sizes = {{640, 360}, {320, 180}};
  options.frames = 30;
  // 30 frames with a gop of 10.
  options.gop = 10;
  std::string error;
  const auto media = simcamera::CameraMedia::make(options, &error);
  // On failure the constructor returns here, leaving manager, defaults and store null and ready
  // false, so liveView, groupList and coverWindow must not be used.
  if (!media) {
    std::fprintf(stderr, "screenshots: no camera stream: %s\n", error.c_str());
    return;
  }
  // Set before any SimCamera or connection uses the link; the destructor clears it again.
  session::setSessionTransport(w.link);
  for (const Camera& c : kCameras) {
    simcamera::SimCameraConfig config;
    config.deviceId = c.id;
    config.accessKey = std::string("key-") + c.id;
    // 66 ms between frames, about 15 frames a second.
    config.frameInterval_ms = 66;
    w.cameras.push_back(std::make_unique<simcamera::SimCamera>(w.link->device(), config, media));
    w.cameras.back()->start();
  }
  // The last argument runs each task at once on the caller's thread instead of queueing it.
  w.manager = std::make_unique<session::KRConnectionManager>(
      w.facts, std::make_shared<session::YFManagement>(w.facts), platform::MainQueue::shared(), w.center,
      [](std::function<void()> task) { task(); });
  for (const Camera& c : kCameras) w.manager->connectWithCameraID(c.id);
  // Polls for up to 20 s, pumping events, until statusForCamera returns 2 for all four cameras.
  w.ready = settle(
      [&w] {
        for (const Camera& c : kCameras)
          if (w.manager->statusForCamera(c.id) != 2) return false;
        return true;
      },
      20000);
  if (!w.ready) std::fprintf(stderr, "screenshots: the simulated cameras did not connect\n");

  // Defaults live under the temporary root, so the saved groups go with it.
  w.defaults = std::make_unique<platform::UserDefaults>(w.root / "defaults.json");
  ui::QuadGroupStore::Services stored;
  stored.defaults = w.defaults.get();
  stored.userName = [] { return std::optional<std::string>("gallery"); };
  stored.center = &w.center;
  w.store = std::make_unique<ui::QuadGroupStore>(stored);
  // Each camera id is paired with a number that follows kCameras order, 1 to 4; Outside uses the
  // pairs 2 and 3, Doors only 1.
  w.firstGroup = w.store->saveGroup(
      "", "Around the house",
      {{kCameras[0].id, 1}, {kCameras[1].id, 2}, {kCameras[2].id, 3}, {kCameras[3].id, 4}});
  w.store->saveGroup("", "Outside", {{kCameras[1].id, 2}, {kCameras[2].id, 3}});
  w.store->saveGroup("", "Doors", {{kCameras[0].id, 1}});
}

QuadStage::~QuadStage() {
  World& w = *world_;
  // The live view goes first, while the manager and the objects its services point at are still
  // alive.
  w.live.reset();
  if (w.manager) w.manager->Clean();
  for (auto& camera : w.cameras) camera->stop();
  // Runs after the cameras stop, so nothing uses the transport once it is cleared.
  session::setSessionTransport(nullptr);
  std::error_code ignored;
  // The error code keeps remove_all from throwing out of the destructor.
  fs::remove_all(w.root, ignored);
}

bool QuadStage::ready() const { return world_->ready; }

// Built once and kept. It is shown and sized before updateVCLayout so the layout uses the real
// size. readGroup's result is dereferenced, so firstGroup must exist in the store.
ui::MultiScreenVC& QuadStage::liveView() {
  World& w = *world_;
  if (!w.live) {
    w.live = std::make_unique<ui::MultiScreenVC>(w.services());
    w.live->setWindowTitle(QStringLiteral("Quad screen"));
    w.live->resize(1200, 707);
    w.live->move(0, 0);
    w.live->show();
    w.live->updateVCLayout(w.live->size());
    w.live->playWithCameraList(w.store->readGroup(w.firstGroup)->cameraList, w.firstGroup);
  }
  return *w.live;
}

// Each turn also runs the main queue. It needs at least four views, one per tile of the first
// group, and each must count at least pictures uploads, e.g. 10 from quadLive.
bool QuadStage::waitForPictures(int pictures) {
  World& w = *world_;
  liveView();
  return settle(
      [&w, pictures] {
        platform::MainQueue::shared().runUntilIdle();
        if (w.views.size() < 4) return false;
        for (DrawnView* view : w.views)
          if (view->drawn() < static_cast<std::uint64_t>(pictures)) return false;
        return true;
      },
      20000);
}

void QuadStage::openEditor() {
  ui::MultiScreenVC& view = liveView();
  view.showAddCameraVC();
  // A predicate that is never true turns settle into a fixed 300 ms wait that still processes
  // events.
  settle([] { return false; }, 300);  // the group loads 0.1 s later
}

void QuadStage::closeEditor() {
  // Does nothing when the live view or its selection VC is absent, so it may be called before
  // openEditor.
  if (world_->live && world_->live->seltionVC()) world_->live->seltionVC()->closeAction();
}

QWidget& QuadStage::groupList() {
  World& w = *world_;
  if (!w.listWindow) {
    // The list, model and delegate below are owned by this window through Qt parenting.
    w.listWindow = std::make_unique<QWidget>();
    w.listWindow->setWindowTitle(QStringLiteral("Groups"));
    auto* layout = new QVBoxLayout(w.listWindow.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* list = new QListView(w.listWindow.get());
    list->setFrameShape(QFrame::NoFrame);
    list->setStyleSheet(QStringLiteral("QListView { background: rgb(240, 242, 242); }"));
    w.listModel = new ui::QuadGroupListModel(w.services(), list);
    list->setModel(w.listModel);
    list->setItemDelegate(new ui::QuadTableCell(list));
    layout->addWidget(list);
    w.listModel->setGroups(w.store->listAll());
    w.listModel->setSelected(0);
    // Tall enough for three group rows plus the create row, one row per saved group.
    w.listWindow->resize(240, 3 * ui::QuadTableCell::kGroupRowHeight + ui::QuadTableCell::kCreateRowHeight);
    w.listWindow->move(0, 0);
    w.listWindow->show();
  }
  w.listWindow->raise();
  // Waits the half second on every call, even when the window already existed.
  settle([] { return false; }, 500);  // the playing animation's first frames
  return *w.listWindow;
}

QWidget& QuadStage::coverWindow() {
  World& w = *world_;
  if (!w.coverWindow) {
    w.coverWindow = std::make_unique<QWidget>();
    w.coverWindow->setWindowTitle(QStringLiteral("Group covers"));
    auto* layout = new QVBoxLayout(w.coverWindow.get());
    layout->setContentsMargins(12, 12, 12, 12);
    auto* cover = new ui::QuadCoverView(w.services(), w.coverWindow.get());
    layout->addWidget(cover);
    // Shows the Outside group's pairs, kCameras entries 1 and 2.
    cover->setCameraList({{kCameras[1].id, 2}, {kCameras[2].id, 3}});
    // 456 by 196 pixels: twice 216 and twice 86, plus the 12-pixel margins on both sides.
    w.coverWindow->resize(2 * 216 + 24, 2 * 86 + 24);
    w.coverWindow->move(0, 0);
    w.coverWindow->show();
  }
  w.coverWindow->raise();
  return *w.coverWindow;
}

}  // namespace norvale::gallery
