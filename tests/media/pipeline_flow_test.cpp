// The player pipeline end to end: intake, key-frame gate, overflow, width
// changes, audio gating and snapshots.
#include <cstdlib>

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

TEST(PipelineSnapshot, RefusesEmptyFolderAndPicturesBeyondTheBuffer) {
  norvale::test::TempDir dir;
  bool called = false;
  auto picture = [](int w, int h) {
    YFVideoFrame f;
    f.width = w;
    f.high = h;
    f.data = std::make_shared<const std::vector<std::uint8_t>>(static_cast<std::size_t>(w) * h * 3 / 2, 128);
    f.dataLength = f.data->size();
    return f;
  };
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
  YFVideoFrame f;
  f.width = kW;
  f.high = kH;
  f.data = std::make_shared<const std::vector<std::uint8_t>>(std::move(noise));
  f.dataLength = f.data->size();
  std::string path;
  ASSERT_TRUE(capturePictureWithFrame(f, dir.path().string(), [&](const SnapshotImage& i) { path = i.path; }));
  EXPECT_GT(std::filesystem::file_size(path), static_cast<std::uintmax_t>(kW) * kH * 3 / 2);
  EXPECT_EQ(test::capture("identify -format '%m %w %h' '" + path + "'"), "JPEG 320 240");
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
