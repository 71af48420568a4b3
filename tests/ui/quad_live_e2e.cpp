// The four-tile view against four simulated cameras, drawn through the
// OpenGL video views on a virtual X server: the real connection manager and
// player bridge dial every camera over the in-memory link, each tile's
// player decodes its own camera's stream, and one camera killed mid-stream
// comes back in its tile while the other three play on.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "../session/connection/connection_fakes.h"
#include "counted_gl_view.h"
#include "media/pipeline/av_head.h"
#include "picture_log.h"
#include "pixels.h"
#include "platform/user_defaults.h"
#include "player_world.h"
#include "session/connection/yf_management.h"
#include "sim_camera_rig.h"
#include "simcamera/in_memory_link.h"
#include "simcamera/sim_camera.h"
#include "support/eventually.h"
#include "support/temp_dir.h"
#include "ui/camera_status_view.h"
#include "ui/home/kr_home_vc.h"
#include "ui/home/side_tab_view.h"
#include "ui/quad/multi_screen_vc.h"
#include "ui/quad/small_screen_player.h"
#include "ui/tabbar_btn.h"
#include "ui/video/gl_picture_view.h"
#include "ui/video/video_gl_view.h"

namespace norvale::ui {
namespace {

using namespace std::chrono_literals;
using test::eventually;

using test::CountedGLView;

// One simulated camera: its id, the picture size it streams, its media and the running simulator.
// Each size differs from the others, so a tile's view size shows which camera it decodes.
struct Camera {
  std::string id;
  QSize size;
  std::shared_ptr<const simcamera::CameraMedia> media;
  std::unique_ptr<simcamera::SimCamera> sim;
};

// Counts the sent frames whose AV head parses and names AAC. Frames whose head cannot be read are
// skipped, so zero means no audio frame went out at all.
int audioFramesSent(simcamera::SimCamera& camera) {
  int audio = 0;
  for (const auto& frame : camera.sentFrames())
    if (const auto head = media::readAVHead(frame); head && head->codec == media::kAVCodecAAC) ++audio;
  return audio;
}

TEST(QuadLiveWithSimCameras, FourTilesPlayTheirOwnCamerasAndOneComesBackAlone) {
  // The last argument 0 keeps any value already set; otherwise OpenAL Soft uses its null driver,
  // so no sound device is needed.
  setenv("ALSOFT_DRIVERS", "null", 0);
  test::ManualMainQueue queue;
  test::PlayerWorld world;
  auto link = std::make_shared<simcamera::InMemoryLink>();
  // Every connection the manager dials now goes over the in-memory link to the simulators. It is
  // reset to nullptr at the end so later tests do not reach this link.
  session::setSessionTransport(link);
  auto facts = std::make_shared<session::test::FakeFacts>();

  // Four cameras, each with a picture size of its own, so that a tile shows
  // which camera it plays.
  std::array<Camera, 4> cameras{{{"QUAD-000001-AAAAA", {320, 240}, {}, {}},
                                 {"QUAD-000002-BBBBB", {352, 288}, {}, {}},
                                 {"QUAD-000003-CCCCC", {256, 144}, {}, {}},
                                 {"QUAD-000004-DDDDD", {192, 112}, {}, {}}}};
  simcamera::SimCameraConfig config;
  // One frame each 40 ms is 25 a second, so "more than 5 pictures" takes about 200 ms of stream
  // and "10 more" about 400 ms.
  config.frameInterval_ms = 40;
  for (Camera& c : cameras) {
    // The capability lists a microphone, so the later check that no audio is asked for is
    // meaningful.
    world.addCamera(c.id, 1, R"({"qualities": "0:HD", "mic": true})", 2,
                    cloud::Json{{"aliasName", "Tile " + c.id}});
    simcamera::MediaOptions options;
    options.sizes = {{c.size.width(), c.size.height()}};
    std::string error;
    // On failure make returns null and fills error, which the assertion prints.
    c.media = simcamera::CameraMedia::make(options, &error);
    ASSERT_TRUE(c.media) << error;
    // config is shared and rewritten for each camera before its simulator is built. After the loop
    // it still holds the last camera's id and key.
    config.deviceId = c.id;
    config.accessKey = "key-" + c.id;
    c.sim = std::make_unique<simcamera::SimCamera>(link->device(), config, c.media);
    c.sim->start();
    // The facts hold the same key the simulator was given and list the camera, so the manager can
    // dial it.
    facts->cameras[c.id].key = config.accessKey;
    facts->list.push_back(c.id);
  }

  platform::NotificationCenter center;
  auto bridge = std::make_shared<session::YFManagement>(facts);
  // The last argument runs each task at once on the calling thread.
  session::KRConnectionManager manager(facts, bridge, platform::MainQueue::shared(), center,
                                       [](std::function<void()> t) { t(); });
  test::TempDir folder;
  platform::UserDefaults defaults(folder.path() / "defaults.json");
  QuadGroupStore::Services stored;
  stored.defaults = &defaults;
  stored.userName = [] { return std::optional<std::string>("viewer"); };
  stored.center = &center;
  QuadGroupStore store(stored);

  // The factory below records each view's raw pointer under the mutex and hands ownership to the
  // tile. The pointers stay usable only while the MultiScreenVC lives.
  std::mutex viewsMutex;
  std::vector<CountedGLView*> views;
  QuadServices services;
  services.player.connections = &manager;
  services.player.facts = facts;
  services.player.queries = &world.queries;
  services.player.resolutions = &world.status;
  services.player.center = &center;
  services.player.pictureView = [&](QWidget* area) {
    auto view = std::make_unique<CountedGLView>(area);
    std::lock_guard lock(viewsMutex);
    views.push_back(view.get());
    return view;
  };
  services.devices = &world.devices;
  services.store = &store;
  {
    // The inner block destroys the view and its tiles before manager.Clean and the simulators
    // stop.
    MultiScreenVC view(services);
    view.resize(1280, 752);
    view.show();
    ASSERT_EQ(views.size(), 4u);  // one per tile, in tile order
    // How many pictures tile's view has been handed so far.
    auto pictures = [&](int tile) { return views[static_cast<std::size_t>(tile)]->handed(); };

    for (const Camera& c : cameras) manager.connectWithCameraID(c.id);
    // Status 2 is the one QuadWorld::connect sets for a connection that is up.
    for (const Camera& c : cameras)
      ASSERT_TRUE(eventually([&] { return manager.statusForCamera(c.id) == 2; }, 20s)) << c.id;

    // An empty id makes a new group, whose id is returned; the numbers place the cameras on tiles
    // 1 to 4.
    const std::string id = store.saveGroup(
        "", "Four", {{cameras[0].id, 1}, {cameras[1].id, 2}, {cameras[2].id, 3}, {cameras[3].id, 4}});
    view.playWithCameraList(store.readGroup(id)->cameraList, id);
    // Tile starts come after a short delay, so the queue is run through 10 ms before any tile is
    // checked.
    queue.run(10);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      const Camera& c = cameras[static_cast<std::size_t>(i)];
      SmallScreenPlayer* tile = view.tile(i);
      EXPECT_EQ(tile->cameraID(), c.id);
      EXPECT_EQ(tile->deviceNameLabel()->text().toStdString(), "Tile " + c.id);
      EXPECT_EQ(tile->statusView()->status(), 1u);
      ASSERT_TRUE(eventually([&] { return pictures(i) > 5; }, 20s));
      // The view takes the decoded picture's size. For example, tile 2 must measure 256x144, a
      // size only camera 3 sends.
      EXPECT_EQ(views[static_cast<std::size_t>(i)]->size(), c.size);
    }
    // Every tile draws, and says so with its own play button once its first
    // picture is in.
    ASSERT_TRUE(eventually(
        [&] {
          // Drawing and the play icon change only as the main queue and Qt events run, so each
          // poll pumps both.
          queue.run(0);
          QApplication::processEvents();
          for (int i = 0; i < 4; ++i)
            if (views[static_cast<std::size_t>(i)]->drawn() == 0 ||
                view.tile(i)->playIcon() != "icon_stop_dark")
              return false;
          return true;
        },
        20s));
    // Tiles never ask for their cameras' audio, though each camera has a microphone.
    for (int i = 0; i < 4; ++i) {
      EXPECT_FALSE(view.tile(i)->player()->isPlayerAudioPlaying());
      // Both sides are checked: the player never started audio, and the camera sent no AAC frame.
      EXPECT_EQ(audioFramesSent(*cameras[static_cast<std::size_t>(i)].sim), 0);
    }
    // Each tile is driven on its own: pausing tile 4 stops only its camera.
    view.tile(3)->playBtnPressed();
    EXPECT_EQ(view.tile(3)->playIcon(), "icon_play_dark");
    EXPECT_FALSE(view.tile(3)->player()->isStreamStarted());
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(view.tile(i)->player()->isStreamStarted()) << i;
    view.tile(3)->playBtnPressed();
    // The baseline is taken after the resume press, so only pictures from the new stream count.
    const int resumed = pictures(3);
    ASSERT_TRUE(eventually([&] { return pictures(3) > resumed + 5; }, 20s));

    // Camera 2 dies mid-stream; the other three go on.
    std::array<int, 4> before{};
    // Counts are taken before the stop so each tile's progress is measured from here.
    for (int i = 0; i < 4; ++i) before[static_cast<std::size_t>(i)] = pictures(i);
    cameras[1].sim->stop();
    // The manager must first reach status 6 for camera 2 before the other tiles are judged.
    ASSERT_TRUE(eventually([&] { return manager.statusForCamera(cameras[1].id) == 6; }, 20s));
    ASSERT_TRUE(eventually(
        [&] {
          for (int i : {0, 2, 3})
            if (pictures(i) < before[static_cast<std::size_t>(i)] + 10) return false;
          return true;
        },
        20s));
    const int frozen = pictures(1);
    std::this_thread::sleep_for(300ms);
    // A 300 ms wait would bring about 7 pictures if camera 2 still streamed. One picture is
    // allowed for a frame already in flight.
    EXPECT_LE(pictures(1), frozen + 1);
    // The tile no longer counts as playing, so one press will start it again.
    queue.run(0);
    EXPECT_FALSE(view.tile(1)->player()->isPlaying());

    // It comes back: the manager redials it, and the tile's play button
    // starts it again at once.
    cameras[1].sim = std::make_unique<simcamera::SimCamera>(
        link->device(),
        [&] {
          // This is a copy, re-aimed at camera 2. Using config as it stands would reuse camera 4's
          // id and key, left by the setup loop.
          simcamera::SimCameraConfig again = config;
          again.deviceId = cameras[1].id;
          again.accessKey = "key-" + cameras[1].id;
          return again;
        }(),
        cameras[1].media);
    cameras[1].sim->start();
    ASSERT_TRUE(eventually(
        [&] {
          // Each poll moves the queue on by 1000 ms so the manager's redial can fire within the 30
          // s budget.
          queue.run(1000);
          return manager.statusForCamera(cameras[1].id) == 2;
        },
        30s));
    for (int i = 0; i < 4; ++i) before[static_cast<std::size_t>(i)] = pictures(i);
    // A single press is enough, since the tile no longer counts as playing.
    view.tile(1)->playBtnPressed();
    EXPECT_TRUE(eventually([&] { return pictures(1) > before[1] + 5; }, 20s));
    for (int i : {0, 2, 3}) {
      EXPECT_GT(pictures(i), before[static_cast<std::size_t>(i)]) << i;
      EXPECT_TRUE(view.tile(i)->player()->isPlaying()) << i;
    }
    // Stopping every tile before the view is destroyed.
    view.stopAll();
  }
  // The manager is cleaned first, then the simulators stop, then the transport is cleared.
  manager.Clean();
  for (Camera& c : cameras) c.sim->stop();
  session::setSessionTransport(nullptr);
}

TEST(QuadLiveWithSimCameras, AGroupChosenInTheMainScreenPlaysInItsTilesAndACameraStopsThem) {
  setenv("ALSOFT_DRIVERS", "null", 0);
  test::ManualMainQueue queue;
  test::PlayerWorld world;
  const std::array<std::string, 4> ids{"HOME-000001-AAAAA", "HOME-000002-BBBBB", "HOME-000003-CCCCC",
                                       "HOME-000004-DDDDD"};
  std::vector<test::SimCameraRig::Listening> listening;
  for (const std::string& id : ids) {
    world.addCamera(id, 1, R"({"qualities": "1:SD"})", 2, cloud::Json{{"aliasName", "Home " + id}});
    // Each rig camera listens with key "k-" followed by its id.
    listening.push_back({id, {.key = "k-" + id}});
  }
  test::SimCameraRig rig(listening, world.devices.devicesArray());
  ASSERT_TRUE(rig.media);
  // The scripted cloud answers the device list with world.listed, so the home screen's camera list
  // fills.
  world.cloud.on("v3/device-list", [&](const auto&) {
    return devices::testing::ScriptedCloud::ok(cloud::Json{{"conDevices", world.listed}});
  });
  test::TempDir folder;
  platform::UserDefaults defaults(folder.path() / "defaults.json");
  QuadGroupStore::Services stored;
  stored.defaults = &defaults;
  stored.userName = [] { return std::optional<std::string>("viewer"); };
  stored.center = &rig.center;
  QuadGroupStore store(stored);
  // The group is saved before the home screen exists; the quad button is later expected to show
  // exactly it.
  const std::string group = store.saveGroup("", "Four", {{ids[0], 1}, {ids[1], 2}, {ids[2], 3}, {ids[3], 4}});

  // The main player's picture view first, then one per tile in tile order.
  std::vector<test::PictureLog*> views;
  HomeServices services = world.homeServices(*rig.manager, rig.center, rig.facts);
  // The parent widget is ignored. Views are recorded in creation order, so index 0 is the main
  // player and 1 to 4 are the tiles.
  services.pictureView = [&views](QWidget*) {
    auto view = std::make_unique<test::PictureLog>();
    views.push_back(view.get());
    return view;
  };
  services.quadStore = &store;
  services.buildNumber = "7";
  {
    QMainWindow window;
    // setCentralWidget gives the window ownership of home.
    auto* home = new KRHomeVC(std::move(services));
    window.setCentralWidget(home);
    window.resize(1280, 800);
    window.show();
    ASSERT_TRUE(eventually(
        [&] {
          // Each poll delivers queued cloud replies and moves the queue on by 200 ms until all
          // four cameras reach status 2.
          world.cloud.pump();
          queue.run(200);
          for (const std::string& id : ids)
            if (rig.manager->statusForCamera(id) != 2) return false;
          return true;
        },
        20s));
    auto pictures = [&](std::size_t view) {
      // Run what is due first so delivered pictures are counted.
      queue.run(0);
      return views[view]->count();
    };
    const int cameraRow = home->cameraModelList().rowOf(ids[0]);
    // Selecting the row makes the main player play ids[0], counted by view 0.
    home->selectRow(cameraRow);
    ASSERT_TRUE(eventually([&] { return pictures(0) > 5; }, 20s));

    QTest::mouseClick(home->sideTab()->quadScrBtn(), Qt::LeftButton);
    EXPECT_FALSE(home->player()->isStreamStarted()) << "the single player stops under the tiles";
    ASSERT_EQ(home->multiScreen()->groupID(), group);
    ASSERT_EQ(views.size(), 5u);
    // Let the deferred tile starts fire.
    queue.run(10);
    for (std::size_t tile = 1; tile <= 4; ++tile)
      EXPECT_TRUE(eventually([&] { return pictures(tile) > 5; }, 20s)) << tile;
    for (int tile = 0; tile < 4; ++tile)
      EXPECT_EQ(home->multiScreen()->tile(tile)->player()->playCameraID(),
                ids[static_cast<std::size_t>(tile)]);
    const int stopped = pictures(0);
    std::this_thread::sleep_for(200ms);
    // The main player's count may grow by at most one after 200 ms under the tiles.
    EXPECT_LE(pictures(0), stopped + 1);

    // Choosing the camera list stops every tile and plays the camera again.
    QTest::mouseClick(home->sideTab()->cameraBtn(), Qt::LeftButton);
    // Going back to the camera list restores the selected row.
    EXPECT_EQ(home->currentSelIndex(), cameraRow);
    for (int tile = 0; tile < 4; ++tile)
      EXPECT_FALSE(home->multiScreen()->tile(tile)->player()->isStreamStarted()) << tile;
    // Index 0 stays unused so the indices match views.
    std::array<int, 5> frozen{};
    for (std::size_t view = 1; view <= 4; ++view) frozen[view] = pictures(view);
    const int resumed = pictures(0);
    EXPECT_TRUE(eventually([&] { return pictures(0) > resumed + 5; }, 20s));
    for (std::size_t view = 1; view <= 4; ++view) EXPECT_LE(pictures(view), frozen[view] + 1) << view;
    // Stop the main player before the window and its views are destroyed.
    home->player()->PlayerStop();
  }
}

}  // namespace
}  // namespace norvale::ui
