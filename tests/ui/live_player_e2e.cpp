// The live player against the simulated camera: the real connection
// manager and player bridge dial it over the in-memory link, the player's
// pipeline decodes its stream and plays its audio, and the player's
// snapshot and recording land as files that independent tools read.
#include <QLabel>
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "../media/video_streams.h"
#include "media/pipeline/yf_handle_av_data.h"
#include "picture_log.h"
#include "pixels.h"
#include "player_world.h"
#include "sim_camera_rig.h"
#include "support/eventually.h"
#include "ui/player/kr_indicator_view.h"
#include "ui/player/video_player_vc.h"

namespace norvale::ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using norvale::test::eventually;

constexpr char kId[] = "NORV-000001-ABCDE";
constexpr char kKey[] = "camera-key";

using test::PictureLog;

struct Recording final : VideoPlayerDelegate {
  std::mutex mutex;
  std::vector<bool> changes;
  void VideoPlayerEventRecordingChanged(bool recording) override {
    std::lock_guard lock(mutex);
    changes.push_back(recording);
  }
  std::vector<bool> seen() {
    std::lock_guard lock(mutex);
    return changes;
  }
};

TEST(LivePlayerWithSimCamera, PlaysListensSwitchesQualityCapturesRecordsAndComesBack) {
  setenv("ALSOFT_DRIVERS", "null", 0);
  test::ManualMainQueue queue;
  test::PlayerWorld world;
  world.addCamera(kId, 1, R"({"mic": true, "qualities": "0:HD,1:SD"})");
  world.status.updateResolution(std::string("0"), std::string(kId));

  test::SimCameraRig rig(kId, kKey, {kId});
  ASSERT_TRUE(rig.media);
  auto& center = rig.center;
  auto& manager = *rig.manager;

  std::mutex noteMutex;
  std::vector<std::string> snapshots;
  const auto snapSub = center.addObserver("kShowSnapAnimationNotificationName", std::nullopt,
                                          [&](const platform::Notification& n) {
                                            std::lock_guard lock(noteMutex);
                                            snapshots.push_back(n.object.value_or(""));
                                          });

  PictureLog* pictures = nullptr;
  PlayerServices services;
  services.connections = &manager;
  services.facts = rig.facts;
  services.queries = &world.queries;
  services.resolutions = &world.status;
  services.center = &center;
  services.pictureView = [&pictures](QWidget*) {
    auto view = std::make_unique<PictureLog>();
    pictures = view.get();
    return view;
  };
  Recording events;
  {
    VideoPlayerVC player(services);
    player.loadView();
    player.setDelegate(&events);

    manager.connectWithCameraID(kId);
    ASSERT_TRUE(eventually([&] { return manager.statusForCamera(kId) == 2; }, 10s));

    // Start: the overlay the owner set goes with the first picture.
    player.StatusView()->showStatus(1, QStringLiteral("Preparing video..."));
    player.playVideoWithCameraId(kId);
    ASSERT_TRUE(eventually([&] { return pictures->count() > 3; }, 20s));
    EXPECT_EQ(pictures->size(), QSize(320, 240));
    EXPECT_TRUE(player.isPlaying());
    queue.run(0);
    EXPECT_FALSE(player.StatusView()->shownLabel());

    // Audio: the camera's reply sets up the output; its AAC is decoded and played.
    ASSERT_TRUE(eventually([&] { return player.audioSampleRate() > 0; }, 10s));
    EXPECT_EQ(player.audioformat(), 16);
    EXPECT_TRUE(player.isPlayerAudioPlaying());
    EXPECT_TRUE(player.handleAVController().isPlayingAudio());

    // Quality: the host's switch reaches the camera and the picture follows.
    manager.changeResolution(kId, "1");
    ASSERT_TRUE(eventually([&] { return pictures->size() == QSize(160, 120); }, 20s));
    EXPECT_EQ(rig.camera->qualityCodes().back(), 1);

    // Snapshot: the next picture as a JPEG file, announced with its path.
    test::TempDir files;
    player.saveSnnapShotPath(files.path().string(), 0, 0);
    ASSERT_TRUE(eventually([&] {
      std::lock_guard lock(noteMutex);
      return !snapshots.empty();
    }));
    const std::string snap = snapshots.front();
    EXPECT_EQ(fs::path(snap).parent_path(), files.path());
    EXPECT_NE(media::test::capture("ffprobe -v error -show_entries stream=codec_name,width -of csv=p=0 '" +
                                   snap + "'")
                  .find("mjpeg,160"),
              std::string::npos);

    // Recording: the owner hears the pipeline's state, also when a stop of
    // the stream ends the file.
    const std::string movie = (files.path() / "movie.mp4").string();
    player.beginRecord(movie);
    queue.run(0);
    ASSERT_TRUE(eventually([&] { return player.isVideoRecording(); }));
    std::this_thread::sleep_for(1500ms);
    player.PlayerStop();
    EXPECT_FALSE(player.isVideoRecording());
    queue.run(0);
    EXPECT_EQ(events.seen(), (std::vector<bool>{true, false}));
    const std::string probe =
        media::test::capture("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + movie + "'");
    EXPECT_NE(probe.find("h264"), std::string::npos) << probe;

    // The camera goes away mid-stream and comes back: the manager redials
    // and a new start plays again.
    player.playVideoWithCameraId(kId);
    const int before = pictures->count();
    ASSERT_TRUE(eventually([&] { return pictures->count() > before; }, 20s));
    rig.camera->stop();
    ASSERT_TRUE(eventually([&] { return manager.statusForCamera(kId) == 6; }, 20s));
    rig.restartCamera();
    queue.run(1000);
    ASSERT_TRUE(eventually([&] { return manager.statusForCamera(kId) == 2; }, 20s));
    player.reSetPlayParam();
    player.playVideoWithCameraId(kId);
    const int after = pictures->count();
    EXPECT_TRUE(eventually([&] { return pictures->count() > after + 3; }, 20s));
    player.PlayerStop();
  }
}

}  // namespace
}  // namespace norvale::ui
