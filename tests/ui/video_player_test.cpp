// The live player on the device-session path, through the real connection
// manager (over a recording bridge), the real pipeline and the device layer
// on a scripted cloud: what reaches the camera, which traffic the player
// keeps, and what the first picture does.
#include <QApplication>
#include <QTest>
#include <QThread>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../media/pipeline_support.h"
#include "../session/connection/connection_fakes.h"
#include "account/user_profile_manager.h"
#include "media/camera_codec.h"
#include "media/pipeline/dev_param.h"
#include "picture_log.h"
#include "pixels.h"
#include "player_world.h"
#include "session/wire/device_wire.h"
#include "support/eventually.h"
#include "support/temp_dir.h"
#include "ui/player/kr_indicator_view.h"
#include "ui/player/video_player_vc.h"

namespace norvale::ui {
namespace {

using session::test::FakeBridge;
using session::test::FakeCamera;
using session::test::FakeFacts;
using namespace std::chrono_literals;

using test::PictureLog;

// Records pointer in and out reports in order, counts starts, and notes whether the latest start
// came on the application thread.
struct EventLog final : VideoPlayerDelegate {
  std::atomic<int> starts{0};
  std::vector<std::string> pointer;
  void VideoPlayerEventMouseIn() override { pointer.push_back("in"); }
  void VideoPlayerEventMouseOut() override { pointer.push_back("out"); }
  std::atomic<bool> startOnMain{false};
  void VideoPlayerEventVideoStart() override {
    // qApp->thread() is the thread the application object lives on, so this is false when the
    // render thread reports the start.
    startOnMain = QThread::currentThread() == qApp->thread();
    ++starts;
  }
};

class PlayerRig : public ::testing::Test {
 protected:
  void SetUp() override {
    // Sends OpenAL Soft's output to its null driver; the final 0 keeps a setting already in the
    // environment.
    setenv("ALSOFT_DRIVERS", "null", 0);
    facts->cameras["CAM"] = FakeCamera{};
    facts->cameras["OTHER"] = FakeCamera{};
    // SUB3 hangs under GW, which lists it as its sub-device, so its packets can arrive under the
    // gateway's id.
    facts->cameras["SUB3"] = FakeCamera{.type = 3, .parent = "GW"};
    facts->cameras["GW"] = FakeCamera{.type = 8, .subDevices = {"SUB3"}};
    facts->list = {"CAM", "OTHER", "SUB3", "GW"};
    // SUB3 and OTHER are registered without a microphone; CAM is not registered here, and the
    // tests expect audio requests for it.
    world.addCamera("SUB3", 3, R"({"mic": false, "qualities": "1:SD"})");
    world.addCamera("OTHER", 1, R"({"mic": false, "qualities": "1:SD"})");
    // The manager posts to the shared main queue and uses the fake bridge; the last argument takes
    // a callback and drops it.
    manager = std::make_unique<session::KRConnectionManager>(facts, bridge, platform::MainQueue::shared(),
                                                             center, [](std::function<void()>) {});
    // Built after the manager, because the player's services hold a pointer to it.
    player = makePlayer(false);
  }
  // The player is reset before the manager, since it holds a raw pointer to it.
  void TearDown() override {
    player.reset();
    manager.reset();
  }

  // `quad` makes the player a tile; the tests expect a tile to ask for no audio.
  std::unique_ptr<VideoPlayerVC> makePlayer(bool quad) {
    PlayerServices services;
    services.connections = manager.get();
    services.facts = facts;
    services.queries = &world.queries;
    services.resolutions = &world.status;
    services.center = &center;
    // Each call overwrites `pictures`, so after a second player is made it refers to that player's
    // view; tests save the first one beforehand.
    services.pictureView = [this](QWidget*) {
      auto view = std::make_unique<PictureLog>();
      // The view is owned by the returned pointer the player receives; `pictures` only observes
      // it.
      pictures = view.get();
      return view;
    };
    auto p = std::make_unique<VideoPlayerVC>(services);
    p->setIsPrivateStream(true);
    p->setIsQuadPlayer(quad);
    p->loadView();
    p->setDelegate(&events);
    p->resize(640, 360);
    return p;
  }

  void connect(const std::string& id) {
    // Delivers a connection-status message as the bridge would and requires the manager to then
    // report status 2 for the camera.
    const auto status = session::wire::makeConnStatus(10, 1);
    message(id, session::wire::E_MSG_CONN_STATUS, {status.begin(), status.end()});
    ASSERT_EQ(manager->statusForCamera(id), 2);
  }
  void message(const std::string& id, std::uint32_t type, const std::vector<std::uint8_t>& payload,
               const char* sub = nullptr) {
    // Delivered on the calling thread through the bridge's delegate, as the bridge would deliver
    // it; `sub` is null unless given.
    bridge->delegate->YFReceiveMsgDataWithSN(id.c_str(), type, payload.data(),
                                             static_cast<std::uint32_t>(payload.size()), sub, 0);
  }
  void packet(const std::string& id, const std::vector<std::uint8_t>& bytes) {
    bridge->delegate->YFReceiveAVDataWithSN(id.c_str(), bytes.data(),
                                            static_cast<std::uint32_t>(bytes.size()));
  }
  // The bridge's calls once the player's command queue has sent `count` of them.
  std::vector<std::string> calls(std::size_t count) {
    std::vector<std::string> got;
    test::eventually([&] {
      for (auto& c : bridge->take()) got.push_back(c);
      return got.size() >= count;
    });
    std::this_thread::sleep_for(20ms);
    for (auto& c : bridge->take()) got.push_back(c);
    return got;
  }
  // What the bridge got in a short while, where nothing is expected.
  std::vector<std::string> quiet() {
    // A 100 ms window in which no call is expected.
    std::this_thread::sleep_for(100ms);
    return bridge->take();
  }
  // Video frames of a 320x240 stream as camera `sub` (or none) sends them.
  std::vector<std::vector<std::uint8_t>> frames(int count, const std::string& sub = "") {
    std::vector<std::vector<std::uint8_t>> out;
    const auto units = media::test::video_units(media::test::h264_live(), false);
    // No more frames than the sample holds are made, whatever `count` asks for.
    for (int i = 0; i < count && i < static_cast<int>(units.size()); ++i) {
      // Timestamps step by 40 from 1000 (1000, 1040, 1080 and so on), and each unit keeps its
      // key-frame flag.
      auto p = media::test::framed(media::kAVCodecH264, 1000 + 40 * i, units[i].key, 25, units[i].bytes);
      // The sub-device id is written into the head from byte 26; an empty `sub` leaves the head as
      // framed made it.
      std::copy(sub.begin(), sub.end(), p.begin() + 26);
      out.push_back(std::move(p));
    }
    return out;
  }

  // Main-queue work runs only when a test calls queue.run; its argument is the time to let pass, 0
  // for work already due.
  test::ManualMainQueue queue;
  test::PlayerWorld world;
  std::shared_ptr<FakeFacts> facts = std::make_shared<FakeFacts>();
  std::shared_ptr<FakeBridge> bridge = std::make_shared<FakeBridge>();
  platform::NotificationCenter center;
  std::unique_ptr<session::KRConnectionManager> manager;
  PictureLog* pictures = nullptr;
  EventLog events;
  std::unique_ptr<VideoPlayerVC> player;
};

TEST_F(PlayerRig, StartAsksTheConnectedCameraForItsStoredQuality) {
  struct Case {
    std::optional<std::string> stored;
    const char* play;
  };
  // No stored quality plays with -1 and a stored "1" plays with 1; the unset case runs first,
  // since the stored value persists.
  for (const Case& c : {Case{std::nullopt, "play CAM -1"}, Case{std::string("1"), "play CAM 1"}}) {
    SCOPED_TRACE(c.play);
    if (c.stored) world.status.updateResolution(c.stored, std::string("CAM"));
    connect("CAM");
    player->playVideoWithCameraId("CAM");
    EXPECT_EQ(calls(2), (std::vector<std::string>{c.play, "audio CAM"})) << "the camera has a microphone";
    EXPECT_TRUE(player->isStreamStarted());
    EXPECT_FALSE(player->isPlaying()) << "no picture yet";
    EXPECT_TRUE(player->isPlayerAudioPlaying());
    player->PlayerStop();
    // Stopping ends video and audio alike.
    EXPECT_EQ(calls(2), (std::vector<std::string>{"stop CAM", "audio-stop CAM"}));
  }
}

TEST_F(PlayerRig, CameraNotConnectedGetsNothingAndTheOverlayStays) {
  player->StatusView()->showStatus(1, QStringLiteral("Preparing video..."));
  // OTHER was never connected, so nothing must be sent and the overlay keeps its text.
  player->playVideoWithCameraId("OTHER");
  EXPECT_TRUE(quiet().empty());
  ASSERT_TRUE(player->StatusView()->shownLabel());
  EXPECT_EQ(player->StatusView()->shownLabel()->text(), "Preparing video...");
}

TEST_F(PlayerRig, CameraLeftBeforeItsFirstPictureIsStopped) {
  connect("CAM");
  connect("OTHER");
  player->playVideoWithCameraId("CAM");
  calls(2);
  // The user picks another camera before a picture came: the owners reset
  // the player, then start the next camera.
  player->reSetPlayParam();
  // The reset stops CAM, which had no picture yet, before OTHER starts; OTHER gets no audio
  // request.
  player->playVideoWithCameraId("OTHER");
  const auto sent = calls(3);
  EXPECT_EQ(sent, (std::vector<std::string>{"stop CAM", "audio-stop CAM", "play OTHER -1"}))
      << "OTHER has no microphone";
  // A pause stops only the video, because OTHER had no audio started.
  player->PlayerPause();
  EXPECT_EQ(calls(1), std::vector<std::string>{"stop OTHER"});
  EXPECT_FALSE(player->isPlaying());
  // After the pause, a stop sends nothing more.
  player->PlayerStop();
  EXPECT_TRUE(quiet().empty()) << "stopped once only";
}

TEST_F(PlayerRig, AudioReplySetsUpTheOutputWithinItsBytes) {
  connect("CAM");
  player->playVideoWithCameraId("CAM");
  calls(2);
  struct Case {
    std::vector<std::uint8_t> payload;
    std::int32_t bits, rate;
  };
  // Bytes 4 and 5 are the rate, low byte first (0x3E80 is 16000), and byte 6 is the sample bits; a
  // seven-byte or empty reply is not read, so 16 and 16000 remain.
  const std::vector<Case> cases = {
      {{0, 0, 0, 0, 0x00, 0x00, 8, 1}, 8, 0},
      {{0, 0, 0, 0, 0x80, 0x3E, 16, 1}, 16, 16000},
      {{0, 0, 0, 0, 0x40, 0x1F, 16}, 16, 16000},  // seven bytes: not read
      {{}, 16, 16000},
  };
  for (const Case& c : cases) {
    message("CAM", session::wire::E_MSG_AUDIO_START_RESP, c.payload);
    EXPECT_EQ(player->audioformat(), c.bits) << c.payload.size();
    EXPECT_EQ(player->audioSampleRate(), c.rate) << c.payload.size();
  }
  // Another camera's reply, and short wake-up, parameter and status messages, change nothing.
  message("OTHER", session::wire::E_MSG_AUDIO_START_RESP, {0, 0, 0, 0, 0x40, 0x1F, 8, 1});
  EXPECT_EQ(player->audioformat(), 16);
  for (const std::uint32_t type :
       {session::wire::E_MSG_WAKEUP_RESP, session::wire::E_MSG_DEV_PARAM, session::wire::E_MSG_CONN_STATUS})
    message("CAM", type, {});
  message("CAM", session::wire::E_MSG_DEV_PARAM, std::vector<std::uint8_t>(16, 1));
  // Runs whatever these messages queued, then checks that nothing reached the bridge.
  queue.run(0);
  EXPECT_TRUE(quiet().empty());
}

TEST_F(PlayerRig, WakeUpReplyRestartsOnTheMainQueue) {
  connect("OTHER");
  player->playVideoWithCameraId("OTHER");
  EXPECT_EQ(calls(1), std::vector<std::string>{"play OTHER -1"});
  // The reply comes from another thread, as the bridge's receive thread would send it.
  std::thread receive([this] { message("OTHER", session::wire::E_MSG_WAKEUP_RESP, {0}); });
  receive.join();
  EXPECT_TRUE(quiet().empty()) << "nothing happens on the receive thread";
  // Only on the main queue does the restart happen; this time it asks for audio, which the first
  // start of OTHER did not.
  queue.run(0);
  EXPECT_EQ(calls(3), (std::vector<std::string>{"stop OTHER", "play OTHER -1", "audio OTHER"}))
      << "audio without the microphone test";
  // A reply whose first byte is 1 causes no restart.
  message("OTHER", session::wire::E_MSG_WAKEUP_RESP, {1});
  queue.run(0);
  EXPECT_TRUE(quiet().empty());

  auto tile = makePlayer(true);
  tile->playVideoWithCameraId("OTHER");
  calls(1);
  message("OTHER", session::wire::E_MSG_WAKEUP_RESP, {0});
  queue.run(0);
  // Waits for both players' restart calls; the play command must appear twice and audio once.
  const auto sent = calls(5);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "play OTHER -1"), 2) << "both players restarted";
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "audio OTHER"), 1) << "the tile asks for no audio";
}

TEST_F(PlayerRig, OnlyItsCamerasPacketsReachThePictureAndTheFirstClearsTheOverlay) {
  connect("CAM");
  player->StatusView()->showStatus(1, QStringLiteral("Preparing video..."));
  player->playVideoWithCameraId("CAM");
  const auto video = frames(40);
  // Another camera's, headless, zero-led and truncated packets are dropped.
  for (const auto& p : video) packet("OTHER", p);
  for (const auto& p : video) {
    auto zero = p;
    // A packet whose first byte is zeroed is dropped, and so is one cut to 20 bytes.
    zero[0] = 0;
    packet("CAM", zero);
    packet("CAM", std::vector<std::uint8_t>(p.begin(), p.begin() + 20));
  }
  // 300 ms for any dropped packet to have reached the picture if it were going to.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(pictures->count(), 0);
  EXPECT_EQ(events.starts, 0);

  for (const auto& p : video) packet("CAM", p);
  ASSERT_TRUE(test::eventually([&] { return pictures->count() > 0; }, 20s));
  EXPECT_EQ(pictures->size(), QSize(320, 240));
  EXPECT_TRUE(player->isPlaying());
  EXPECT_EQ(events.starts, 1);
  // The start callback comes on the render thread, so the overlay is cleared only when the main
  // queue runs.
  EXPECT_FALSE(events.startOnMain) << "sent from the render thread";
  queue.run(0);
  EXPECT_FALSE(player->StatusView()->shownLabel()) << "the overlay is cleared on the main queue";
}

// The first picture of a start tells the window its width, and 4 s on the
// camera's cover is taken from the stream; both are said in the player's
// notification centre.
TEST_F(PlayerRig, FirstPictureAnnouncesItsWidthAndTheCoverFollowsFourSecondsOn) {
  test::TempDir dir;
  account::UserProfileEnvironment environment;
  environment.userName = [] { return std::optional<std::string>("tester"); };
  environment.documents = [&dir] { return dir.path() / "documents"; };
  environment.pictures = [&dir] { return dir.path() / "pictures"; };
  environment.videos = [&dir] { return dir.path() / "videos"; };
  // The environment is global; Restore puts it back even when an assertion ends the test early.
  account::UserProfileManager::setEnvironment(environment);
  struct Restore {
    ~Restore() { account::UserProfileManager::setEnvironment({}); }
  } restore;
  std::mutex mutex;
  std::vector<std::string> notices;
  // The observer listens to every name and keeps only these two, under a mutex, since it may be
  // called off the main thread.
  const auto subscription = center.addObserver("", std::nullopt, [&](const platform::Notification& n) {
    if (n.name != "kShouldchangeWindowSize" && n.name != "kCameraPreviewNeedUpdate") return;
    std::lock_guard lock(mutex);
    notices.push_back(n.name + "=" + n.object.value_or(""));
  });
  const auto said = [&] {
    std::lock_guard lock(mutex);
    return notices;
  };

  connect("CAM");
  player->playVideoWithCameraId("CAM");
  const auto video = frames(40);
  // Only half the frames are sent first, so the cover needs the later half.
  const std::size_t half = video.size() / 2;
  ASSERT_GT(half, 1u);
  for (std::size_t i = 0; i < half; ++i) packet("CAM", video[i]);
  ASSERT_TRUE(test::eventually([&] { return pictures->count() > 0; }, 20s));
  queue.run(0);
  // The first picture announces the stream's width, 320.
  EXPECT_EQ(said(), std::vector<std::string>{"kShouldchangeWindowSize=320"});

  const auto cover = dir.path() / "documents" / "tester" / "cover" / "CAM.jpg";
  // At 3900 the cover is not yet taken; 100 more make the 4000, the four seconds.
  queue.run(3900);
  EXPECT_FALSE(std::filesystem::exists(cover));
  queue.run(100);
  for (std::size_t i = half; i < video.size(); ++i) packet("CAM", video[i]);
  ASSERT_TRUE(test::eventually([&] { return said().size() > 1; }, 20s));
  EXPECT_EQ(said().back(), "kCameraPreviewNeedUpdate=");
  // The cover is a JPEG at the stream's 320x240.
  EXPECT_EQ(media::test::capture("identify -format '%m %w %h' '" + cover.string() + "'"), "JPEG 320 240");
}

TEST_F(PlayerRig, SubDeviceCameraIsMatchedByTheIdInItsHead) {
  connect("GW");
  player->playVideoWithCameraId("SUB3");
  // Under the gateway's id, named by the head: taken. Under its own id
  // without the name: not.
  for (const auto& p : frames(40)) packet("SUB3", p);
  // 300 ms for packets under SUB3's own id to have reached the picture if they were going to.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(pictures->count(), 0);
  for (const auto& p : frames(40, "SUB3")) packet("GW", p);
  EXPECT_TRUE(test::eventually([&] { return pictures->count() > 0; }, 20s));
}

TEST_F(PlayerRig, SecondPlayerKeepsOnlyItsOwnCamera) {
  connect("CAM");
  connect("OTHER");
  // Saved before the tile is made, because its view replaces `pictures`.
  PictureLog* first = nullptr;
  player->playVideoWithCameraId("CAM");
  first = pictures;
  auto tile = makePlayer(true);
  tile->playVideoWithCameraId("OTHER");
  for (const auto& p : frames(40)) packet("OTHER", p);
  EXPECT_TRUE(test::eventually([&] { return pictures->count() > 0; }, 20s));
  // The first player, watching CAM, gets none of OTHER's pictures.
  EXPECT_EQ(first->count(), 0);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_TRUE(tile->isPlaying());
}

// A sign-out empties the manager's observer tables under every player; a
// tile whose owner never reset its player still gets the next account's
// pictures.
TEST_F(PlayerRig, PlayerGetsPacketsAgainAfterASignOutEmptiedTheTables) {
  auto tile = makePlayer(true);
  connect("CAM");
  tile->playVideoWithCameraId("CAM");
  calls(1);
  // Clean empties the manager's observer tables, as a sign-out does.
  tile->PlayerStop();
  manager->Clean();
  ASSERT_EQ(manager->observerCount(), 0u);

  manager->loadCameras();
  connect("CAM");
  // The reset comes before the tile is started again for the next account.
  tile->reSetPlayParam();
  tile->playVideoWithCameraId("CAM");
  calls(1);
  for (const auto& p : frames(40)) packet("CAM", p);
  EXPECT_TRUE(test::eventually([&] { return pictures->count() > 0; }, 20s));
  EXPECT_TRUE(tile->isPlaying());
}

TEST_F(PlayerRig, PointerOverTheTrackedAreaIsReported) {
  player->show();
  player->activateWindow();
  // The window must be active for the synthesised pointer events to arrive.
  ASSERT_TRUE(QTest::qWaitForWindowActive(player.get()));
  // The area covers y from 0 to 300: (100, 100) enters, (200, 120) stays inside, (200, 330)
  // leaves, (10, 10) enters again and leaving the widget gives the last out.
  player->updateTrackingArea(QRect(0, 0, 640, 300));
  test::move(*player, {100, 100});
  test::move(*player, {200, 120});
  test::move(*player, {200, 330});  // over the player, outside the area
  test::move(*player, {10, 10});
  test::leave(*player);
  EXPECT_EQ(events.pointer, (std::vector<std::string>{"in", "out", "in", "out"}));
}

}  // namespace
}  // namespace norvale::ui
