// Frame-head reading, pacing and audio sync numbers of the player pipeline.
#include <gtest/gtest.h>

#include "media/pipeline/av_head.h"
#include "media/pipeline/pacing.h"
#include "pipeline_support.h"

namespace norvale::media {
namespace {

TEST(PipelineHead, ReadsFieldsAndRefusesPacketsWithoutAHead) {
  std::vector<std::uint8_t> payload{1, 2, 3};
  auto packet = test::framed(kAVCodecH265, 0x0102030405060708ull, true, 25, payload);
  auto head = readFrameHead(packet);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->codec, kAVCodecH265);
  EXPECT_EQ(head->timestamp_ms, 0x0102030405060708ull);
  EXPECT_TRUE(head->isKeyFrame());
  EXPECT_EQ(head->frameRate, 25);

  packet[3] = '3';  // playback frames
  EXPECT_TRUE(readFrameHead(packet));
  EXPECT_FALSE(readAVHead(packet)) << "only the pipeline takes playback frames";
  packet[3] = '1';  // a message head is no frame
  EXPECT_FALSE(readFrameHead(packet));
  packet[3] = '2';
  EXPECT_FALSE(readFrameHead(std::span(packet).first(kAVHeadSize - 1)));
  // A legacy packet: 4-byte prefix, no head.
  std::vector<std::uint8_t> legacy(64, 0);
  legacy[0] = 16;
  EXPECT_FALSE(readFrameHead(legacy));
}

TEST(PipelinePacing, BaseIntervalByFrameRate) {
  const std::pair<int, int> cases[] = {{25, 40}, {15, 66}, {30, 33}, {0, 66}, {-3, 66}};
  for (auto [fps, ms] : cases) EXPECT_EQ(base_interval_ms(fps), ms) << fps;
}

TEST(PipelinePacing, SleepShortensWithBacklogAndStopsAtThirty) {
  struct Case {
    int base;
    std::int64_t correction;
    std::uint64_t waiting;
    std::uint64_t sleep_us;
  };
  const Case cases[] = {
      {40, 0, 0, 40000},  {40, 0, 9, 40000},  {40, 0, 10, 35000},   {40, 0, 19, 35000},
      {40, 0, 20, 40000}, {40, 0, 29, 40000}, {40, 0, 30, 0},       {40, 200, 0, 240000},
      {40, -200, 0, 10},  {40, -40, 0, 10},   {66, -36, 10, 25000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(paced_sleep_us(c.base, c.correction, c.waiting), c.sleep_us)
        << c.base << " " << c.correction << " " << c.waiting;
}

TEST(PipelinePacing, AudioWindowAroundTheShownPicture) {
  // d = video - block + 100: play from -500 to 200.
  struct Case {
    std::uint64_t video;
    std::uint64_t block;
    AudioAction action;
  };
  const Case cases[] = {
      {10000, 9900, AudioAction::kPlay},   // 100 ms behind: d = 200
      {10000, 9899, AudioAction::kDrop},   // 101 ms behind
      {10000, 10600, AudioAction::kPlay},  // 600 ms ahead: d = -500
      {10000, 10601, AudioAction::kWait},  // 601 ms ahead
      {10000, 10000, AudioAction::kPlay}, {0, 5000, AudioAction::kWait},
  };
  for (const auto& c : cases)
    EXPECT_EQ(audio_action(c.video, c.block), c.action) << c.video << " " << c.block;
}

class ScriptedClock final : public PipelineClock {
 public:
  std::uint64_t now_ms() override { return now; }
  void sleep_us(std::uint64_t us) override { now += us / 1000; }
  std::uint64_t now = 1'700'000'000'000ull;
};

TEST(PipelinePacing, DriftIsAppliedUpTo200AndReanchorsBeyond) {
  auto clock = std::make_shared<ScriptedClock>();
  TickCorrector t(clock);
  EXPECT_EQ(t.tickCorrection(1000), 0);  // anchors
  clock->now += 40;
  EXPECT_EQ(t.tickCorrection(1040), 0);
  clock->now += 40;
  EXPECT_EQ(t.tickCorrection(1280), 200);  // stream 200 ms ahead of the wall clock
  EXPECT_EQ(t.tickCorrection(1280 - 400), -200);
  EXPECT_EQ(t.tickCorrection(1281), 0);  // 201: anchor dropped
  clock->now += 1000;
  EXPECT_EQ(t.tickCorrection(5000), 0);  // re-anchored here
  clock->now += 40;
  EXPECT_EQ(t.tickCorrection(5030), -10);
  EXPECT_EQ(t.tickCorrection(4839), 0);  // -201
}

TEST(PipelinePacing, AnchorIsPlacedAtTheFirstPicturesIntake) {
  struct Case {
    std::uint64_t intake_ago_ms;  // 0: no intake time known
    std::int64_t first;           // correction at the anchoring picture
    std::int64_t second;          // at the next one, 40 ms of stream and wall clock later
  };
  const Case cases[] = {
      {0, 0, 0},          // anchored now
      {30, -30, -30},     // 30 ms lost before hand-over: taken off the next interval
      {200, -200, -200},  // still within the drift the pacing applies
      {201, 0, 0},        // beyond it: dropped, and the next picture anchors now
  };
  for (const auto& c : cases) {
    auto clock = std::make_shared<ScriptedClock>();
    TickCorrector t(clock);
    const std::uint64_t intake = c.intake_ago_ms ? clock->now - c.intake_ago_ms : 0;
    EXPECT_EQ(t.tickCorrection(1000, intake), c.first) << c.intake_ago_ms;
    clock->now += 40;
    EXPECT_EQ(t.tickCorrection(1040, clock->now), c.second) << c.intake_ago_ms;
  }
  // An intake time ahead of the clock is not trusted: the anchor is now.
  auto clock = std::make_shared<ScriptedClock>();
  TickCorrector t(clock);
  EXPECT_EQ(t.tickCorrection(1000, clock->now + 500), 0);
}

}  // namespace
}  // namespace norvale::media
