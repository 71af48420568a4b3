// The main screen over the real device layer and connection manager: the
// device list fills the camera list, rows derive their badge from the
// settings record, the cloud and the connection, connection reports start
// the live view, and the player's actions, retry and full screen behave.
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "../session/connection/connection_fakes.h"
#include "foundation/app_variable.h"
#include "foundation/localization.h"
#include "pixels.h"
#include "player_world.h"
#include "support/eventually.h"
#include "ui/base_table_view.h"
#include "ui/color.h"
#include "ui/home/base_window.h"
#include "ui/home/kr_home_vc.h"
#include "ui/kr_button.h"
#include "ui/ml_hud_alert.h"
#include "ui/player/bottom_control_view.h"
#include "ui/player/kr_indicator_view.h"
#include "ui/player/kr_resolution_view.h"
#include "ui/player/ptz_control_view.h"

namespace norvale::ui {
namespace {

using session::test::FakeBridge;
using session::test::FakeFacts;

// Three cameras as the account lists them: a plain one, a battery one and
// a gateway's sub-device, each with its settings record.
class HomeScreen : public ::testing::Test {
 protected:
  HomeScreen() {
    world.addCamera("PLAIN", 1, R"({"ptz": "1", "qualities": "1:SD,2:HD"})");
    world.addCamera("BATT", 4, R"({"qualities": "1:SD"})");
    world.addCamera("SUB", 3, R"({"qualities": "1:SD"})");
    setAlias("PLAIN", "Porch");
    facts->list = world.devices.devicesArray();
    manager = std::make_unique<session::KRConnectionManager>(facts, bridge, platform::MainQueue::shared(),
                                                             center, [](std::function<void()> t) { t(); });
    // The account's list as it stands when asked; the data-centre and
    // gateway stages find no route, so the records filed here stay.
    world.cloud.on("v3/device-list", [this](const auto&) {
      return devices::testing::ScriptedCloud::ok(cloud::Json{{"conDevices", world.listed}});
    });
  }
  // Answers the cloud and runs what its replies queue until both are quiet.
  void serveCloud() {
    do {
      world.cloud.pump();
      queue.run(0);
    } while (world.cloud.queued() != 0);
  }

  void setAlias(const std::string& id, const std::string& alias) {
    for (auto& entry : world.listed)
      if (entry["deviceId"] == id) entry["aliasName"] = alias;
    auto list = std::make_shared<devices::DevicesModel>();
    cloud::fill(*list, cloud::Json{{"conDevices", world.listed}});
    (void)world.devices.loadDeviceListReply(list, std::nullopt);
  }
  void setOnline(const std::string& id, int code, bool revokedShare = false) {
    auto info = world.devices.cameraInfomation(id);
    info->setCamera(camera::cameraModelFromJson(cloud::Json{{"base", {{"onlineStatus", code}}}}));
    if (revokedShare) {
      auto entry = std::make_shared<devices::ConDeviceModel>(*info->conDevice());
      entry->conType = "1";
      entry->conStatus = "0";
      info->setConDevice(entry);
    }
  }
  void report(const std::string& id, std::int32_t state) {
    auto payload = session::wire::makeConnStatus(state, 1);
    bridge->delegate->YFReceiveMsgDataWithSN(id.c_str(), session::wire::E_MSG_CONN_STATUS, payload.data(),
                                             static_cast<std::uint32_t>(payload.size()), nullptr, 0);
  }
  CameraRowSources sources() { return {world.devices, world.queries, *manager}; }

  std::unique_ptr<KRHomeVC> makeHome() {
    HomeServices services;
    services.devices = &world.devices;
    services.queries = &world.queries;
    services.fetcher = &fetcher;
    services.connections = manager.get();
    services.resolutions = &world.status;
    services.center = &center;
    services.facts = facts;
    services.coverFolder = [this] { return std::optional(folder.path().string()); };
    services.snapshotFolder = services.coverFolder;
    services.newRecordingPath = [this] { return std::optional((folder.path() / "rec.mp4").string()); };
    auto home = std::make_unique<KRHomeVC>(std::move(services));
    home->resize(KRHomeVC::kSmallContent);
    serveCloud();
    return home;
  }
  // The player sends its commands from its own queue.
  bool playedOnCamera(const std::string& id, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    bool played = false;
    return test::eventually(
        [&] {
          for (const auto& call : bridge->take()) played = played || call.rfind("play " + id, 0) == 0;
          return played;
        },
        limit);
  }

  test::ManualMainQueue queue;
  test::PlayerWorld world;
  devices::DeviceListFetcher fetcher{world.devices, world.gateway};
  test::TempDir folder;
  platform::NotificationCenter center;
  std::shared_ptr<FakeFacts> facts = std::make_shared<FakeFacts>();
  std::shared_ptr<FakeBridge> bridge = std::make_shared<FakeBridge>();
  std::unique_ptr<session::KRConnectionManager> manager;
};

TEST_F(HomeScreen, RowStatusFollowsSettingsCloudAndConnection) {
  struct Case {
    const char* name;
    bool settings;
    int cloud;
    std::int32_t connection;  // a report, or -1 for none
    bool revokedShare;
    std::uint64_t status;
  };
  using namespace session::wire;
  const Case cases[] = {
      {"no settings record", false, 2, E_CONN_STATUS_CONNECTED, false, 5},
      {"cloud offline", true, 1, E_CONN_STATUS_CONNECTED, true, 2},
      {"upgrading", true, 4, E_CONN_STATUS_CONNECTED, true, 4},
      {"online and connected", true, 2, E_CONN_STATUS_CONNECTED, false, 1},
      {"connected, share revoked", true, 2, E_CONN_STATUS_CONNECTED, true, 6},
      {"connecting", true, 2, E_CONN_STATUS_CONNECTING, false, 7},
      {"not dialled yet", true, 2, -1, false, 7},
      {"connection failed", true, 2, E_CONN_STATUS_TIMEOUT, false, 2},
      {"camera offline for the connection", true, 2, E_CONN_STATUS_OFFLINE, false, 2},
      {"connection dropped", true, 2, E_CONN_STATUS_DISCONNECT, false, 2},
      {"hibernating, new row", true, 8, E_CONN_STATUS_CONNECTED, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    manager->loadCameras();
    if (c.settings)
      setOnline("PLAIN", c.cloud, c.revokedShare);
    else
      world.devices.cameraInfomation("PLAIN")->setCamera(nullptr);
    if (c.connection >= 0)
      report("PLAIN", c.connection);
    else
      manager->modelFoeCameraID("PLAIN")->disConnect();
    CameraViewModel row("PLAIN", sources());
    EXPECT_EQ(row.status(), c.status);
    setAlias("PLAIN", "Porch");  // undoes the share edit
  }
}

TEST_F(HomeScreen, AConnectionThatFailsAfterConnectingTakesTheOnlineBadgeAway) {
  setOnline("PLAIN", 2);
  manager->loadCameras();
  report("PLAIN", session::wire::E_CONN_STATUS_CONNECTED);
  CameraViewModel row("PLAIN", sources());
  ASSERT_EQ(row.status(), CameraViewModel::kOnline);
  report("PLAIN", session::wire::E_CONN_STATUS_TIMEOUT);
  row.updateCameraStatus(sources());
  EXPECT_EQ(row.status(), CameraViewModel::kOffline);
  setAlias("PLAIN", "Front door");
  row.updateCameraStatus(sources());
  EXPECT_EQ(row.cameraName(), "Porch");
}

TEST_F(HomeScreen, ListShowsEachCameraWithItsOwnNameAndBadge) {
  setOnline("PLAIN", 2);
  setOnline("BATT", 1);
  auto home = makeHome();
  auto& list = home->cameraModelList();
  ASSERT_EQ(list.rowCount(), 4);  // the world's own "CAM" comes first
  EXPECT_EQ(home->deviceCountLabel()->text(),
            QString("4 %1").arg(QString::fromStdString(CameraLocalizedString("home_devices"))));
  report("PLAIN", session::wire::E_CONN_STATUS_CONNECTED);
  queue.run(0);

  home->show();
  auto* view = home->tableView();
  const auto badgeColour = [&](int row) {
    const QRect rect = view->visualRect(list.index(row));
    const QImage image = view->viewport()->grab().toImage();
    return image.pixelColor(CameraCellDelegate::badgeRect(rect).topLeft() + QPoint(6, 3));
  };
  const int plain = list.rowOf("PLAIN");
  const int batt = list.rowOf("BATT");
  EXPECT_TRUE(test::near(badgeColour(plain), colorWithRGB(0x68BF39))) << test::hex(badgeColour(plain));
  EXPECT_TRUE(test::near(badgeColour(batt), colorWithRGB(0x95A5AD))) << test::hex(badgeColour(batt));
  EXPECT_EQ(list.data(list.index(plain), Qt::DisplayRole).toString(), "Porch");

  // The same drawing place now shows another camera: nothing of the
  // previous one (name or badge) stays.
  std::vector<CameraViewModel> rows;
  rows.emplace_back("SUB", sources());
  list.setRows(std::move(rows));
  EXPECT_EQ(list.data(list.index(0), Qt::DisplayRole).toString(), "SUB");
  EXPECT_TRUE(test::near(badgeColour(0), colorWithRGB(0xFFB74D))) << test::hex(badgeColour(0));
}

TEST_F(HomeScreen, FirstRowStartsWhenConnectedOnlyWithNothingSelected) {
  setOnline("CAM", 2);
  setOnline("PLAIN", 2);
  auto home = makeHome();
  bridge->take();
  center.post("kShouldUpdateOnlineStatusKey", std::string("PLAIN"));
  report("PLAIN", session::wire::E_CONN_STATUS_CONNECTED);
  queue.run(0);
  EXPECT_EQ(home->currentSelIndex(), -1) << "row 1's report selects nothing";

  report("CAM", session::wire::E_CONN_STATUS_CONNECTED);
  queue.run(0);
  EXPECT_EQ(home->currentSelIndex(), 0);
  EXPECT_EQ(AppVariable::sharedInstance().currentCameraId(), std::optional<std::string>("CAM"));
  EXPECT_TRUE(playedOnCamera("CAM"));
  EXPECT_EQ(home->liveType(), 3);
  EXPECT_TRUE(home->cameraModelList().rows()[0].isSelected());
  EXPECT_FALSE(home->resolutionView()->isHidden());
}

TEST_F(HomeScreen, OfflineCameraShowsRetryAndRetryDialsAgain) {
  setOnline("PLAIN", 2);
  auto home = makeHome();
  report("PLAIN", session::wire::E_CONN_STATUS_TIMEOUT);
  queue.run(0);
  bridge->take();
  home->selectRow(home->cameraModelList().rowOf("PLAIN"));
  queue.run(0);
  EXPECT_FALSE(playedOnCamera("PLAIN", std::chrono::milliseconds(300)));

  home->cameraRetryAction();
  queue.run(0);
  EXPECT_EQ(manager->statusForCamera("PLAIN"), 1) << "the record is dialled again, not left idle";
  bool dialled = false;
  for (const auto& call : bridge->take()) dialled = dialled || call.rfind("connect PLAIN", 0) == 0;
  EXPECT_TRUE(dialled);

  report("PLAIN", session::wire::E_CONN_STATUS_CONNECTED);
  queue.run(0);
  EXPECT_TRUE(playedOnCamera("PLAIN"));
}

TEST_F(HomeScreen, ActionsOnAStoppedPlayerOnlyShowTheMessage) {
  setOnline("PLAIN", 2);
  auto home = makeHome();
  QMainWindow window;
  window.setCentralWidget(home.release());
  auto* screen = static_cast<KRHomeVC*>(window.centralWidget());
  const QString notPlaying = QString::fromStdString(CameraLocalizedString("play_msg_not_play"));
  const std::function<void()> actions[] = {
      [&] { screen->BottomControlViewMuteAction(); },
      [&] { screen->BottomControlViewSnapAction(); },
      [&] { screen->BottomControlViewRecordAction(); },
      [&] { screen->didChangeResolution("2"); },
  };
  for (const auto& action : actions) {
    if (auto* hud = MLHudAlert::staticHudAlert()) hud->messageField()->clear();
    bridge->take();
    action();
    ASSERT_NE(MLHudAlert::staticHudAlert(), nullptr);
    EXPECT_EQ(MLHudAlert::staticHudAlert()->messageField()->text(), notPlaying);
    EXPECT_TRUE(bridge->take().empty());
    for (int i = 0; i < BottomControlView::kButtonCount; ++i)
      EXPECT_FALSE(screen->controlView()->button(i)->isSelected()) << i;
  }
}

TEST_F(HomeScreen, FullScreenButtonTwiceReturnsToTheWindowWithItsColumns) {
  BaseWindow window(nullptr, &center);
  auto home = makeHome();
  auto* screen = home.get();
  window.setCentralWidget(home.release());
  window.show();
  screen->BottomControlViewFullScreenAction();
  queue.run(0);
  EXPECT_TRUE(window.isFullScreen());
  EXPECT_TRUE(screen->isPlayerFull());
  EXPECT_EQ(screen->leftBackgroundView()->width(), 0);
  EXPECT_EQ(screen->centerBackgroundView()->width(), 0);

  // Esc (the window's own key) toggles back because the button entered.
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)));
  QApplication::sendEvent(&window, &esc);
  queue.run(0);
  EXPECT_FALSE(window.isFullScreen());
  EXPECT_FALSE(screen->isPlayerFull() || screen->isWindowFull() || screen->isNeedQuitFullWindow());
  EXPECT_EQ(screen->leftBackgroundView()->width(), KRHomeVC::kSideWidth);
  EXPECT_EQ(screen->centerBackgroundView()->width(), KRHomeVC::kListWidth);

  // Esc while windowed does nothing.
  QApplication::sendEvent(&window, &esc);
  queue.run(0);
  EXPECT_FALSE(window.isFullScreen());
}

TEST_F(HomeScreen, PictureWidthSnapsTheWindowOnlyWhenSmallAndWindowed) {
  BaseWindow window(nullptr, &center);
  auto home = makeHome();
  auto* screen = home.get();
  window.setCentralWidget(home.release());
  window.resize(1600, 1000);
  window.show();
  center.post("kShouldchangeWindowSize", std::string("1080"));
  queue.run(0);
  EXPECT_EQ(screen->size(), QSize(1600, 1000));
  center.post("kShouldchangeWindowSize", std::string("1079"));
  queue.run(0);
  EXPECT_EQ(screen->size(), KRHomeVC::kSmallContent);

  window.resize(1600, 1000);
  screen->BottomControlViewFullScreenAction();
  queue.run(0);
  const QSize full = screen->size();
  center.post("kShouldchangeWindowSize", std::string("640"));
  queue.run(0);
  EXPECT_EQ(screen->size(), full) << "a picture never snaps a full-screen window";
}

TEST_F(HomeScreen, SixteenByNineRuleFitsThePlayerInItsArea) {
  auto home = makeHome();
  struct Case {
    QSize screen;
    QRect player;
  };
  // Area = screen minus 312 wide, minus 80 high.
  const Case cases[] = {
      {{312 + 1600, 80 + 600}, {(1600 - 1066) / 2, 0, 1066, 600}},
      {{312 + 800, 80 + 600}, {0, (600 - 450) / 2, 800, 450}},
      {{312 + 1600, 80 + 900}, {0, 0, 1600, 900}},
  };
  home->show();
  for (const auto& c : cases) {
    home->resize(c.screen);
    EXPECT_EQ(home->player()->geometry(), c.player) << c.screen.width() << "x" << c.screen.height();
  }
}

}  // namespace
}  // namespace norvale::ui
