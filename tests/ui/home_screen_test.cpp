// The main screen over the real device layer and connection manager: the
// device list fills the camera list, rows derive their badge from the
// settings record, the cloud and the connection, connection reports start
// the live view, and the player's actions, retry and full screen behave.
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "../session/connection/connection_fakes.h"
#include "cloud/startup_manager.h"
#include "core/core.h"
#include "foundation/app_variable.h"
#include "foundation/localization.h"
#include "pixels.h"
#include "platform/user_defaults.h"
#include "player_world.h"
#include "support/eventually.h"
#include "ui/base_table_view.h"
#include "ui/color.h"
#include "ui/home/base_window.h"
#include "ui/home/kr_home_vc.h"
#include "ui/home/side_tab_view.h"
#include "ui/kr_button.h"
#include "ui/ml_hud_alert.h"
#include "ui/player/bottom_control_view.h"
#include "ui/player/kr_indicator_view.h"
#include "ui/player/kr_resolution_view.h"
#include "ui/player/ptz_control_view.h"
#include "ui/popover.h"
#include "ui/quad/camera_selection_vc.h"
#include "ui/quad/multi_screen_vc.h"
#include "ui/quad/quad_group_list.h"
#include "ui/quad/quad_group_store.h"
#include "ui/quad/small_screen_player.h"
#include "ui/tabbar_btn.h"

namespace norvale::ui {
namespace {

using session::test::FakeBridge;
using session::test::FakeFacts;

// The desktop's browser: the addresses it was asked to open.
class Browser : public QObject {
  Q_OBJECT
 public:
  // Registers this object as the handler for https addresses, so QDesktopServices calls its open
  // slot instead of starting a browser. The destructor removes the handler so later tests do not
  // see it.
  Browser() { QDesktopServices::setUrlHandler("https", this, "open"); }
  ~Browser() override { QDesktopServices::unsetUrlHandler("https"); }
  // Addresses in the order they were opened.
  std::vector<QString> opened;
 public slots:
  void open(const QUrl& url) { opened.push_back(url.toString()); }
};

// The button of an alert whose title is the localised text of `key`.
QPushButton* alertButton(QMessageBox* alert, const char* key) {
  // A null alert, or no button with the localised text, gives nullptr; tests assert on this before
  // clicking.
  if (!alert) return nullptr;
  for (auto* button : alert->buttons())
    if (button->text() == QString::fromStdString(CameraLocalizedString(key)))
      return qobject_cast<QPushButton*>(button);
  return nullptr;
}

// Three cameras as the account lists them: a plain one, a battery one and
// a gateway's sub-device, each with its settings record.
class HomeScreen : public ::testing::Test {
 protected:
  // PLAIN has pan-tilt and two qualities, BATT is type 4 and SUB type 3. Together with the world's
  // own "CAM", the list shows four rows.
  HomeScreen() {
    world.addCamera("PLAIN", 1, R"({"ptz": "1", "qualities": "1:SD,2:HD"})");
    world.addCamera("BATT", 4, R"({"qualities": "1:SD"})");
    world.addCamera("SUB", 3, R"({"qualities": "1:SD"})");
    setAlias("PLAIN", "Porch");
    // The fake facts get the device list before the manager that is built on them.
    facts->list = world.devices.devicesArray();
    // The last argument runs each task inline at once.
    manager = std::make_unique<session::KRConnectionManager>(facts, bridge, platform::MainQueue::shared(),
                                                             center, [](std::function<void()> t) { t(); });
    // The account's list as it stands when asked; the data-centre and
    // gateway stages find no route, so the records filed here stay.
    world.cloud.on("v3/device-list", [this](const auto&) {
      return devices::testing::ScriptedCloud::ok(cloud::Json{{"conDevices", world.listed}});
    });
    // Tests start with a default route unless they remove it.
    setNetwork(true);
    // The group store keeps its data in a defaults file in the temp folder, with a fixed user and
    // a fixed clock of 1'700'000'000 seconds.
    QuadGroupStore::Services stored;
    stored.defaults = &quadDefaults;
    stored.userName = [] { return std::optional<std::string>("viewer"); };
    stored.center = &center;
    stored.now_s = [] { return 1'700'000'000.0; };
    quadStore = std::make_unique<QuadGroupStore>(stored);
  }
  // This machine's route table as the screen reads it: a default route
  // over Ethernet, or none.
  void setNetwork(bool up) {
    // The file follows the Linux /proc/net/route layout. std::ofstream truncates, so with up false
    // only the header remains and there is no route.
    std::filesystem::create_directories(routes.path() / "net");
    std::ofstream table(routes.path() / "net/route");
    table << "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n";
    // Destination 00000000 makes this the default route, and flags 0003 mark it up and via a
    // gateway.
    if (up) table << "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
    // Creates or empties the IPv6 table, so it always exists and holds no routes.
    std::ofstream(routes.path() / "net/ipv6_route").flush();
  }
  // Runs the main queue past the screen's next reading of the network.
  void networkReading() { queue.run(2100); }
  // The account popover's sign-out row, as the user reaches it.
  void chooseSignOut(KRHomeVC& home) {
    // Opens the account popover from the avatar button.
    QTest::mouseClick(home.sideTab()->avatarBtn(), Qt::LeftButton);
    auto* content = static_cast<AboutMeVC*>(home.sideTab()->popOver()->contentViewController());
    // Clicks 10 px from the right edge and three quarters of the way down the popover's content,
    // where the sign-out row sits.
    QTest::mouseClick(content->childAt(content->width() - 10, content->height() * 3 / 4), Qt::LeftButton);
  }
  // Whether the bridge was asked to dial `id` since the last look.
  bool dialled(const std::string& id) {
    bool found = false;
    // take() drains the recorded calls, so each look sees only new ones. The trailing space after
    // the id stops "connect CAM" from matching a longer id, and rfind from 0 is a prefix test.
    for (const auto& call : bridge->take()) found = found || call.rfind("connect " + id + " ", 0) == 0;
    return found;
  }
  // Answers the cloud and runs what its replies queue until both are quiet.
  void serveCloud() {
    // Each pump may queue further requests, so the loop repeats until the cloud has nothing
    // queued. It runs at least once even when nothing is queued at the start.
    do {
      world.cloud.pump();
      queue.run(0);
    } while (world.cloud.queued() != 0);
  }

  void setAlias(const std::string& id, const std::string& alias) {
    // Renames the listed entry, then reloads the whole list as a fresh device-list reply. This
    // also replaces any connection entry that setOnline edited.
    for (auto& entry : world.listed)
      if (entry["deviceId"] == id) entry["aliasName"] = alias;
    auto list = std::make_shared<devices::DevicesModel>();
    cloud::fill(*list, cloud::Json{{"conDevices", world.listed}});
    (void)world.devices.loadDeviceListReply(list, std::nullopt);
  }
  void setOnline(const std::string& id, int code, bool revokedShare = false) {
    auto info = world.devices.cameraInfomation(id);
    // Installs a settings record that carries only the cloud's online code.
    info->setCamera(camera::cameraModelFromJson(cloud::Json{{"base", {{"onlineStatus", code}}}}));
    if (revokedShare) {
      // The entry is edited on a copy, so world.listed keeps its original share fields.
      auto entry = std::make_shared<devices::ConDeviceModel>(*info->conDevice());
      entry->conType = "1";
      entry->conStatus = "0";
      info->setConDevice(entry);
    }
  }
  void report(const std::string& id, std::int32_t state) {
    // Builds a connection-status message and hands it to the bridge's delegate, as if the camera
    // had sent it.
    auto payload = session::wire::makeConnStatus(state, 1);
    bridge->delegate->YFReceiveMsgDataWithSN(id.c_str(), session::wire::E_MSG_CONN_STATUS, payload.data(),
                                             static_cast<std::uint32_t>(payload.size()), nullptr, 0);
  }
  // Row status is derived from these three: the device records, the queries and the connection
  // manager.
  CameraRowSources sources() { return {world.devices, world.queries, *manager}; }

  std::unique_ptr<KRHomeVC> makeHome() {
    HomeServices services = world.homeServices(*manager, center, facts);
    // Covers and snapshots go to the temp folder and recordings to rec.mp4 inside it.
    services.coverFolder = [this] { return std::optional(folder.path().string()); };
    services.snapshotFolder = services.coverFolder;
    services.newRecordingPath = [this] { return std::optional((folder.path() / "rec.mp4").string()); };
    // The screen reads reachability from the fixture's route files, so setNetwork changes what it
    // sees.
    services.reachability = [this] {
      return std::make_unique<RouteTableReachability>(routes.path(), routes.path());
    };
    services.startup = &startup;
    // Counts session ends instead of ending a real session.
    services.endSession = [this] { ++sessionsEnded; };
    services.quadStore = quadStore.get();
    // The build number doubles as the defaults key that the first-start test reads.
    services.buildNumber = "7";
    auto home = std::make_unique<KRHomeVC>(std::move(services));
    home->resize(KRHomeVC::kSmallContent);
    // Serving the cloud before returning means the device list is already loaded when the test
    // starts.
    serveCloud();
    return home;
  }
  // The screen as the main window's content, shown.
  KRHomeVC* showHomeIn(BaseWindow& window) {
    auto home = makeHome();
    KRHomeVC* screen = home.get();
    // The window takes ownership; the raw pointer stays valid while the window lives.
    window.setCentralWidget(home.release());
    window.show();
    return screen;
  }
  // The player sends its commands from its own queue.
  bool playedOnCamera(const std::string& id, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    bool played = false;
    return test::eventually(
        [&] {
          // played accumulates across polls because each take() drains what it saw.
          for (const auto& call : bridge->take()) played = played || call.rfind("play " + id, 0) == 0;
          return played;
        },
        limit);
  }

  // Queued tasks and timers run only inside run(ms), so tests control when delayed steps happen.
  test::ManualMainQueue queue;
  test::PlayerWorld world;
  test::TempDir folder;
  test::TempDir routes;
  platform::NotificationCenter center;
  // Members are built in declaration order, so center exists before startup uses it.
  cloud::StartupManager startup{"1.0.200101", center};
  int sessionsEnded = 0;
  std::shared_ptr<FakeFacts> facts = std::make_shared<FakeFacts>();
  std::shared_ptr<FakeBridge> bridge = std::make_shared<FakeBridge>();
  std::unique_ptr<session::KRConnectionManager> manager;
  // folder is declared above, so its path already exists when the defaults file is placed in it.
  platform::UserDefaults quadDefaults{folder.path() / "defaults.json"};
  std::unique_ptr<QuadGroupStore> quadStore;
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
  // Badge codes: a missing record gives 5, cloud code 1 gives 2 and code 4 gives 4 whatever the
  // connection reports, and code 8 gives 0. With code 2 the connection decides: connected gives 1
  // (or 6 if the share is revoked), connecting or never dialled gives 7, and timeout, offline or
  // disconnect gives 2.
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
    // Reloads the manager's records so each case starts from a fresh connection state.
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
  // A refresh picks up the new status but keeps the name the row was built with, so the alias
  // change below does not reach it.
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
  // The count label reads the number of rows, a space and the localised word.
  EXPECT_EQ(home->deviceCountLabel()->text(),
            QString("4 %1").arg(QString::fromStdString(CameraLocalizedString("home_devices"))));
  report("PLAIN", session::wire::E_CONN_STATUS_CONNECTED);
  queue.run(0);

  home->show();
  auto* view = home->tableView();
  // Grabs the viewport and samples 6 px right and 3 px down from the badge's top-left corner,
  // which lands inside the badge.
  const auto badgeColour = [&](int row) {
    const QRect rect = view->visualRect(list.index(row));
    const QImage image = view->viewport()->grab().toImage();
    return image.pixelColor(CameraCellDelegate::badgeRect(rect).topLeft() + QPoint(6, 3));
  };
  const int plain = list.rowOf("PLAIN");
  const int batt = list.rowOf("BATT");
  // PLAIN is online and connected (green); BATT has cloud code 1 (grey).
  EXPECT_TRUE(test::near(badgeColour(plain), colorWithRGB(0x68BF39))) << test::hex(badgeColour(plain));
  EXPECT_TRUE(test::near(badgeColour(batt), colorWithRGB(0x95A5AD))) << test::hex(badgeColour(batt));
  EXPECT_EQ(list.data(list.index(plain), Qt::DisplayRole).toString(), "Porch");

  // The same drawing place now shows another camera: nothing of the
  // previous one (name or badge) stays.
  std::vector<CameraViewModel> rows;
  rows.emplace_back("SUB", sources());
  // The model keeps its drawing places but takes entirely new rows.
  list.setRows(std::move(rows));
  EXPECT_EQ(list.data(list.index(0), Qt::DisplayRole).toString(), "SUB");
  // SUB's badge must be drawn in its own colour, not PLAIN's green.
  EXPECT_TRUE(test::near(badgeColour(0), colorWithRGB(0xFFB74D))) << test::hex(badgeColour(0));
}

TEST_F(HomeScreen, FirstRowStartsWhenConnectedOnlyWithNothingSelected) {
  setOnline("CAM", 2);
  setOnline("PLAIN", 2);
  auto home = makeHome();
  // Drains the dial calls made while loading.
  bridge->take();
  // PLAIN is row 1: neither this notice nor its connection report chooses a row.
  center.post("kShouldUpdateOnlineStatusKey", std::string("PLAIN"));
  report("PLAIN", session::wire::E_CONN_STATUS_CONNECTED);
  queue.run(0);
  EXPECT_EQ(home->currentSelIndex(), -1) << "row 1's report selects nothing";

  // CAM is row 0; its report selects it and plays it, because nothing is selected yet.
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
  // A 300 ms window is enough to show that an offline camera is not played.
  EXPECT_FALSE(playedOnCamera("PLAIN", std::chrono::milliseconds(300)));

  home->cameraRetryAction();
  queue.run(0);
  // The retry leaves the record at status 1 rather than leaving it idle.
  EXPECT_EQ(manager->statusForCamera("PLAIN"), 1) << "the record is dialled again, not left idle";
  bool dialled = false;
  for (const auto& call : bridge->take()) dialled = dialled || call.rfind("connect PLAIN", 0) == 0;
  EXPECT_TRUE(dialled);

  report("PLAIN", session::wire::E_CONN_STATUS_CONNECTED);
  queue.run(0);
  EXPECT_TRUE(playedOnCamera("PLAIN"));
}

// On a stopped player, each action must show only the "not playing" message: no call reaches the
// bridge and no control button stays selected.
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
    // Clears the HUD text first, so the previous action's message cannot satisfy the check.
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
  KRHomeVC* screen = showHomeIn(window);
  std::vector<std::string> renderPauses;
  // Records the object of every render-pause notice. Entering and leaving full screen each post
  // "yes" and then "no".
  auto watch = center.addObserver(
      "kQuadScreenPlayerShouldStopRender", std::nullopt,
      [&](const platform::Notification& note) { renderPauses.push_back(note.object.value_or("")); });
  // Entering full screen collapses both the side column and the list column to width 0.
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
  EXPECT_EQ(renderPauses, (std::vector<std::string>{"yes", "no", "yes", "no"}))
      << "the tiles hear of each change's start and end";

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
  // The threshold sits between these two posts: a width of 1080 leaves the window as it is, while
  // 1079 snaps the screen to the small content size.
  center.post("kShouldchangeWindowSize", std::string("1080"));
  queue.run(0);
  EXPECT_EQ(screen->size(), QSize(1600, 1000));
  center.post("kShouldchangeWindowSize", std::string("1079"));
  queue.run(0);
  EXPECT_EQ(screen->size(), KRHomeVC::kSmallContent);

  // After entering full screen, even a small picture width leaves the size unchanged.
  window.resize(1600, 1000);
  screen->BottomControlViewFullScreenAction();
  queue.run(0);
  const QSize full = screen->size();
  center.post("kShouldchangeWindowSize", std::string("640"));
  queue.run(0);
  EXPECT_EQ(screen->size(), full) << "a picture never snaps a full-screen window";
}

// The player keeps 16:9 inside its area. In a 1600 x 600 area the height limits it, so the width
// is 600*16/9 = 1066, centred at 267. In 800 x 600 the width limits it, so the height is 450,
// centred at 75. In 1600 x 900 it fills the area.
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

TEST_F(HomeScreen, SignOutAsksFirstThenStopsEverythingAndTheNextShowReloads) {
  setOnline("CAM", 2);
  BaseWindow window(nullptr, &center);
  KRHomeVC* screen = showHomeIn(window);
  // Spies count the screen's closing and sign-in requests.
  QSignalSpy autoClose(screen, &KRHomeVC::autoClose);
  QSignalSpy signIn(screen, &KRHomeVC::signInWindowRequested);
  report("CAM", session::wire::E_CONN_STATUS_CONNECTED);
  queue.run(0);
  ASSERT_TRUE(playedOnCamera("CAM"));

  chooseSignOut(*screen);
  QMessageBox* ask = screen->alert();
  ASSERT_NE(ask, nullptr);
  EXPECT_EQ(ask->text(), QString::fromStdString(CameraLocalizedString("signout_confirm_msg")));
  EXPECT_EQ(ask->informativeText(), QString::fromStdString(CameraLocalizedString("signout_confirm_desc")));
  EXPECT_EQ(ask->icon(), QMessageBox::Warning);
  EXPECT_EQ(ask->windowModality(), Qt::WindowModal);
  // A second sign-out choice while the question is open adds no second alert.
  chooseSignOut(*screen);
  EXPECT_EQ(window.findChildren<QMessageBox*>().size(), 1) << "one question at a time";
  ASSERT_NE(alertButton(ask, "common_cancel"), nullptr);
  alertButton(ask, "common_cancel")->click();
  // Runs 200 ms so that any delayed step of a sign-out would have happened by now.
  queue.run(200);
  EXPECT_FALSE(screen->islogOut());
  EXPECT_EQ(screen->cameraModelList().rowCount(), 4);
  EXPECT_TRUE(screen->player()->isStreamStarted());
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(sessionsEnded, 0);
  EXPECT_EQ(autoClose.count(), 0);

  chooseSignOut(*screen);
  ASSERT_NE(alertButton(screen->alert(), "common_confirm"), nullptr);
  // Confirming stops the stream and empties the rows, labels, manager, observers and device
  // records at once.
  alertButton(screen->alert(), "common_confirm")->click();
  EXPECT_TRUE(screen->islogOut());
  EXPECT_FALSE(screen->player()->isStreamStarted());
  EXPECT_EQ(screen->cameraModelList().rowCount(), 0);
  EXPECT_TRUE(screen->deviceCountLabel()->text().isEmpty());
  EXPECT_TRUE(screen->deviceNameLabel()->text().isEmpty());
  EXPECT_TRUE(manager->cameraList().empty());
  EXPECT_EQ(manager->observerCount(), 0u);
  EXPECT_TRUE(world.devices.devicesArray().empty());
  ASSERT_EQ(autoClose.count(), 1);
  EXPECT_TRUE(autoClose[0][0].toBool());
  EXPECT_EQ(sessionsEnded, 0) << "the session ends a tenth of a second later";
  EXPECT_TRUE(window.isVisible());
  // The delayed session end runs here, and the window is hidden.
  queue.run(100);
  EXPECT_EQ(sessionsEnded, 1);
  EXPECT_EQ(signIn.count(), 1);
  EXPECT_FALSE(window.isVisible()) << "hidden, not closed";

  // The next sign-in shows the same window: it fetches the list again and
  // the first camera plays once connected, its packets reaching the player.
  setOnline("CAM", 2);
  bridge->take();
  window.show();
  serveCloud();
  EXPECT_FALSE(screen->islogOut());
  EXPECT_EQ(screen->cameraModelList().rowCount(), 4);
  EXPECT_EQ(screen->currentSelIndex(), -1);
  report("CAM", session::wire::E_CONN_STATUS_CONNECTED);
  queue.run(0);
  EXPECT_EQ(screen->currentSelIndex(), 0);
  EXPECT_TRUE(playedOnCamera("CAM"));
  EXPECT_EQ(manager->observerCount(), 2u);
}

TEST_F(HomeScreen, SignedInElsewhereShowsTheServersTextOnceThenSignsOut) {
  BaseWindow window(nullptr, &center);
  KRHomeVC* screen = showHomeIn(window);
  chooseSignOut(*screen);
  ASSERT_NE(screen->alert(), nullptr);

  // The sign-out question gives way; a repeated notice adds no second alert.
  const std::string text = "Signed in on another computer (1011)";
  // The notice is posted twice; only one alert must result, and it replaces the open sign-out
  // question.
  center.post(core::kAccountLoginOtherDeviceNotificationName, text);
  center.post(core::kAccountLoginOtherDeviceNotificationName, text);
  queue.run(0);
  const auto alerts = window.findChildren<QMessageBox*>();
  ASSERT_EQ(alerts.size(), 1);
  EXPECT_EQ(alerts[0]->text(), QString::fromStdString(text));
  EXPECT_TRUE(alerts[0]->informativeText().isEmpty());
  // The alert offers only its confirm button.
  EXPECT_EQ(alerts[0]->buttons().size(), 1);
  EXPECT_FALSE(screen->islogOut());

  ASSERT_NE(alertButton(alerts[0], "common_confirm"), nullptr);
  alertButton(alerts[0], "common_confirm")->click();
  EXPECT_TRUE(screen->islogOut());
  queue.run(100);
  EXPECT_EQ(sessionsEnded, 1);
  EXPECT_FALSE(window.isVisible());
}

TEST_F(HomeScreen, NetworkLossAndReturnDisconnectAndRedialEveryTime) {
  setOnline("CAM", 2);
  // The screen starts with no route, so its first reading sees the network as away.
  setNetwork(false);
  auto home = makeHome();
  world.cloud.on("v1/app-startup",
                 [](const auto&) { return devices::testing::ScriptedCloud::ok(cloud::Json::object()); });
  // The first reading is only noted: nothing is disconnected and no start-up request is sent.
  EXPECT_TRUE(home->networkMonitorBegin());
  for (const auto& call : bridge->take()) EXPECT_NE(call.rfind("disconnect", 0), 0u) << call;
  EXPECT_TRUE(world.cloud.sentTo("v1/app-startup").empty()) << "the first reading is only noted";

  report("CAM", session::wire::E_CONN_STATUS_CONNECTED);
  queue.run(0);
  ASSERT_TRUE(playedOnCamera("CAM"));
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    setNetwork(true);
    networkReading();
    serveCloud();
    // Each return of the network sends one start-up request. Round 1 reaches 1 here and 2 below;
    // round 2 reaches 3 and then 4.
    ASSERT_EQ(world.cloud.sentTo("v1/app-startup").size(), static_cast<std::size_t>(2 * round - 1));
    bridge->take();

    setNetwork(false);
    networkReading();
    EXPECT_FALSE(home->player()->isStreamStarted());
    const auto calls = bridge->take();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "disconnect CAM"), calls.end());
    report("CAM", session::wire::E_CONN_STATUS_DISCONNECT);
    // 2 seconds of queue time give the manager every chance to redial, which must not happen.
    queue.run(2000);
    EXPECT_FALSE(dialled("CAM")) << "no reconnecting while the network is away";

    setNetwork(true);
    networkReading();
    // Redialling waits for the start-up reply, which arrives only when the cloud is served.
    EXPECT_FALSE(dialled("CAM")) << "the start-up configuration comes first";
    serveCloud();
    EXPECT_EQ(world.cloud.sentTo("v1/app-startup").size(), static_cast<std::size_t>(2 * round));
    EXPECT_TRUE(dialled("CAM"));
    report("CAM", session::wire::E_CONN_STATUS_CONNECTED);
    queue.run(0);
    EXPECT_TRUE(playedOnCamera("CAM")) << "the selected camera starts again";
    // Each round ends with the network away, so the next round's first setNetwork(true) counts as
    // a return.
    setNetwork(false);
    networkReading();
  }
}

TEST_F(HomeScreen, UpdateIsOfferedOnceNeverStacksAndAMandatoryOneOpensItsAddress) {
  Browser browser;
  BaseWindow window(nullptr, &center);
  KRHomeVC* screen = showHomeIn(window);
  // Builds a start-up reply that lists one macOS release with the given priority and address.
  auto release = [](const char* priority, const char* url) {
    return cloud::Json{
        {"appVersion",
         {{"apps", {{{"os", "macos"}, {"releaseDate", "20300101"}, {"url", url}, {"priority", priority}}}}}}};
  };
  cloud::Json offered = release("1", "https://example.test/norvale-2030.deb");
  world.cloud.on("v1/app-startup", [&](const auto&) { return devices::testing::ScriptedCloud::ok(offered); });
  // Each call takes the network away and brings it back, which sends one start-up request and
  // serves its reply.
  const auto returnOfTheNetwork = [&] {
    setNetwork(false);
    networkReading();
    setNetwork(true);
    networkReading();
    serveCloud();
  };

  // The same release is offered twice, yet only one alert may stand.
  returnOfTheNetwork();
  returnOfTheNetwork();
  auto alerts = window.findChildren<QMessageBox*>();
  ASSERT_EQ(alerts.size(), 1) << "never one alert over another";
  EXPECT_EQ(alerts[0]->text(), QString::fromStdString(CameraLocalizedString("dialog_new_version_1")));
  EXPECT_EQ(alerts[0]->informativeText(), QString::fromStdString(CameraLocalizedString("home_force_tips")));
  ASSERT_NE(alertButton(alerts[0], "common_cancel"), nullptr);
  // Cancel declines this release for the rest of the run.
  alertButton(alerts[0], "common_cancel")->click();
  queue.run(0);
  EXPECT_EQ(screen->alert(), nullptr);

  returnOfTheNetwork();
  EXPECT_EQ(screen->alert(), nullptr) << "a declined release is not offered again";
  EXPECT_TRUE(browser.opened.empty());

  // A different address with priority "9" counts as a mandatory release.
  offered = release("9", "https://example.test/norvale-2030-fix.deb");
  returnOfTheNetwork();
  ASSERT_NE(screen->alert(), nullptr);
  EXPECT_EQ(screen->alert()->buttons().size(), 1) << "a mandatory release cannot be declined";
  alertButton(screen->alert(), "common_confirm")->click();
  // Confirming opens the release's address through the https handler.
  EXPECT_EQ(browser.opened, std::vector<QString>{"https://example.test/norvale-2030-fix.deb"});
}

TEST_F(HomeScreen, SnapshotThumbnailFliesFromWhereverThePlayerIs) {
  // Not shown: the offscreen platform cannot flush the video view's window.
  auto home = makeHome();
  auto* screen = home.get();
  screen->resize(1400, 800);
  QImage shot(320, 180, QImage::Format_RGB32);
  shot.fill(Qt::red);
  const QString path = QString::fromStdString((folder.path() / "shot.jpg").string());
  ASSERT_TRUE(shot.save(path));
  for (const bool playerFull : {false, true}) {
    SCOPED_TRACE(playerFull ? "player fills the window" : "windowed");
    screen->playerIsEnterFull(playerFull);
    queue.run(0);
    center.post("kShowSnapAnimationNotificationName", path.toStdString());
    queue.run(0);
    auto* thumbnail = screen->findChild<QLabel*>("snapThumbnail");
    ASSERT_NE(thumbnail, nullptr);
    // The player's rectangle in the screen's coordinates; the thumbnail starts exactly over it.
    const QRect player = screen->player()->geometry().translated(screen->playHolderView()->pos());
    EXPECT_EQ(thumbnail->geometry(), player);
    // The thumbnail goes away through deferred deletion, so each poll flushes deferred deletes
    // first.
    EXPECT_TRUE(test::eventually([&] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QApplication::processEvents();
      return screen->findChild<QLabel*>("snapThumbnail") == nullptr;
    }));
  }
}

TEST_F(HomeScreen, ClosingTheMainWindowEndsTheApplicationExceptInFullScreen) {
  // The last window's closing alone must not be what ends it here.
  QApplication::setQuitOnLastWindowClosed(false);
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full ? "full screen" : "windowed");
    BaseWindow window(nullptr, &center);
    KRHomeVC* screen = showHomeIn(window);
    if (full) {
      screen->BottomControlViewFullScreenAction();
      queue.run(0);
      ASSERT_TRUE(screen->isFullScreenMode());
    }
    // The close runs inside exec. A fallback exits with 7 after 500 ms, so a windowed close must
    // end the loop with 0 first, while a full-screen close must leave it running until the
    // fallback.
    QTimer::singleShot(0, &window, [&window] { window.close(); });
    QTimer::singleShot(500, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QCoreApplication::exec(), full ? 7 : 0);
  }
}

// The group list as the main screen shows it: its row's group id, or "+"
// for the create row.
std::vector<std::string> groupRows(const KRHomeVC& home) {
  std::vector<std::string> rows;
  const QAbstractItemModel* model = home.tableView()->model();
  for (int row = 0; row < model->rowCount(); ++row) {
    const QModelIndex index = model->index(row, 0);
    // The create row shows as "+"; every other row shows as its group id.
    rows.push_back(index.data(QuadGroupListModel::kIsCreateRow).toBool()
                       ? "+"
                       : index.data(QuadGroupListModel::kGroupID).toString().toStdString());
  }
  return rows;
}

std::vector<std::string> tileCameras(const MultiScreenVC& quad) {
  std::vector<std::string> cameras;
  // An empty string marks a tile with no camera.
  for (int tile = 0; tile < kQuadTileCount; ++tile) cameras.push_back(quad.tile(tile)->cameraID());
  return cameras;
}

// The user's choice of a list row.
void choose(KRHomeVC& home, int row) {
  // Sets the current index with ClearAndSelect, as a user's click would, so the screen's selection
  // handlers run.
  home.tableView()->selectionModel()->setCurrentIndex(home.tableView()->model()->index(row, 0),
                                                      QItemSelectionModel::ClearAndSelect);
}

TEST_F(HomeScreen, TabsSwitchBetweenTheCameraPlayerAndTheGroupTiles) {
  setOnline("CAM", 2);
  setOnline("PLAIN", 2);
  // Each pair is a camera id and a 1-based tile number: {"PLAIN", 1} and {"BATT", 4} fill tiles 0
  // and 3.
  const std::string porch = quadStore->saveGroup("", "Porch pair", {{"PLAIN", 1}, {"BATT", 4}});
  const std::string battery = quadStore->saveGroup("", "Battery", {{"BATT", 2}});
  auto home = makeHome();
  report("CAM", session::wire::E_CONN_STATUS_CONNECTED);
  report("PLAIN", session::wire::E_CONN_STATUS_CONNECTED);
  queue.run(0);
  ASSERT_TRUE(playedOnCamera("CAM"));
  ASSERT_EQ(home->currentSelIndex(), 0);

  QTest::mouseClick(home->sideTab()->quadScrBtn(), Qt::LeftButton);
  EXPECT_EQ(home->viewType(), 2u);
  EXPECT_FALSE(home->player()->isStreamStarted()) << "the single player stops under the tiles";
  ASSERT_NE(home->multiScreen(), nullptr);
  EXPECT_FALSE(home->multiScreen()->isHidden());
  // The tiles fill the area to the right of the side and list columns, at full height.
  EXPECT_EQ(home->multiScreen()->geometry(),
            QRect(KRHomeVC::kSideWidth + KRHomeVC::kListWidth, 0,
                  home->width() - KRHomeVC::kSideWidth - KRHomeVC::kListWidth, home->height()));
  EXPECT_EQ(groupRows(*home), (std::vector<std::string>{porch, battery, "+"}));
  EXPECT_EQ(home->deviceCountLabel()->text().toStdString(),
            "2 " + CameraLocalizedString("quadScreen_groups"));
  EXPECT_EQ(home->currentQuadSelIndex(), 0) << "the first group shows at once";
  EXPECT_EQ(home->multiScreen()->groupID(), porch);
  // The tiles fill in after 100 ms of queue time.
  queue.run(100);
  EXPECT_EQ(tileCameras(*home->multiScreen()), (std::vector<std::string>{"PLAIN", "", "", "BATT"}));
  EXPECT_TRUE(playedOnCamera("PLAIN")) << "a tile plays its connected camera";

  // A connection report under the tiles neither chooses a camera row nor
  // starts the hidden player.
  report("CAM", session::wire::E_CONN_STATUS_CONNECTED);
  queue.run(0);
  EXPECT_EQ(home->viewType(), 2u);
  EXPECT_FALSE(home->player()->isStreamStarted());

  choose(*home, 1);
  EXPECT_EQ(home->currentQuadSelIndex(), 1);
  EXPECT_EQ(home->multiScreen()->groupID(), battery);
  queue.run(100);
  EXPECT_EQ(tileCameras(*home->multiScreen()), (std::vector<std::string>{"", "BATT", "", ""}));
  EXPECT_EQ(home->multiScreen()->groupName()->text(), "Battery");

  // Drains the tiles' calls so the later play check sees only the single player's.
  bridge->take();
  QTest::mouseClick(home->sideTab()->cameraBtn(), Qt::LeftButton);
  EXPECT_EQ(home->viewType(), 1u);
  EXPECT_TRUE(home->multiScreen()->isHidden());
  // Leaving the groups empties every tile.
  EXPECT_EQ(tileCameras(*home->multiScreen()), (std::vector<std::string>{"", "", "", ""}));
  for (int tile = 0; tile < kQuadTileCount; ++tile)
    EXPECT_FALSE(home->multiScreen()->tile(tile)->player()->isStreamStarted()) << tile;
  EXPECT_EQ(home->tableView()->model()->rowCount(), 4);
  EXPECT_EQ(home->currentSelIndex(), 0);
  queue.run(0);
  EXPECT_TRUE(playedOnCamera("CAM")) << "the camera chosen before starts again";

  // Back on the groups, the group shown last shows again on its row.
  QTest::mouseClick(home->sideTab()->quadScrBtn(), Qt::LeftButton);
  EXPECT_EQ(home->currentQuadSelIndex(), 1);
  EXPECT_EQ(home->multiScreen()->groupID(), battery);
  EXPECT_TRUE(home->quadLocalList()[1].isSelected);
  EXPECT_FALSE(home->player()->isStreamStarted());
}

TEST_F(HomeScreen, GroupListFollowsTheEditorTheTilesAndDeletion) {
  // Ids compare as text: "999" comes after both ten-digit ids.
  quadStore->saveGroup("999", "Late", {{"PLAIN", 1}});
  const std::string first = quadStore->saveGroup("", "First", {{"BATT", 1}, {"PLAIN", 2}});
  const std::string second = quadStore->saveGroup("", "Second", {{"BATT", 3}});
  BaseWindow window(nullptr, &center);
  KRHomeVC* home = showHomeIn(window);
  QTest::mouseClick(home->sideTab()->quadScrBtn(), Qt::LeftButton);
  ASSERT_EQ(groupRows(*home), (std::vector<std::string>{first, second, "999", "+"}));
  ASSERT_EQ(home->multiScreen()->groupID(), first);

  // The tiles' full-screen button fills the window and puts the tiles in
  // their full-screen form; twice, it gives the columns back.
  for (const bool full : {true, false}) {
    SCOPED_TRACE(full);
    home->multiScreen()->fullscreenBtnAction();
    EXPECT_EQ(home->isPlayerFull(), full);
    EXPECT_EQ(home->multiScreen()->fullscreenImage(),
              full ? "icon_small-screen_white_" : "icon_full-screen_white_");
    EXPECT_EQ(home->multiScreen()->tile(0)->isFullscreen(), full);
    EXPECT_EQ(home->multiScreen()->x(), full ? 0 : KRHomeVC::kSideWidth + KRHomeVC::kListWidth);
  }

  // The create row opens the editor; its new group gets a row and the
  // shown group stays.
  choose(*home, 3);
  CameraSelectionVC* editor = home->multiScreen()->seltionVC();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->isVisible());
  // Lets the editor load its camera list.
  queue.run(100);
  editor->groupName()->setText("Yard");
  const auto cameras = editor->cameraList();
  // Position of a camera in the editor's list, or -1 when it is absent.
  const auto at = [&](const std::string& id) {
    for (std::size_t i = 0; i < cameras.size(); ++i)
      if (cameras[i].cameraID == id) return static_cast<int>(i);
    return -1;
  };
  ASSERT_GE(at("PLAIN"), 0);
  editor->didselected(at("PLAIN"));
  editor->doneAction();
  queue.run(0);
  ASSERT_EQ(home->quadLocalList().size(), 4u);
  EXPECT_EQ(home->quadLocalList()[2].groupName, "Yard");
  // The new group's id is its timeStamp; as text it sorts before "999", hence position 2.
  const std::string yard = home->quadLocalList()[2].timeStamp;
  EXPECT_EQ(home->deviceCountLabel()->text().toStdString(),
            "4 " + CameraLocalizedString("quadScreen_groups"));
  EXPECT_EQ(home->multiScreen()->groupID(), first);
  EXPECT_EQ(home->currentQuadSelIndex(), 0);

  // Renaming and re-tiling the shown group in the editor reaches the tiles.
  home->multiScreen()->showAddCameraVC();
  queue.run(100);
  editor->groupName()->setText("First, renamed");
  editor->didselected(at("BATT"));
  editor->doneAction();
  queue.run(200);
  EXPECT_EQ(home->multiScreen()->groupID(), first);
  EXPECT_EQ(home->multiScreen()->groupName()->text(), "First, renamed");
  EXPECT_EQ(tileCameras(*home->multiScreen()), (std::vector<std::string>{"", "PLAIN", "", ""}));

  // Deleting another group asks first and keeps the shown one playing; a
  // group listed before the shown one keeps the mark on the shown group.
  choose(*home, 1);
  ASSERT_EQ(home->multiScreen()->groupID(), second);
  // Deleting asks first; the returned box is the question, and cancelling keeps all four groups.
  QMessageBox* ask = home->QuadTableCellDeleAction(first);
  ASSERT_NE(ask, nullptr);
  EXPECT_EQ(ask->informativeText().toStdString(), CameraLocalizedString("quadScreen_delete_group"));
  alertButton(ask, "common_cancel")->click();
  EXPECT_EQ(home->quadLocalList().size(), 4u);
  ask = home->QuadTableCellDeleAction(first);
  alertButton(ask, "common_confirm")->click();
  EXPECT_EQ(groupRows(*home).front(), second);
  EXPECT_EQ(home->multiScreen()->groupID(), second);
  EXPECT_EQ(home->currentQuadSelIndex(), 0);
  EXPECT_TRUE(home->quadLocalList()[0].isSelected);
  EXPECT_FALSE(quadStore->readGroup(first));

  // The tiles' removal of the shown group's last camera takes the group
  // away; 0.1 s later the first group left shows.
  QMessageBox* remove = home->multiScreen()->deleteCameraWithIndex("BATT");
  ASSERT_NE(remove, nullptr);
  alertButton(remove, "common_confirm")->click();
  queue.run(0);
  // Straight after the removal nothing is selected. The next 100 ms bring up the first group left.
  EXPECT_EQ(home->currentQuadSelIndex(), -1);
  EXPECT_EQ(groupRows(*home), (std::vector<std::string>{yard, "999", "+"}));
  queue.run(100);
  EXPECT_EQ(home->currentQuadSelIndex(), 0);
  EXPECT_EQ(home->multiScreen()->groupID(), yard);

  // Deleting the shown group clears the tiles and selects nothing.
  ask = home->QuadTableCellDeleAction(yard);
  alertButton(ask, "common_confirm")->click();
  queue.run(200);
  EXPECT_EQ(home->currentQuadSelIndex(), -1);
  EXPECT_EQ(home->multiScreen()->groupID(), "");
  EXPECT_EQ(tileCameras(*home->multiScreen()), (std::vector<std::string>{"", "", "", ""}));
  EXPECT_EQ(home->quadLocalList().size(), 1u);
  // With one group left the label uses the singular localised word.
  EXPECT_EQ(home->deviceCountLabel()->text().toStdString(), "1 " + CameraLocalizedString("quadScreen_group"));
}

TEST_F(HomeScreen, ATileJumpsToItsCameraInTheCameraList) {
  const std::string group = quadStore->saveGroup("", "Pair", {{"BATT", 1}, {"GONE", 2}});
  auto home = makeHome();
  QTest::mouseClick(home->sideTab()->quadScrBtn(), Qt::LeftButton);
  ASSERT_EQ(home->multiScreen()->groupID(), group);

  // GONE is in the group but has no camera row.
  center.post(kquadGotoCameraDetail, std::string("GONE"));
  queue.run(0);
  EXPECT_EQ(home->viewType(), 1u);
  EXPECT_EQ(home->currentSelIndex(), -1) << "an id without a row selects nothing";
  EXPECT_TRUE(home->sideTab()->cameraBtn()->selected());

  // Back to the groups before the second jump, since the first jump switched to the camera list.
  QTest::mouseClick(home->sideTab()->quadScrBtn(), Qt::LeftButton);
  center.post(kquadGotoCameraDetail, std::string("BATT"));
  queue.run(0);
  EXPECT_EQ(home->viewType(), 1u);
  EXPECT_EQ(home->currentSelIndex(), home->cameraModelList().rowOf("BATT"));
  EXPECT_EQ(AppVariable::sharedInstance().currentCameraId(), std::optional<std::string>("BATT"));
}

TEST_F(HomeScreen, ANewBuildsFirstStartKeepsTheGroupsAndTheEmptyListOpensTheEditor) {
  auto home = makeHome();
  QTest::mouseClick(home->sideTab()->quadScrBtn(), Qt::LeftButton);
  EXPECT_EQ(groupRows(*home), (std::vector<std::string>{"+"}));
  EXPECT_EQ(home->deviceCountLabel()->text().toStdString(), "0 " + CameraLocalizedString("quadScreen_group"));
  choose(*home, 0);
  ASSERT_NE(home->multiScreen()->seltionVC(), nullptr);
  EXPECT_FALSE(home->multiScreen()->seltionVC()->isHidden());
  // The first start under build "7" stores "yes" under the key "7".
  EXPECT_EQ(quadDefaults.text("7"), std::optional<std::string>("yes"));
  home.reset();

  const std::string kept = quadStore->saveGroup("", "Kept", {{"PLAIN", 1}});
  // Resetting the flag to "no" stands in for a first start after it; the new screen sets it back
  // and the stored groups survive.
  quadDefaults.set("7", platform::Value("no"));
  home = makeHome();
  EXPECT_EQ(quadDefaults.text("7"), std::optional<std::string>("yes"));
  ASSERT_TRUE(quadStore->readGroup(kept));
  EXPECT_EQ(quadStore->readGroup(kept)->groupName, "Kept");
}

TEST_F(HomeScreen, TilesStopOnNetworkLossAndOnSignOut) {
  setOnline("CAM", 2);
  setOnline("PLAIN", 2);
  quadStore->saveGroup("", "Pair", {{"BATT", 1}, {"PLAIN", 2}});
  BaseWindow window(nullptr, &center);
  KRHomeVC* home = showHomeIn(window);
  report("CAM", session::wire::E_CONN_STATUS_CONNECTED);
  report("PLAIN", session::wire::E_CONN_STATUS_CONNECTED);
  queue.run(0);
  QTest::mouseClick(home->sideTab()->quadScrBtn(), Qt::LeftButton);
  queue.run(100);
  // Tile 1 holds PLAIN, from its tile number 2.
  SmallScreenPlayer* tile = home->multiScreen()->tile(1);
  ASSERT_TRUE(playedOnCamera("PLAIN"));
  ASSERT_TRUE(tile->player()->isStreamStarted());

  setNetwork(false);
  networkReading();
  networkReading();
  for (int index = 0; index < kQuadTileCount; ++index)
    EXPECT_FALSE(home->multiScreen()->tile(index)->player()->isStreamStarted()) << index;
  // The tile keeps its camera, showing a play icon, after the network is lost.
  EXPECT_EQ(tile->cameraID(), "PLAIN") << "the play button starts it again";
  EXPECT_EQ(tile->playIcon(), "icon_play_dark");

  setNetwork(true);
  networkReading();
  serveCloud();
  report("PLAIN", session::wire::E_CONN_STATUS_CONNECTED);
  queue.run(0);
  bridge->take();
  // The tile's play button starts the stream again once the camera reconnects.
  tile->playBtnPressed();
  EXPECT_TRUE(playedOnCamera("PLAIN"));

  chooseSignOut(*home);
  alertButton(home->alert(), "common_confirm")->click();
  // Signing out empties every tile and stops its stream.
  EXPECT_EQ(tileCameras(*home->multiScreen()), (std::vector<std::string>{"", "", "", ""}));
  EXPECT_FALSE(tile->player()->isStreamStarted());
  queue.run(100);

  // The next sign-in starts on the camera list.
  window.show();
  serveCloud();
  EXPECT_EQ(home->viewType(), 1u);
  EXPECT_EQ(home->currentQuadSelIndex(), -1);
}

}  // namespace
}  // namespace norvale::ui

#include "home_screen_test.moc"
