// The main screen against the simulated camera: the real connection
// manager and player bridge dial it over the in-memory link; selecting its
// row plays it, and the control bar's actions (mute, snapshot, record,
// resolution, play and stop, full screen) and the pan-tilt pad work on the
// running stream.
#include <QFileInfo>
#include <QMainWindow>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "foundation/app_variable.h"
#include "picture_log.h"
#include "pixels.h"
#include "player_world.h"
#include "sim_camera_rig.h"
#include "support/eventually.h"
#include "ui/home/kr_home_vc.h"
#include "ui/home/side_tab_view.h"
#include "ui/kr_button.h"
#include "ui/player/bottom_control_view.h"
#include "ui/player/kr_resolution_view.h"
#include "ui/player/ptz_control_view.h"
#include "ui/player/record_time_view.h"
#include "ui/player/video_player_vc.h"

namespace norvale::ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using norvale::test::eventually;

constexpr char kId[] = "NORV-000002-HOMES";
constexpr char kKey[] = "camera-key";

TEST(HomeScreenWithSimCamera, SelectingTheCameraPlaysItAndEveryControlActs) {
  setenv("ALSOFT_DRIVERS", "null", 0);
  test::ManualMainQueue queue;
  test::PlayerWorld world;
  world.addCamera(kId, 1, R"({"ptz": "1", "mic": true, "qualities": "0:HD,1:SD"})");
  world.status.updateResolution(std::string("0"), std::string(kId));

  test::SimCameraRig rig(kId, kKey, world.devices.devicesArray());
  ASSERT_TRUE(rig.media);
  auto& manager = *rig.manager;

  world.cloud.on("v3/device-list", [&](const auto&) {
    return devices::testing::ScriptedCloud::ok(cloud::Json{{"conDevices", world.listed}});
  });
  test::TempDir files;
  test::PictureLog* pictures = nullptr;
  HomeServices services = world.homeServices(manager, rig.center, rig.facts);
  services.snapshotFolder = [&] { return std::optional((files.path() / "Pictures").string()); };
  services.newRecordingPath = [&] { return std::optional((files.path() / "movie.mp4").string()); };
  services.pictureView = [&pictures](QWidget*) {
    auto view = std::make_unique<test::PictureLog>();
    pictures = view.get();
    return view;
  };
  fs::create_directories(files.path() / "Pictures");
  {
    QMainWindow window;
    auto* home = new KRHomeVC(std::move(services));
    window.setCentralWidget(home);
    window.resize(KRHomeVC::kSmallContent);
    window.show();
    do {
      world.cloud.pump();
      queue.run(0);
    } while (world.cloud.queued() != 0);
    auto& list = home->cameraModelList();
    const int row = list.rowOf(kId);
    ASSERT_GE(row, 0);

    manager.connectWithCameraID(kId);
    ASSERT_TRUE(eventually([&] { return manager.statusForCamera(kId) == 2; }, 10s));
    queue.run(0);
    EXPECT_EQ(list.rows()[static_cast<std::size_t>(row)].status(), CameraViewModel::kOnline);

    home->selectRow(row);
    queue.run(0);
    ASSERT_TRUE(pictures);
    ASSERT_TRUE(eventually([&] { return pictures->count() > 3; }, 20s));
    EXPECT_EQ(pictures->size(), QSize(320, 240));
    queue.run(0);
    auto* player = home->player();
    EXPECT_TRUE(player->isPlaying());
    EXPECT_FALSE(home->resolutionView()->isHidden());

    // Mute: the audio the camera sends stops, the icon flips.
    ASSERT_TRUE(eventually([&] { return player->isPlayerAudioPlaying(); }, 10s));
    home->BottomControlViewMuteAction();
    EXPECT_FALSE(player->isPlayerAudioPlaying());
    EXPECT_TRUE(home->controlView()->button(BottomControlView::kMute)->isSelected());

    // Snapshot: a picture lands in the user's snapshot folder.
    home->BottomControlViewSnapAction();
    ASSERT_TRUE(eventually([&] { return !fs::is_empty(files.path() / "Pictures"); }, 10s));

    // Record: the timer shows while the file is written; a second press ends it.
    home->BottomControlViewRecordAction();
    ASSERT_TRUE(eventually([&] { return player->isVideoRecording(); }));
    EXPECT_TRUE(home->timeView()->isVisible());
    std::this_thread::sleep_for(1200ms);
    home->BottomControlViewRecordAction();
    EXPECT_FALSE(player->isVideoRecording());
    EXPECT_FALSE(home->timeView()->isVisible());
    EXPECT_TRUE(home->sideTab()->isShaking());
    EXPECT_GT(QFileInfo(QString::fromStdString((files.path() / "movie.mp4").string())).size(), 0);

    // Resolution: remembered, told to the camera, and the picture follows.
    home->didChangeResolution("1");
    EXPECT_EQ(world.status.readResolutionWithDid(kId), std::optional<std::string>("1"));
    ASSERT_TRUE(eventually([&] { return pictures->size() == QSize(160, 120); }, 20s));
    EXPECT_EQ(rig.camera->qualityCodes().back(), 1);

    // Pan-tilt: the pad shows over a camera that supports it.
    home->VideoPlayerEventMouseIn();
    EXPECT_TRUE(home->ptzView()->isVisible());
    EXPECT_EQ(home->ptzView()->cameraID(), kId);
    home->VideoPlayerEventMouseOut();
    EXPECT_FALSE(home->ptzView()->isVisible());

    // Play and stop: stopping ends the stream; play starts it again.
    home->BottomControlViewPlayAction();
    EXPECT_FALSE(player->isPlaying());
    home->BottomControlViewPlayAction();
    queue.run(0);
    const int before = pictures->count();
    EXPECT_TRUE(eventually([&] { return pictures->count() > before + 3; }, 20s));

    // Full screen: the player fills the window, and back.
    home->BottomControlViewFullScreenAction();
    queue.run(0);
    EXPECT_EQ(home->leftBackgroundView()->width(), 0);
    home->BottomControlViewFullScreenAction();
    queue.run(0);
    EXPECT_EQ(home->leftBackgroundView()->width(), KRHomeVC::kSideWidth);
    player->PlayerStop();
  }
}

// An account of a plain camera, a battery camera woken before it is
// dialled, and a gateway with a sub-device, listed by the cloud and dialled
// by the screen as their settings are reported: each row gets its badge
// from its own connection, and selecting a camera plays its stream.
TEST(HomeScreenWithSimCameras, PlainBatteryAndGatewayCamerasShowTheirBadgesAndPlay) {
  setenv("ALSOFT_DRIVERS", "null", 0);
  test::ManualMainQueue queue;
  test::PlayerWorld world;  // its own "CAM" is the plain camera
  const std::string plain = "CAM", battery = "NORV-000012-BATT", gateway = "NORV-000013-GWAY",
                    sub = "NORV-000014-SUBD";
  world.addCamera(battery, 4, R"({"qualities": "1:SD"})");
  world.addCamera(gateway, 8, R"({"qualities": "1:SD"})");
  world.addCamera(sub, 3, R"({"qualities": "1:SD"})");
  test::SimCameraRig rig({{plain, {.key = "k-plain"}},
                          {battery, {.type = 4, .key = "k-battery"}},
                          {gateway, {.type = 8, .key = "k-gateway", .subDevices = {sub}}}},
                         world.devices.devicesArray(), {{sub, {.type = 3, .parent = gateway}}});
  ASSERT_TRUE(rig.media);
  world.cloud.on("v3/device-list", [&](const auto&) {
    return devices::testing::ScriptedCloud::ok(cloud::Json{{"conDevices", world.listed}});
  });
  test::PictureLog* pictures = nullptr;
  HomeServices services = world.homeServices(*rig.manager, rig.center, rig.facts);
  services.pictureView = [&pictures](QWidget*) {
    auto view = std::make_unique<test::PictureLog>();
    pictures = view.get();
    return view;
  };
  {
    QMainWindow window;
    auto* home = new KRHomeVC(std::move(services));
    window.setCentralWidget(home);
    window.resize(KRHomeVC::kSmallContent);
    window.show();
    auto& list = home->cameraModelList();
    const auto badge = [&](const std::string& id) {
      return list.rows()[static_cast<std::size_t>(list.rowOf(id))].status();
    };
    ASSERT_TRUE(eventually(
        [&] {
          world.cloud.pump();
          queue.run(200);
          return list.rowCount() == 4 && badge(plain) == CameraViewModel::kOnline &&
                 badge(battery) == CameraViewModel::kOnline && badge(gateway) == CameraViewModel::kOnline &&
                 badge(sub) == CameraViewModel::kOnline;
        },
        20s))
        << badge(plain) << badge(battery) << badge(gateway) << badge(sub);
    EXPECT_FALSE(rig.facts->wakeUps.empty()) << "the battery camera is woken through the cloud first";

    for (const std::string& id : {battery, plain}) {
      SCOPED_TRACE(id);
      home->selectRow(list.rowOf(id));
      queue.run(0);
      ASSERT_TRUE(pictures);
      const int before = pictures->count();
      EXPECT_TRUE(eventually(
          [&] {
            queue.run(0);
            return pictures->count() > before + 3;
          },
          20s));
      EXPECT_TRUE(list.rows()[static_cast<std::size_t>(list.rowOf(id))].isSelected());
      EXPECT_EQ(home->player()->playCameraID(), id);
    }
    home->player()->PlayerStop();
  }
}

}  // namespace
}  // namespace norvale::ui
