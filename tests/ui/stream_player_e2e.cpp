// The live player's stream-player path with libVLC in process on an X
// server: a file plays and is recorded, the recording is moved into the
// user's recordings folder and read back by ffprobe, and an address whose
// peer is gone is restarted three times before the player gives up.
#include <QApplication>
#include <QLabel>
#include <QThread>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "../media/video_streams.h"
#include "account/user_profile_manager.h"
#include "platform/main_queue.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "ui/player/kr_indicator_view.h"
#include "ui/player/video_player_vc.h"
#include "ui/player/vlc_stream_player.h"

namespace norvale::ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs the event loop and the main queue until `done` holds (a hang guard).
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
  // The deadline is fixed once on the steady clock, so changes to the wall clock neither stretch
  // nor cut the wait; with the default 20 s and a 10 ms sleep, the loop makes at most about 2000
  // passes.
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    // Qt events are pumped before the main queue is drained, and `done` is tested only after both,
    // so a condition that queued work sets is seen in the same pass.
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    platform::MainQueue::shared().runUntilIdle();
    if (done()) return true;
    QThread::msleep(10);
  }
  // One last check after the deadline, so a condition met during the final sleep still counts as
  // success.
  return done();
}

// Counts the player's start, stop and retry callbacks; the counters are atomic so reading them is
// well defined whichever thread the player calls from.
struct Events final : VideoPlayerDelegate {
  std::atomic<int> starts{0}, stops{0}, retries{0};
  void VideoPlayerEventVideoStart() override { ++starts; }
  void VideoPlayerEventVideoStoped() override { ++stops; }
  void VideoPlayerEventRetryAction() override { ++retries; }
};

// A 20-second H.264 + AAC clip, as a camera's stream would carry.
fs::path clip() {
  // A 320x240 test pattern at 25 fps with a 440 Hz tone; the first test expects ffprobe to report
  // "h264,320" and "aac", so codec and width here must stay in step with it. At 25 fps, -g 25 puts
  // a key frame every second, and -bf 0 leaves out B-frames.
  return media::test::make_stream("stream_clip.mp4", "testsrc=size=320x240:rate=25", 0,
                                  "-f lavfi -i sine=frequency=440:sample_rate=16000 -t 20 -c:v libx264 "
                                  "-pix_fmt yuv420p -g 25 -bf 0 -c:a aac -ar 16000 -ac 1 -f mp4");
}

// A loopback port nobody listens on.
int closedPort() {
  // Binding to port 0 lets the kernel pick a free loopback port, getsockname reads back which one,
  // and the socket is closed without ever listening, so a connection to that port is refused.
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(s);
  // sin_port is in network byte order, hence ntohs.
  return ntohs(a.sin_port);
}

// Whether this libVLC has an RTSP client: Debian's packages build it
// without one (its live555 plugin), so RTSP addresses cannot open there.
bool libvlcHasRtspClient() {
  // Looks for the live555 plugin under demux or access in each of these plugin directories; the
  // first hit returns true.
  for (const char* dir :
       {"/usr/lib/x86_64-linux-gnu/vlc/plugins", "/usr/lib/vlc/plugins", "/usr/local/lib/vlc/plugins"})
    if (fs::exists(fs::path(dir) / "demux" / "liblive555_plugin.so") ||
        fs::exists(fs::path(dir) / "access" / "liblive555_plugin.so"))
      return true;
  return false;
}

// GStreamer's RTSP server on loopback, serving `file`; its port, or 0.
int startRtspPeer(test::ChildProcess& peer, const fs::path& file) {
  // A peer that fails to start gives 0 at once, without waiting for a ready line.
  if (!peer.Start({"/usr/bin/python3", std::string(NORVALE_SOURCE_DIR) + "/tools/rtsppeer/rtsp_peer.py",
                   "--file", file.string()},
                  {}))
    return 0;
  // The peer announces its port on a line beginning "ready "; the number after that 6-character
  // prefix is parsed, so "ready 8554" gives 8554, and no such line gives 0.
  const std::string ready = peer.LineStartingWith("ready ", 20000);
  return ready.empty() ? 0 : std::stoi(ready.substr(6));
}

// Each test gets a fresh VideoPlayerVC, shown at 640x360, with Events as its delegate. Members are
// destroyed in reverse order, so the player goes before the Events its delegate pointer refers to.
class StreamPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before loadView, the order the device-session rig, which passes true, also keeps.
    player.setIsPrivateStream(false);
    player.loadView();
    player.setDelegate(&events);
    player.resize(640, 360);
    player.show();
    // The first assertion keeps a null player() from being dereferenced by the second; an invalid
    // player means libVLC could not load, reported with the package it needs.
    ASSERT_TRUE(player.player());
    ASSERT_TRUE(player.player()->isValid()) << "libVLC needs vlc-plugin-base";
  }
  Events events;
  VideoPlayerVC player;
};

TEST_F(StreamPlayer, PlaysAFileAndRecordsItIntoTheRecordingsFolder) {
  const fs::path file = clip();
  ASSERT_TRUE(fs::exists(file));
  test::TempDir home;
  // The profile folders live under a temporary home, so recording and moving touch nothing of the
  // real user's; the lambdas capture `home` by reference, and it is declared first, so it outlives
  // `folders`.
  account::UserProfileManager folders({[] { return std::optional<std::string>("viewer"); },
                                       [&] { return home.path() / "data"; },
                                       [&] { return home.path() / "pictures"; },
                                       [&] { return home.path() / "videos"; },
                                       {},
                                       &platform::MainQueue::shared()});

  // The overlay is shown before play so the test can see the first picture clear it.
  player.StatusView()->showStatus(1, QStringLiteral("Preparing video..."));
  player.playWithLocalPath(file.string());
  ASSERT_TRUE(pumpUntil([&] { return events.starts > 0; }));
  EXPECT_TRUE(player.isPlaying());
  EXPECT_FALSE(player.StatusView()->shownLabel()) << "the first picture clears the overlay";

  // value() throws on an empty optional, which fails the test rather than recording to an empty
  // path.
  const std::string temp = folders.cameraVideoRecordTempPath().value();
  player.PlayerVideoRecord(temp);
  // The recording name is read straight after the record starts, and it must sit directly in the
  // temp folder.
  const std::string recording = player.player()->recordingFile();
  ASSERT_FALSE(recording.empty());
  EXPECT_EQ(fs::path(recording).parent_path(), fs::path(temp));
  // Waiting for more than 20000 bytes makes sure media data reached the file, not just that it was
  // created.
  ASSERT_TRUE(pumpUntil([&] { return fs::exists(recording) && fs::file_size(recording) > 20000; }));
  player.PlayerStop();
  // A stop the owner asks for still reports a stop, and the overlay then shows the
  // interrupted-network text.
  ASSERT_TRUE(pumpUntil([&] { return events.stops > 0; })) << "a stop by the owner ends the player";
  ASSERT_TRUE(player.StatusView()->shownLabel());
  EXPECT_EQ(player.StatusView()->shownLabel()->text(), "The network was interrupted");

  // The move happens asynchronously, so the recordings folder is polled below rather than read
  // once.
  folders.renameVideoFileName();
  const fs::path recordings = folders.cameraVideoRecordPath().value();
  fs::path moved;
  ASSERT_TRUE(pumpUntil([&] {
    // The last .mov file the iteration meets is taken as the moved recording.
    for (const auto& e : fs::directory_iterator(recordings))
      if (e.path().extension() == ".mov") moved = e.path();
    return !moved.empty();
  }));
  // The 20 characters after the "vlc-record-" prefix of the recorded name must reappear after
  // "Norvale-record-" in the moved name, so the move keeps the recording's stamp.
  const std::string stamp =
      fs::path(recording).filename().string().substr(std::string("vlc-record-").size(), 20);
  EXPECT_EQ(moved.filename().string(), "Norvale-record-" + stamp + ".mov");
  // With csv=p=0, ffprobe prints one line per stream without a section prefix: "codec,width" for
  // video, and the codec with an empty width for audio, hence the searches for "h264,320" and
  // "aac".
  const std::string probe = media::test::capture(
      "ffprobe -v error -show_entries stream=codec_name,width -of csv=p=0 '" + moved.string() + "'");
  EXPECT_NE(probe.find("h264,320"), std::string::npos) << probe;
  EXPECT_NE(probe.find("aac"), std::string::npos) << probe;
}

TEST_F(StreamPlayer, AddressWhosePeerIsGoneIsRestartedThreeTimesThenGivenUp) {
  player.playWithUrl("rtsp://127.0.0.1:" + std::to_string(closedPort()) + "/live");
  // 60 s leaves room for three refused restarts before the player gives up and reports a stop.
  ASSERT_TRUE(pumpUntil([&] { return events.stops > 0; }, 60s));
  EXPECT_EQ(player.retryCount(), 3) << "three restarts before giving up";
  EXPECT_EQ(events.starts, 0);
  EXPECT_FALSE(player.isPlaying());
  // After giving up, the player shows a retry button instead of retrying on its own.
  ASSERT_TRUE(player.StatusView()->shownRetryButton());
  player.StatusView()->retryBtnPressed();
  // Pressing it only notifies the delegate once; the retry count stays with the player.
  EXPECT_EQ(events.retries, 1) << "the owner decides what to restart";

  // A disabled player takes no address.
  player.Disable();
  // Sent to a disabled player, this address should start no attempt, which the unchanged count of
  // 3 confirms.
  player.playWithUrl("rtsp://127.0.0.1:1/live");
  // A condition that never holds turns pumpUntil into a plain 300 ms wait, letting any queued work
  // run; its result is ignored on purpose.
  pumpUntil([] { return false; }, 300ms);
  EXPECT_EQ(player.retryCount(), 3);
}

TEST_F(StreamPlayer, RtspPeerPlaysRecordsAndIsGivenUpWhenItGoes) {
  test::ChildProcess peer;
  const int port = startRtspPeer(peer, clip());
  // 0 means the peer could not start or never printed its ready line.
  ASSERT_GT(port, 0);
  const std::string address = "rtsp://127.0.0.1:" + std::to_string(port) + "/live";
  // The peer serves H.264 and AAC over TCP, as ffprobe reads it.
  const std::string probe = media::test::capture(
      "ffprobe -v error -rtsp_transport tcp -show_entries stream=codec_name -of csv=p=0 '" + address + "'");
  // The stream is probed with ffprobe first, so a failing peer is told apart from a failing
  // player.
  EXPECT_NE(probe.find("h264"), std::string::npos) << probe;
  EXPECT_NE(probe.find("aac"), std::string::npos) << probe;
  // The skip comes after the peer checks, so the peer is still tested where libVLC cannot open
  // RTSP.
  if (!libvlcHasRtspClient()) GTEST_SKIP() << "this libVLC has no RTSP client (no live555 plugin)";

  player.playWithUrl(address);
  ASSERT_TRUE(pumpUntil([&] { return events.starts > 0; }));
  EXPECT_TRUE(player.isPlaying());
  test::TempDir temp;
  // Unlike the file test, the recording goes straight into a temporary folder with no later move.
  player.PlayerVideoRecord(temp.path().string());
  const std::string recording = player.player()->recordingFile();
  ASSERT_TRUE(pumpUntil([&] { return fs::exists(recording) && fs::file_size(recording) > 20000; }));
  // A stream that plays has needed no restart.
  EXPECT_EQ(player.retryCount(), 0);

  // Killing the peer makes the stream end; 90 s covers noticing that plus three restarts that
  // cannot connect.
  peer.Kill();
  ASSERT_TRUE(pumpUntil([&] { return events.stops > 0; }, 90s));
  EXPECT_EQ(player.retryCount(), 3);
  ASSERT_TRUE(player.StatusView()->shownRetryButton());
}

}  // namespace
}  // namespace norvale::ui
