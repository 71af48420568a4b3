// The player's picture output driven by the real pipeline with the simulated
// camera's H.264: the picture on the video view, the first-picture actions
// and the cover, snapshots and recordings on disk (checked with ImageMagick
// and ffprobe), the window-size notice, and malformed pictures from the
// render thread.
#include "ui/video/player_picture_output.h"

#include <QTest>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../pixels.h"
#include "account/user_profile_manager.h"
#include "media/pipeline/av_head.h"
#include "media/pipeline/yf_handle_av_data.h"
#include "media/video/h264_decoder.h"
#include "platform/notification_center.h"
#include "simcamera/camera_media.h"
#include "support/eventually.h"
#include "support/temp_dir.h"
#include "ui/video/gl_picture_view.h"
#include "ui/video/video_gl_view.h"

namespace norvale::ui {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// Runs a shell command and returns everything it printed to standard output, or an empty string
// when popen fails.
std::string run(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char chunk[256];
    while (std::fgets(chunk, sizeof chunk, pipe)) out += chunk;
    pclose(pipe);
  }
  return out;
}

std::vector<fs::path> filesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  // The error_code overload turns a missing folder into an empty list instead of an exception.
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file()) files.push_back(entry.path());
  return files;
}

const simcamera::CameraMedia& cameraMedia() {
  // Made on first use and shared by every test in the process; when making it fails, the reason is
  // added as a test failure.
  static const std::shared_ptr<const simcamera::CameraMedia> media = [] {
    std::string error;
    auto made = simcamera::CameraMedia::make({}, &error);
    if (!made) ADD_FAILURE() << error;
    return made;
  }();
  return *media;
}

// Wraps one frame the way the camera sends it: a header of kAVHeadSize bytes (frameType 0 for key
// frames, 1 otherwise, at 15 frames a second) followed by the H.264 payload.
std::vector<std::uint8_t> packet(const simcamera::VideoFrame& frame, std::uint64_t timestamp) {
  std::vector<std::uint8_t> bytes(media::kAVHeadSize + frame.bytes.size());
  media::AVHead head;
  head.codec = media::kAVCodecH264;
  head.timestamp_ms = timestamp;
  head.frameType = frame.key ? 0 : 1;
  head.frameRate = 15;
  head.payloadSize = static_cast<std::int32_t>(frame.bytes.size());
  media::writeAVHead(std::span<std::uint8_t, media::kAVHeadSize>(bytes.data(), media::kAVHeadSize), head);
  std::copy(frame.bytes.begin(), frame.bytes.end(), bytes.begin() + media::kAVHeadSize);
  return bytes;
}

// BT.601 video range, as the standard gives it.
QColor reference(int y, int cb, int cr) {
  // Removes the video-range offsets and scales: luma 16..235 and chroma 16..240 around 128 become
  // full range. For example, Y 235 with Cb and Cr at 128 gives l 255, u = v = 0, and white.
  const double l = 255.0 / 219.0 * (y - 16), u = 255.0 / 224.0 * (cb - 128), v = 255.0 / 224.0 * (cr - 128);
  // Green follows from the luma weights 0.299, 0.587 and 0.114 once red and blue are known.
  const double r = l + 1.402 * v, b = l + 1.772 * u, g = (l - 0.299 * r - 0.114 * b) / 0.587;
  auto clip = [](double c) { return static_cast<int>(std::lround(std::clamp(c, 0.0, 255.0))); };
  return QColor(clip(r), clip(g), clip(b));
}

class PictureOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    // The overwrite flag 0 keeps an ALSOFT_DRIVERS value already set; otherwise audio goes to the
    // null driver.
    setenv("ALSOFT_DRIVERS", "null", 0);
    ASSERT_FALSE(cameraMedia().video(0).empty());
    account::UserProfileEnvironment environment;
    environment.userName = [] { return std::optional<std::string>("tester"); };
    // The profile folders point into the test's TempDir, so covers land under
    // documents/tester/cover.
    environment.documents = [this] { return dir.path() / "documents"; };
    environment.pictures = [this] { return dir.path() / "pictures"; };
    environment.videos = [this] { return dir.path() / "videos"; };
    account::UserProfileManager::setEnvironment(environment);
    // An empty name with no object subscribes to every notice. Each one is stored as name=object
    // so noticesNamed can filter by prefix, and the mutex guards the list against concurrent
    // callbacks.
    subscriptions.push_back(platform::NotificationCenter::defaultCenter().addObserver(
        "", std::nullopt, [this](const platform::Notification& n) {
          std::lock_guard lock(mutex);
          notices.push_back(n.name + "=" + n.object.value_or(""));
        }));

    view = std::make_unique<VideoGLView>();
    view->resize(320, 240);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    pipeline = std::make_shared<media::YFHandleAVData>();
    PlayerPictureOutput::Events events;
    events.videoStarted = [this] { ++started; };
    events.hideHUD = [this] { ++hidden; };
    events.recordingChanged = [this](bool on) {
      std::lock_guard lock(mutex);
      recording.push_back(on);
    };
    // The output draws into the shown view through a GLPictureView and reports to the counters and
    // the recording list above.
    output = PlayerPictureOutput::create(pipeline, std::make_shared<GLPictureView>(*view), {}, events);
    output->setCameraID("CAM1");
  }
  void TearDown() override {
    // Playback stops before anything it feeds is released, and the environment is reset so later
    // tests do not see this test's folders.
    pipeline->stopPlayVideo();
    output.reset();
    pipeline.reset();
    view.reset();
    subscriptions.clear();
    account::UserProfileManager::setEnvironment({});
  }

  // Sends frames [from, to) of the camera's stream `size`, each as the
  // camera would, and waits until the pipeline has shown the last.
  void feed(std::size_t size, std::size_t from, std::size_t to) {
    const auto& frames = cameraMedia().video(size);
    for (std::size_t i = from; i < to; ++i) {
      // Each frame advances 66 ms, about 15 frames a second, matching frameRate in the header.
      timestamp += 66;
      // Indices past the end of the stream wrap to its start, so any range can be fed.
      const auto bytes = packet(frames[i % frames.size()], timestamp);
      pipeline->handleAVDataWithSNCode("CAM1", bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
    const std::uint64_t last = timestamp;
    ASSERT_TRUE(test::eventually([&] { return pipeline->videoPosition() == last; }, seconds(20)));
  }
  std::vector<std::string> noticesNamed(const std::string& name) {
    std::lock_guard lock(mutex);
    std::vector<std::string> found;
    for (const std::string& n : notices)
      if (n.rfind(name + "=", 0) == 0) found.push_back(n.substr(name.size() + 1));
    return found;
  }

  test::TempDir dir;
  std::unique_ptr<VideoGLView> view;
  std::shared_ptr<media::YFHandleAVData> pipeline;
  std::shared_ptr<PlayerPictureOutput> output;
  std::vector<platform::Subscription> subscriptions;
  std::mutex mutex;
  std::vector<std::string> notices;
  std::vector<bool> recording;
  std::atomic<int> started{0};
  std::atomic<int> hidden{0};
  std::uint64_t timestamp = 1'700'000'000'000ull;
};

TEST_F(PictureOutput, TheCamerasPictureReachesTheViewAndTheCoverFollowsFourSecondsLater) {
  test::ManualMainQueue main;
  pipeline->startPlayVideo();
  feed(0, 0, 1);
  EXPECT_EQ(started, 1);
  // started is counted while feed runs alone, but hideHUD only arrives once the main queue runs.
  main.run(0);
  EXPECT_EQ(hidden, 1);
  // The first picture announces its width, 320, exactly once.
  EXPECT_EQ(noticesNamed("kShouldchangeWindowSize"), std::vector<std::string>{"320"});

  // The view shows the key frame as our own decoder makes it.
  media::CH264Decoder decoder(27);
  ASSERT_EQ(decoder.decode(cameraMedia().video(0)[0].bytes, 0), media::DecodeResult::kPicture);
  std::vector<std::uint8_t> yuv(decoder.yuv_size());
  ASSERT_TRUE(decoder.GetYUVBuffer(yuv));
  // Scaling to 320 x 240 lines framebuffer pixels up with the decoded planes, whatever size the
  // framebuffer has.
  const QImage shot = view->grabFramebuffer().scaled(320, 240);
  auto luma = [&](int x, int y) { return int{yuv[static_cast<std::size_t>(y * 320 + x)]}; };
  int checked = 0;
  // A sparse grid of about 10 rows by 11 columns, starting at 7 so the neighbours at ±1 stay
  // inside the picture.
  for (int y = 7; y < 233; y += 23)
    for (int x = 7; x < 313; x += 29) {
      // Away from where the moving pattern wraps from white to black.
      if (std::abs(luma(x + 1, y) - luma(x - 1, y)) > 8 || std::abs(luma(x, y + 1) - luma(x, y - 1)) > 8)
        continue;
      // The chroma planes are 160 x 120, one sample per 2 x 2 block; for example, x 36, y 30 reads
      // index 15 * 160 + 18 = 2418.
      const std::size_t c = static_cast<std::size_t>((y / 2) * 160 + x / 2);
      // U follows the 320 x 240 luma plane, and V follows the 160 x 120 U plane.
      const QColor want = reference(luma(x, y), yuv[320 * 240 + c], yuv[320 * 240 + 160 * 120 + c]);
      EXPECT_TRUE(test::near(shot.pixelColor(x, y), want, 4))
          << x << "," << y << ": " << test::hex(shot.pixelColor(x, y)) << " instead of " << test::hex(want);
      ++checked;
    }
  // More than 30 points must survive the edge filter, so the colour check cannot pass on nearly
  // nothing.
  EXPECT_GT(checked, 30);

  const fs::path cover = dir.path() / "documents" / "tester" / "cover" / "CAM1.jpg";
  // The cover is due 4 s after the start: frames fed at 3.9 s still write none, while those fed at
  // 4.0 s do.
  main.run(3900);
  feed(0, 1, 3);
  EXPECT_FALSE(fs::exists(cover));
  main.run(100);
  feed(0, 3, 5);
  ASSERT_TRUE(
      test::eventually([&] { return !noticesNamed("kCameraPreviewNeedUpdate").empty(); }, seconds(10)));
  EXPECT_EQ(run("identify -format '%m %w %h' '" + cover.string() + "'"), "JPEG 320 240");
  EXPECT_TRUE(filesIn(cover.parent_path() / "temp").empty());
  // Later frames do not start the video a second time.
  EXPECT_EQ(started, 1);
}

TEST_F(PictureOutput, AStartStoppedWithinFourSecondsLeavesTheCoverAlone) {
  test::ManualMainQueue main;
  pipeline->startPlayVideo();
  feed(0, 0, 2);
  // Stopping before 4 s cancels the pending cover, so frames fed after the 4.1 s mark write
  // nothing.
  output->setPlaying(false);
  main.run(4100);
  feed(0, 2, 5);
  EXPECT_TRUE(noticesNamed("kCameraPreviewNeedUpdate").empty());
  EXPECT_FALSE(fs::exists(dir.path() / "documents" / "tester" / "cover" / "CAM1.jpg"));
}

TEST_F(PictureOutput, SnapshotRecordingAndAWidthChangeThroughThePipeline) {
  test::ManualMainQueue main;
  // Stream 0 is declared as 320 x 240 before playback starts.
  media::tagMSG_DEV_PARAM_SET info;
  info.v_nWidth[0] = 320;
  info.v_nHeight[0] = 240;
  pipeline->setupDeviceParamInfo(&info);
  pipeline->startPlayVideo();
  feed(0, 0, 1);

  const fs::path snaps = dir.path() / "snaps";
  fs::create_directories(snaps);
  output->saveSnnapShotPath(snaps.string(), 0, 0);
  const fs::path movie = dir.path() / "movie.mp4";
  // A negative result is a failure; frames 1 to 9 then go into the movie.
  ASSERT_GE(output->beginRecord(movie.string()), 0);
  EXPECT_TRUE(output->isVideoRecording());
  feed(0, 1, 10);
  EXPECT_EQ(output->stopVideoRecording(), 0);
  EXPECT_FALSE(output->isVideoRecording());

  ASSERT_TRUE(test::eventually([&] { return !noticesNamed("kShowSnapAnimationNotificationName").empty(); }));
  const std::vector<fs::path> shots = filesIn(snaps);
  ASSERT_EQ(shots.size(), 1u);
  // The snapshot notice carries the file's full path as its object.
  EXPECT_EQ(noticesNamed("kShowSnapAnimationNotificationName"), std::vector<std::string>{shots[0].string()});
  EXPECT_EQ(run("identify -format '%m %w %h' '" + shots[0].string() + "'"), "JPEG 320 240");
  EXPECT_EQ(run("ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 '" +
                movie.string() + "'"),
            "h264,320,240\n");
  {
    std::lock_guard lock(mutex);
    // recordingChanged fired once on begin and once on stop, in that order.
    EXPECT_EQ(recording, (std::vector<bool>{true, false}));
  }

  // The camera switches to its smaller stream: one notice, one rebuild.
  main.run(0);
  const std::uint64_t rebuilds = view->rebuildCount();
  feed(1, 0, 5);
  main.run(0);
  // Grabbing draws the view, so the picture size and rebuild count reflect the 160 x 120 frames.
  view->grabFramebuffer();
  EXPECT_EQ(noticesNamed("kShouldchangeWindowSize"), (std::vector<std::string>{"320", "160"}));
  EXPECT_EQ(view->pictureSize(), QSize(160, 120));
  EXPECT_EQ(view->rebuildCount(), rebuilds + 1);
  EXPECT_EQ(output->videoWidth(), 160);
}

TEST_F(PictureOutput, PicturesShortOfTheirSizeAreDroppedOnTheRenderThread) {
  test::ManualMainQueue main;
  const int w = 64, h = 48;
  // Every byte is 200, so a drawn picture cannot look black at its centre.
  const auto good = std::make_shared<const std::vector<std::uint8_t>>(pictureBytes(w, h), std::uint8_t{200});
  // An odd size as the decoder writes it: 65*49 luma bytes and two 32 x 24
  // chroma planes, fewer than 65*49*3/2.
  const int ow = 65, oh = 49;
  const std::size_t odd_bytes = 65 * 49 + 2 * 32 * 24;
  const auto odd = std::make_shared<const std::vector<std::uint8_t>>(odd_bytes, std::uint8_t{200});
  const auto odd_short = std::make_shared<const std::vector<std::uint8_t>>(odd_bytes - 1, std::uint8_t{200});
  struct Case {
    const char* what;
    media::ByteBuffer data;
    std::int64_t claimed;
    int w, h;
    bool drawn;
  };
  // Each case gives the buffer, the claimed byte count and the size; only cases where both the
  // buffer and the claim cover the size are drawn.
  const Case cases[] = {
      {"a whole picture", good, static_cast<std::int64_t>(good->size()), w, h, true},
      {"the height grows but the bytes do not", good, static_cast<std::int64_t>(good->size()) * 2, w, 2 * h,
       false},
      {"the claimed count is short", good, static_cast<std::int64_t>(good->size()) - 1, w, h, false},
      {"width 0", good, 0, 0, h, false},
      {"height 0", good, 0, w, 0, false},
      {"no data", nullptr, static_cast<std::int64_t>(good->size()), w, h, false},
      {"a whole picture of odd size", odd, static_cast<std::int64_t>(odd_bytes), ow, oh, true},
      {"an odd size one byte short", odd_short, static_cast<std::int64_t>(odd_bytes), ow, oh, false},
      {"an odd size claiming a byte less", odd, static_cast<std::int64_t>(odd_bytes) - 1, ow, oh, false},
  };
  std::uint64_t dropped = 0;
  QSize shown;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto presented = view->sink()->counters().presented;
    // Called from a thread of its own, as the render thread would call it, then joined so the
    // counters are final before they are checked.
    std::thread render([&] { output->YFVideoDataOutputWithData(c.data, c.claimed, c.w, c.h); });
    render.join();
    dropped += c.drawn ? 0 : 1;
    // A dropped picture leaves the last drawn size on the view.
    if (c.drawn) shown = QSize(c.w, c.h);
    EXPECT_EQ(output->droppedPictures(), dropped);
    EXPECT_EQ(view->sink()->counters().presented, presented + (c.drawn ? 1 : 0));
    const QImage shot = view->grabFramebuffer();
    EXPECT_EQ(view->pictureSize(), shown);
    // The centre stays non-black after drops too, because the last whole picture remains shown.
    EXPECT_FALSE(test::near(shot.pixelColor(shot.width() / 2, shot.height() / 2), Qt::black, 4));
  }
}

}  // namespace
}  // namespace norvale::ui
