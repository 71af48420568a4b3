// The player pipeline end to end: intake, key-frame gate, overflow, width
// changes, audio gating and snapshots.
#include <algorithm>
#include <cstdlib>
#include <set>

#include <gtest/gtest.h>

#include "media/pipeline/yf_handle_av_data.h"
#include "pipeline_support.h"

namespace norvale::media {
namespace {

using test::FakeView;
using test::framed;
using test::wait_until;

class PipelineFlow : public ::testing::Test {
 protected:
  void SetUp() override { setenv("ALSOFT_DRIVERS", "null", 0); }

  void make(std::shared_ptr<PipelineClock> clock = std::make_shared<test::FastClock>()) {
    pipeline = std::make_unique<YFHandleAVData>(std::move(clock));
    pipeline->setDelegate(view);
  }
  void feed(const std::vector<std::uint8_t>& packet) {
    pipeline->handleAVDataWithSNCode("CAM-1", packet.data(), static_cast<std::uint32_t>(packet.size()));
  }
  void feedVideo(const test::VideoUnit& u, std::uint64_t ts, int codec = kAVCodecH264) {
    feed(framed(codec, ts, u.key, 25, u.bytes));
  }

  std::shared_ptr<FakeView> view = std::make_shared<FakeView>();
  std::unique_ptr<YFHandleAVData> pipeline;
};

TEST_F(PipelineFlow, RawListHoldsFiftyAndTheNextPacketFlushesIt) {
  make();
  const std::vector<std::uint8_t> payload(10, 0);
  for (int i = 0; i < 49; ++i) feed(framed(kAVCodecH264, i, true, 25, payload));
  EXPECT_EQ(pipeline->rawAVDataCount(), 49u);
  feed(framed(kAVCodecH264, 49, true, 25, payload));
  EXPECT_EQ(pipeline->rawAVDataCount(), 50u);
  feed(framed(kAVCodecH264, 50, true, 25, payload));
  EXPECT_EQ(pipeline->rawAVDataCount(), 0u);
  // Packets without a head never enter the list.
  feed(std::vector<std::uint8_t>(47, 'H'));
  auto legacy = framed(kAVCodecH264, 1, true, 25, payload);
  legacy[2] = 'X';
  feed(legacy);
  EXPECT_EQ(pipeline->rawAVDataCount(), 0u);
  EXPECT_EQ(pipeline->snCode(), "CAM-1");
}

TEST_F(PipelineFlow, PicturesStartAtTheFirstKeyFrame) {
  make();
  const auto units = test::video_units(test::h264_live(), false);
  ASSERT_GE(units.size(), 10u);
  ASSERT_TRUE(units[0].key);
  pipeline->startPlayVideo();
  // Start mid-group: units 1..4 are not key frames and must give nothing.
  for (std::size_t i = 1; i < units.size(); ++i) feedVideo(units[i], i * 40);
  std::size_t expected = 0;
  for (std::size_t i = 1; i < units.size(); ++i)
    if (expected > 0 || units[i].key) ++expected;
  ASSERT_GT(expected, 0u);
  ASSERT_LT(expected, units.size() - 1);
  EXPECT_TRUE(wait_until([&] { return view->count() == static_cast<int>(expected); }));
  EXPECT_EQ(pipeline->videoPosition(), (units.size() - 1) * 40);
  EXPECT_EQ(view->last_width, 320);
  EXPECT_EQ(view->last_high, 240);
  EXPECT_EQ(view->last_size, 320 * 240 * 3 / 2);
  pipeline->stopPlayVideo();
  EXPECT_EQ(view->count(), static_cast<int>(expected));
}

// Holds every sleep of the pipeline and records its length; the pipeline's
// own threads see the clock 30 ms ahead of the thread that feeds it, as if
// the first picture took 30 ms from intake to hand-over.
class HeldSleepClock final : public PipelineClock {
 public:
  static constexpr std::uint64_t kIntakeMs = 1'700'000'000'000ull;
  std::uint64_t now_ms() override {
    return std::this_thread::get_id() == feeder_ ? kIntakeMs : kIntakeMs + 30;
  }
  void sleep_us(std::uint64_t us) override {
    std::unique_lock lock(mutex_);
    sleeps_.push_back(us);
    changed_.notify_all();
    changed_.wait(lock, [&] { return released_; });
  }
  std::vector<std::uint64_t> sleeps() {
    std::lock_guard lock(mutex_);
    return sleeps_;
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  const std::thread::id feeder_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::uint64_t> sleeps_;
  bool released_ = false;
};

TEST_F(PipelineFlow, FirstPictureGoesOutOnArrivalAndItsDelayIsMadeUpAtOnce) {
  auto clock = std::make_shared<HeldSleepClock>();
  make(clock);
  const auto units = test::video_units(test::h264_live(), false);
  pipeline->startPlayVideo();
  // Idle loops wait for work rather than sleeping: with every sleep held,
  // the frame still reaches the view.
  feedVideo(units[0], 0);
  const bool shown = wait_until([&] { return view->count() == 1; });
  // Paced from the frame's intake, not from its late hand-over: the 30 ms
  // it lost come off the 40 ms interval after it.
  const bool paced = shown && wait_until([&] { return !clock->sleeps().empty(); });
  const auto sleeps = clock->sleeps();
  clock->release();
  pipeline->stopPlayVideo();
  ASSERT_TRUE(shown) << "the picture waited for a sleep to end; sleeps: " << sleeps.size();
  ASSERT_TRUE(paced);
  EXPECT_EQ(sleeps, std::vector<std::uint64_t>{10000});
}

// Keeps every third picture it is handed, with a digest of its bytes at
// hand-over; the others it lets go at once, so their memory can carry later
// pictures.
class KeepingView final : public YFHandleAVDataOutput {
 public:
  void YFVideoDataOutputWithData(const ByteBuffer& data, std::int64_t, std::int32_t, std::int32_t) override {
    std::lock_guard lock(mutex);
    if (handed++ % 3 != 0) return;
    kept.push_back(data);
    digests.push_back(digest(*data));
  }
  static std::uint64_t digest(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t h = 1469598103934665603ull;
    for (auto b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
  }
  std::size_t count() {
    std::lock_guard lock(mutex);
    return handed;
  }
  std::mutex mutex;
  std::size_t handed = 0;
  std::vector<ByteBuffer> kept;
  std::vector<std::uint64_t> digests;
};

TEST_F(PipelineFlow, PicturesAViewHoldsStayIntactWhileMoreFollowAndAfterThePipelineGoes) {
  auto keeping = std::make_shared<KeepingView>();
  pipeline = std::make_unique<YFHandleAVData>(std::make_shared<test::FastClock>());
  pipeline->setDelegate(keeping);
  const auto units = test::video_units(test::h264_live(), false);
  ASSERT_GE(units.size(), 10u);
  pipeline->startPlayVideo();
  // Some pictures are held while later ones are decoded and let go.
  for (std::size_t i = 0; i < units.size(); ++i) feedVideo(units[i], i * 40);
  ASSERT_TRUE(wait_until([&] { return keeping->count() == units.size(); }));
  pipeline->stopPlayVideo();
  pipeline.reset();
  std::set<std::uint64_t> distinct;
  for (std::size_t i = 0; i < keeping->kept.size(); ++i) {
    ASSERT_EQ(keeping->kept[i]->size(), 320u * 240 * 3 / 2) << i;
    EXPECT_EQ(KeepingView::digest(*keeping->kept[i]), keeping->digests[i])
        << "picture " << i << " was overwritten";
    distinct.insert(keeping->digests[i]);
  }
  EXPECT_GT(distinct.size(), 1u) << "the stream's pictures differ";
}

TEST_F(PipelineFlow, OverflowFlushWaitsForTheNextKeyFrame) {
  auto gate = std::make_shared<test::GateClock>();
  make(gate);
  const auto units = test::video_units(test::h264_live(), false);
  ASSERT_TRUE(units[0].key && !units[1].key && !units[2].key);
  pipeline->startPlayVideo();
  feedVideo(units[0], 0);
  feedVideo(units[1], 40);
  ASSERT_TRUE(wait_until([&] { return view->count() == 2; }));
  // Hold both loops in their sleeps while the raw list overflows.
  gate->close();
  ASSERT_TRUE(gate->waitForSleepers(2));
  for (int i = 0; i < 50; ++i) feedVideo(units[1], 80);
  feedVideo(units[1], 80);  // the 51st: all dropped
  ASSERT_EQ(pipeline->rawAVDataCount(), 0u);
  feedVideo(units[2], 1000);  // decodable after units[1], but frames were lost
  feedVideo(units[0], 2000);
  gate->open();
  ASSERT_TRUE(wait_until([&] { return pipeline->videoPosition() == 2000; }));
  EXPECT_EQ(view->count(), 3);
  pipeline->stopPlayVideo();
}

TEST_F(PipelineFlow, NewWidthTakesOverOnlyAtItsKeyFrame) {
  make();
  const auto small = test::video_units(test::h264_live(), false);
  const auto large = test::video_units(test::h265_1080p(), true);
  ASSERT_TRUE(large[0].key && !large[1].key && !small[1].key);
  pipeline->startPlayVideo();
  feedVideo(small[0], 0);
  ASSERT_TRUE(wait_until([&] { return view->count() == 1; }));
  // The H.265 key frame switches to 1920; the H.264 decoder's next 320-wide
  // picture, not a key frame, is then dropped.
  feedVideo(large[0], 40, kAVCodecH265);
  ASSERT_TRUE(wait_until([&] { return view->count() == 2; }));
  EXPECT_EQ(view->last_width, 1920);
  feedVideo(small[1], 80);
  feedVideo(large[1], 120, kAVCodecH265);
  ASSERT_TRUE(wait_until([&] { return pipeline->videoPosition() == 120; }));
  EXPECT_EQ(view->count(), 3);
  EXPECT_EQ(view->last_width, 1920);
  pipeline->stopPlayVideo();
}

TEST_F(PipelineFlow, PicturesAbove2560x1440AreShownFromTheirKeyFrame) {
  make();
  const auto small = test::video_units(test::h264_live(), false);
  const auto uhd = test::video_units(test::h264_2160p(), false);
  ASSERT_EQ(uhd.size(), 3u);
  ASSERT_TRUE(uhd[0].key && !uhd[1].key);
  pipeline->startPlayVideo();
  feedVideo(small[0], 0);
  ASSERT_TRUE(wait_until([&] { return view->count() == 1; }));
  // The camera switches to 3840x2160: its key frame is the first picture of
  // the new size, and the pictures after it follow.
  for (std::size_t i = 0; i < uhd.size(); ++i) feedVideo(uhd[i], 40 + i * 40);
  ASSERT_TRUE(wait_until([&] { return pipeline->videoPosition() == 120; }));
  EXPECT_EQ(view->count(), 4);
  EXPECT_EQ(view->last_width, 3840);
  EXPECT_EQ(view->last_high, 2160);
  EXPECT_EQ(view->last_size, 3840 * 2160 * 3 / 2);
  ASSERT_TRUE(view->last_data);
  EXPECT_EQ(view->last_data->size(), 3840u * 2160 * 3 / 2);
  pipeline->stopPlayVideo();
}

TEST_F(PipelineFlow, AudioIsDecodedInSteadyStateOnceAPictureWasShown) {
  make();
  const auto units = test::video_units(test::h264_live(), false);
  const auto aac = test::aac_frames();
  ASSERT_GE(aac.size(), 10u);
  tagMSG_DEV_PARAM_SET info;
  info.a_nSampleRate = 16000;
  pipeline->setupDeviceParamInfo(&info);
  pipeline->changeAudioDecodeType(kAVCodecAAC);
  pipeline->setupAudioPlayerWithBitRate(kALFormatMono16, 16000);
  pipeline->startPlayVideo();
  pipeline->startPlayAudio();
  // Before any picture, sound is dropped undecoded.
  feed(framed(kAVCodecAAC, 60000, true, 0, aac[0]));
  feedVideo(units[0], 0);
  ASSERT_TRUE(wait_until([&] { return view->count() == 1 && pipeline->videoFrameCount() == 0; }));
  EXPECT_EQ(pipeline->audioFrameCount(), 0u);
  // Now no picture waits in the list; blocks far ahead wait in the audio
  // list, so every one decoded stays countable.
  for (int i = 1; i <= 8; ++i) feed(framed(kAVCodecAAC, 60000 + i * 64, true, 0, aac[i]));
  EXPECT_TRUE(wait_until([&] { return pipeline->audioFrameCount() >= 7; }));
  // A G.711 frame while AAC is selected is not handed to the AAC decoder.
  const auto before = pipeline->audioFrameCount();
  feed(framed(kAVCodecG711A, 61000, true, 0, std::vector<std::uint8_t>(160, 0xD5)));
  feedVideo(units[1], 40);
  ASSERT_TRUE(wait_until([&] { return pipeline->videoPosition() == 40; }));
  EXPECT_EQ(pipeline->audioFrameCount(), before);
  pipeline->stopPlayVideo();
  EXPECT_FALSE(pipeline->isPlayingAudio());
  EXPECT_EQ(pipeline->audioFrameCount(), 0u);
}

TEST_F(PipelineFlow, SnapshotOfTheNextPictureDecodesAtItsSize) {
  make();
  norvale::test::TempDir dir;
  const auto units = test::video_units(test::h264_live(), false);
  std::mutex mu;
  std::vector<SnapshotImage> shots;
  pipeline->capturePicture("", [&](const SnapshotImage&) { FAIL() << "replaced request must not run"; });
  pipeline->capturePicture(dir.path().string(), [&](const SnapshotImage& image) {
    std::lock_guard lock(mu);
    shots.push_back(image);
  });
  pipeline->startPlayVideo();
  for (std::size_t i = 0; i < 3; ++i) feedVideo(units[i], i * 40);
  ASSERT_TRUE(wait_until([&] {
    std::lock_guard lock(mu);
    return !shots.empty();
  }));
  pipeline->stopPlayVideo();
  pipeline.reset();
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].width, 320);
  EXPECT_EQ(shots[0].rgb.size(), 320u * 240 * 3);
  EXPECT_EQ(std::filesystem::path(shots[0].path).parent_path(), dir.path());
  EXPECT_EQ(test::capture("identify -format '%m %w %h' '" + shots[0].path + "'"), "JPEG 320 240");
}

// A decoded w x h picture holding `yuv`.
YFVideoFrame pictureOf(int w, int h, std::vector<std::uint8_t> yuv) {
  YFVideoFrame f;
  f.width = w;
  f.high = h;
  f.dataLength = yuv.size();
  f.data = std::make_shared<const std::vector<std::uint8_t>>(std::move(yuv));
  return f;
}

// A flat grey 4:2:0 picture.
YFVideoFrame picture(int w, int h) {
  return pictureOf(w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 3 / 2, 128));
}

std::vector<std::string> files_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PipelineSnapshot, RefusesEmptyFolderAndPicturesBeyondTheBuffer) {
  norvale::test::TempDir dir;
  bool called = false;
  EXPECT_FALSE(capturePictureWithFrame(picture(64, 48), "", [&](const SnapshotImage&) { called = true; }));
  EXPECT_FALSE(capturePictureWithFrame(picture(2562, 1440), dir.path().string(),
                                       [&](const SnapshotImage&) { called = true; }));
  EXPECT_FALSE(called);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  EXPECT_TRUE(capturePictureWithFrame(picture(2560, 1440), dir.path().string(),
                                      [&](const SnapshotImage& i) { called = i.width == 2560; }));
  EXPECT_TRUE(called);
}

// Grain at full chroma resolution codes to more than 1.5 bytes a pixel; the
// snapshot must still be written, whole.
TEST(PipelineSnapshot, NoisyPictureIsStillSaved) {
  norvale::test::TempDir dir;
  constexpr int kW = 320, kH = 240;
  std::vector<std::uint8_t> noise(static_cast<std::size_t>(kW) * kH * 3 / 2);
  std::uint32_t x = 12345;
  for (auto& b : noise) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  const YFVideoFrame f = pictureOf(kW, kH, std::move(noise));
  std::string path;
  ASSERT_TRUE(
      capturePictureWithFrame(f, dir.path().string(), [&](const SnapshotImage& i) { path = i.path; }));
  EXPECT_GT(std::filesystem::file_size(path), static_cast<std::uintmax_t>(kW) * kH * 3 / 2);
  EXPECT_EQ(test::capture("identify -format '%m %w %h' '" + path + "'"), "JPEG 320 240");
}

TEST(PipelineSnapshot, SnapshotsWithinOneSecondEachKeepTheirFile) {
  // Tried again in the rare case the clock passed a second in between.
  for (int attempt = 0; attempt < 3; ++attempt) {
    norvale::test::TempDir dir;
    const std::string second = currentDateStr();
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i)
      ASSERT_TRUE(capturePictureWithFrame(picture(64 + 16 * i, 48), dir.path().string(),
                                          [&](const SnapshotImage& image) { paths.push_back(image.path); }));
    if (currentDateStr() != second) continue;
    EXPECT_EQ(files_in(dir.path()),
              (std::vector<std::string>{second + "-2.jpg", second + "-3.jpg", second + ".jpg"}));
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[0], (dir.path() / (second + ".jpg")).string());
    // Each file holds its own picture.
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(test::capture("identify -format '%w' '" + paths[static_cast<std::size_t>(i)] + "'"),
                std::to_string(64 + 16 * i));
    return;
  }
  FAIL() << "the clock never stayed within one second";
}

TEST_F(PipelineFlow, CoverIsThePictureWaitingLongestWrittenToItsPath) {
  auto clock = std::make_shared<test::RenderHoldClock>();
  make(clock);
  norvale::test::TempDir dir;
  const auto units = test::video_units(test::h264_live(), false);
  EXPECT_FALSE(pipeline->captureLastFrame((dir.path() / "none.jpg").string())) << "no picture waits";
  pipeline->startPlayVideo();
  ASSERT_TRUE(clock->waitHolding());
  for (std::size_t i = 0; i < 3; ++i) feedVideo(units[i], i * 40);
  ASSERT_TRUE(wait_until([&] { return pipeline->videoFrameCount() == 3; }));
  struct Case {
    std::string name;
    bool saved;
    const char* format;
  };
  for (const auto& c : {Case{"CAM-1.jpg", true, "JPEG 320 240"}, Case{"CAM-1.png", true, "PNG 320 240"},
                        Case{"", false, ""}, Case{"CAM-1.png/under-a-file.jpg", false, ""}}) {
    const auto path = c.name.empty() ? std::string() : (dir.path() / c.name).string();
    EXPECT_EQ(pipeline->captureLastFrame(path), c.saved) << c.name;
    if (c.saved) {
      EXPECT_EQ(test::capture("identify -format '%m %w %h' '" + path + "'"), c.format) << c.name;
    }
  }
  // A cover is written over the last one of that camera.
  EXPECT_TRUE(pipeline->captureLastFrame((dir.path() / "CAM-1.jpg").string()));
  EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"CAM-1.jpg", "CAM-1.png"}));
  // The picture stays in the list for the view.
  EXPECT_EQ(pipeline->videoFrameCount(), 3u);
  EXPECT_EQ(view->count(), 0);
  clock->release();
  ASSERT_TRUE(wait_until([&] { return view->count() == 3; }));
  pipeline->stopPlayVideo();
}

TEST_F(PipelineFlow, AudioOutputIsDroppedAndRemadeAndReleaseEndsEverything) {
  make();
  // An output rate of 0 counts as 8000 in the audio clock.
  pipeline->setupAudioPlayerWithBitRate(kALFormatMono16, 0);
  EXPECT_EQ(pipeline->getAudioClock(), 0);
  pipeline->setupAudioPlayerWithBitRate(kALFormatMono16, 16000);
  ASSERT_TRUE(pipeline->isSoundAvailable());
  pipeline->cleanAudioCache();
  EXPECT_FALSE(pipeline->isSoundAvailable());
  pipeline->cleanAudioCache();
  // The next set-up makes a new player.
  pipeline->setupAudioPlayerWithBitRate(kALFormatMono16, 16000);
  EXPECT_TRUE(pipeline->isSoundAvailable());

  // Released while playing and recording: the recording ends with its view
  // told, nothing plays, and the pipeline stays quiet until it goes.
  norvale::test::TempDir dir;
  const auto units = test::video_units(test::h264_live(), false);
  pipeline->startPlayVideo();
  pipeline->startPlayAudio();
  ASSERT_EQ(pipeline->startLocalRecord((dir.path() / "r.mp4").string()), 0);
  for (std::size_t i = 0; i < 3; ++i) feedVideo(units[i], i * 40);
  ASSERT_TRUE(wait_until([&] { return view->count() == 3; }));
  pipeline->releaseMemery();
  EXPECT_FALSE(pipeline->isPlayingVideo());
  EXPECT_FALSE(pipeline->isPlayingAudio());
  EXPECT_FALSE(pipeline->isRecording());
  EXPECT_FALSE(pipeline->isSoundAvailable());
  EXPECT_EQ(view->recordingStates(), (std::vector<bool>{true, false}));
  EXPECT_EQ(
      test::capture("ffprobe -v error -count_packets -show_entries stream=nb_read_packets -of csv=p=0 '" +
                    (dir.path() / "r.mp4").string() + "'"),
      "3\n");
  pipeline->startPlayVideo();
  pipeline->startPlayAudio();
  EXPECT_FALSE(pipeline->isPlayingVideo());
  EXPECT_FALSE(pipeline->isPlayingAudio());
  EXPECT_LT(pipeline->startLocalRecord((dir.path() / "after.mp4").string()), 0);
  EXPECT_FALSE(pipeline->isRecording());
  feedVideo(units[0], 1000);
  pipeline->releaseMemery();
  pipeline.reset();
  EXPECT_EQ(view->count(), 3);
}

TEST(PipelineSnapshot, PackedRgbBecomesAnImageOfItsSize) {
  const std::vector<std::uint8_t> rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const auto image = APICommon::RGB888toImage(rgb.data(), 2, 2);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 2);
  EXPECT_EQ(image->height, 2);
  EXPECT_EQ(image->rgb, rgb);
  EXPECT_FALSE(APICommon::RGB888toImage(rgb.data(), 0, 2));
  EXPECT_FALSE(APICommon::RGB888toImage(nullptr, 2, 2));
  // An image short of its pixels is not written.
  norvale::test::TempDir dir;
  SnapshotImage cut = *image;
  cut.rgb.resize(6);
  EXPECT_FALSE(saveCoverImageToDisk(cut, (dir.path() / "c.png").string()));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// An odd-sized picture's Cr plane starts after a Cb plane of (w/2) x (h/2)
// samples, as the decoder lays it out: a plane read from the wrong place
// turns the top of the picture red.
TEST(PipelineSnapshot, OddSizedPictureKeepsItsColours) {
  norvale::test::TempDir dir;
  constexpr int kW = 9, kH = 255;
  const std::size_t luma = static_cast<std::size_t>(kW) * kH;
  const std::size_t chroma = static_cast<std::size_t>(kW / 2) * (kH / 2);
  // Grey luma, neutral Cb; Cr low (no red) in the top eighth, high below.
  std::vector<std::uint8_t> yuv(luma + 2 * chroma, 128);
  for (std::size_t i = 0; i < chroma; ++i) yuv[luma + chroma + i] = i < chroma / 8 ? 60 : 200;
  const YFVideoFrame f = pictureOf(kW, kH, std::move(yuv));
  std::string path;
  ASSERT_TRUE(
      capturePictureWithFrame(f, dir.path().string(), [&](const SnapshotImage& i) { path = i.path; }));
  const auto red = [&](int x, int y) {
    return std::atoi(test::capture("convert '" + path + "' -format '%[fx:int(255*p{" + std::to_string(x) +
                                   "," + std::to_string(y) + "}.r)]' info:")
                         .c_str());
  };
  // BT.601: R = 1.164 (Y - 16) + 1.596 (Cr - 128), about 22 and 245 here.
  EXPECT_LT(red(4, 4), 70) << "top";
  EXPECT_GT(red(4, 200), 200) << "bottom";
}

TEST(PipelineView, LatestPictureKeepsOnlyTheNewest) {
  LatestPicture box;
  EXPECT_FALSE(box.take());
  box.put({make_buffer(reinterpret_cast<const std::uint8_t*>("a"), 1), 2, 2});
  box.put({make_buffer(reinterpret_cast<const std::uint8_t*>("b"), 1), 4, 4});
  auto p = box.take();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width, 4);
  EXPECT_EQ((*p->data)[0], 'b');
  EXPECT_FALSE(box.take());
}

TEST(PipelineSnapshot, Rgb565Conversions) {
  std::uint8_t out[3];
  rgb565_2_rgb24(out, 0xFFFF);
  EXPECT_EQ(out[0], 0xF8);
  EXPECT_EQ(out[1], 0xFC);
  EXPECT_EQ(out[2], 0xF8);
  const std::uint16_t pixels[2] = {0x0000, 0xF800};
  std::uint8_t rgb[6];
  RGB565toRGB888(reinterpret_cast<const std::uint8_t*>(pixels), rgb, 2, 1);
  EXPECT_EQ(std::vector<std::uint8_t>(rgb, rgb + 6), (std::vector<std::uint8_t>{0, 0, 0, 0xF8, 0, 0}));
}

TEST(PipelineSnapshot, AdtsHeadForTheRecording) {
  std::uint8_t head[7];
  assembleAACHead(head, 11, 100 + 7);
  const auto parsed = parse_adts_head(std::span<const std::uint8_t>(head, 7));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->sample_rate_hz, 8000);
  EXPECT_EQ(parsed->channels, 1);
  EXPECT_EQ(parsed->frame_length, 107);
  EXPECT_EQ(parsed->object_type, 2);
}

}  // namespace
}  // namespace norvale::media
