// Local recording: files from simulated H.264/H.265 + AAC streams checked
// with ffprobe and ffmpeg, segment roll-over, and the ends of a recording.
#include <cstdlib>

#include <gtest/gtest.h>

#include "media/pipeline/local_record.h"
#include "media/pipeline/yf_handle_av_data.h"
#include "pipeline_support.h"

namespace norvale::media {
namespace {

using test::capture;
using test::framed;
using test::wait_until;

std::string probe(const std::filesystem::path& file, const std::string& what) {
  return capture("ffprobe -v error " + what + " -of csv=p=0 '" + file.string() + "' 2>&1");
}

double duration_s(const std::filesystem::path& file) {
  return std::atof(probe(file, "-show_entries format=duration").c_str());
}

int video_packets(const std::filesystem::path& file) {
  return std::atoi(
      probe(file, "-select_streams v:0 -count_packets -show_entries stream=nb_read_packets").c_str());
}

// Decoding the whole file reports nothing.
std::string play_errors(const std::filesystem::path& file) {
  return capture("ffmpeg -nostdin -v error -i '" + file.string() + "' -f null - 2>&1");
}

struct StreamCase {
  const char* name;
  bool hevc;
  const char* codec_name;
};

class RecordingStream : public ::testing::TestWithParam<StreamCase> {
 protected:
  void SetUp() override { setenv("ALSOFT_DRIVERS", "null", 0); }
};

TEST_P(RecordingStream, PipelineRecordingPassesProbeAndPlays) {
  const auto& c = GetParam();
  norvale::test::TempDir dir;
  const auto file = dir.path() / "rec.mp4";
  const int codec = c.hevc ? kAVCodecH265 : kAVCodecH264;
  const auto units = test::video_units(c.hevc ? test::h265_small() : test::h264_live(), c.hevc);
  const auto aac = test::aac_frames();
  auto view = std::make_shared<test::FakeView>();
  auto pipeline = std::make_unique<YFHandleAVData>(std::make_shared<test::FastClock>());
  pipeline->setDelegate(view);
  tagMSG_DEV_PARAM_SET info;
  info.v_nWidth[0] = 320;
  info.v_nHeight[0] = 240;
  info.a_nSampleRate = 16000;
  info.a_nChn = 1;
  pipeline->setupDeviceParamInfo(&info);
  pipeline->changeAudioDecodeType(kAVCodecAAC);
  pipeline->setupAudioPlayerWithBitRate(kALFormatMono16, 16000);
  pipeline->startPlayVideo();
  pipeline->startPlayAudio();
  // The codec is known once the first frame went through.
  const std::uint64_t t0 = 1'700'000'000'000ull;
  pipeline->handleAVDataWithSNCode("CAM", framed(codec, t0, true, 25, units[0].bytes).data(),
                                   static_cast<std::uint32_t>(kAVHeadSize + units[0].bytes.size()));
  ASSERT_TRUE(wait_until([&] { return view->count() == 1; }));
  ASSERT_GE(pipeline->startLocalRecord(file.string()), 0);
  EXPECT_EQ(pipeline->startLocalRecord(file.string()), 1);
  EXPECT_TRUE(pipeline->isRecording());
  std::size_t audio = 0;
  for (std::size_t i = 1; i < units.size(); ++i) {
    const std::uint64_t ts = t0 + i * 40;
    auto v = framed(codec, ts, units[i].key, 25, units[i].bytes);
    pipeline->handleAVDataWithSNCode("CAM", v.data(), static_cast<std::uint32_t>(v.size()));
    while (audio < aac.size() && audio * 64 < i * 40) {
      auto a = framed(kAVCodecAAC, t0 + audio * 64, true, 0, aac[audio]);
      pipeline->handleAVDataWithSNCode("CAM", a.data(), static_cast<std::uint32_t>(a.size()));
      ++audio;
    }
    ASSERT_TRUE(wait_until([&] { return pipeline->videoPosition() == ts; }));
  }
  pipeline->stopPlayVideo();
  EXPECT_FALSE(pipeline->isRecording());
  pipeline.reset();
  EXPECT_EQ(view->recordingStates(), (std::vector<bool>{true, false}));

  EXPECT_EQ(probe(file, "-show_entries stream=codec_name"), std::string(c.codec_name) + "\naac\n");
  EXPECT_EQ(probe(file, "-select_streams v:0 -show_entries stream=width,height"), "320,240\n");
  EXPECT_EQ(play_errors(file), "");
  // Recording starts at the key frame after the start; nothing after it is lost.
  std::size_t first_key = 1;
  while (!units[first_key].key) ++first_key;
  EXPECT_EQ(video_packets(file), static_cast<int>(units.size() - first_key));
}

INSTANTIATE_TEST_SUITE_P(Codecs, RecordingStream,
                         ::testing::Values(StreamCase{"h264", false, "h264"},
                                           StreamCase{"h265", true, "hevc"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Recording, ThirtyOneMinutesOfDeviceTimeGiveTwoFilesWhoseDurationsAddUp) {
  norvale::test::TempDir dir;
  const auto file = dir.path() / "long.mp4";
  const auto units = test::video_units(test::h264_live(), false);
  auto pipeline = std::make_unique<YFHandleAVData>(std::make_shared<test::FastClock>());
  auto view = std::make_shared<test::FakeView>();
  pipeline->setDelegate(view);
  tagMSG_DEV_PARAM_SET info;
  info.v_nWidth[0] = 320;
  info.v_nHeight[0] = 240;
  pipeline->setupDeviceParamInfo(&info);
  std::vector<std::string> segments;
  pipeline->localRecord().setSegmentPathFn([&](const std::string& first, int index) {
    auto p = LocalRecord::defaultSegmentPath(first, index);
    segments.push_back(p);
    return p;
  });
  ASSERT_GE(pipeline->startLocalRecord(file.string()), 0);
  pipeline->startPlayVideo();
  // One frame every 10 s of device time, sent as fast as they are taken.
  constexpr std::uint64_t kStepMs = 10000;
  constexpr std::size_t kFrames = 31 * 6 + 1;
  for (std::size_t i = 0; i < kFrames; ++i) {
    const auto& u = units[i % units.size()];
    auto v = framed(kAVCodecH264, i * kStepMs + 5, u.key, 25, u.bytes);
    pipeline->handleAVDataWithSNCode("CAM", v.data(), static_cast<std::uint32_t>(v.size()));
    ASSERT_TRUE(wait_until([&] { return pipeline->rawAVDataCount() < 20; }));
  }
  ASSERT_TRUE(wait_until([&] { return pipeline->videoPosition() == (kFrames - 1) * kStepMs + 5; }));
  pipeline->stopPlayVideo();
  pipeline.reset();
  ASSERT_EQ(segments.size(), 1u);
  const std::filesystem::path second = segments[0];
  EXPECT_EQ(second, dir.path() / "long_2.mp4");
  EXPECT_EQ(play_errors(file), "");
  EXPECT_EQ(play_errors(second), "");
  EXPECT_EQ(video_packets(file) + video_packets(second), static_cast<int>(kFrames));
  const double first_s = duration_s(file);
  const double second_s = duration_s(second);
  EXPECT_GT(first_s, 1800.0);
  // Each file's last frame lasts as long as the others: the whole stream is
  // kFrames frames of 10 s.
  EXPECT_NEAR(first_s + second_s, kFrames * 10.0, 1.0);
}

// Writes `count` frames of the small H.264 stream through a recorder.
void write_frames(LocalRecord& r, const std::vector<test::VideoUnit>& units, std::size_t from,
                  std::size_t count, std::uint64_t t0, std::uint64_t step_ms) {
  for (std::size_t i = 0; i < count; ++i) {
    const auto& u = units[(from + i) % units.size()];
    r.addVideoFrame(u.bytes.data(), static_cast<std::int64_t>(u.bytes.size()), t0 + i * step_ms, u.key);
  }
}

TEST(Recording, SegmentEndsAtTheFirstKeyFramePast1800000Ms) {
  norvale::test::TempDir dir;
  const auto units = test::video_units(test::h264_live(), false);
  ASSERT_TRUE(units[0].key && units[5].key && !units[1].key);
  LocalRecord r;
  ASSERT_EQ(r.start((dir.path() / "a.mp4").string(), RecordParams{320, 240, 2, 8000, 1}), 0);
  write_frames(r, units, 0, 1, 1000, 0);
  // A key frame at exactly the segment length stays in the first file.
  r.addVideoFrame(units[0].bytes.data(), static_cast<std::int64_t>(units[0].bytes.size()),
                  1000 + kRecordSegmentMs, true);
  EXPECT_EQ(r.currentPath(), (dir.path() / "a.mp4").string());
  // Non-key frames past it finish their group in the same file.
  write_frames(r, units, 1, 4, 1000 + kRecordSegmentMs + 40, 40);
  EXPECT_EQ(r.currentPath(), (dir.path() / "a.mp4").string());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "a_2.mp4"));
  // The next key frame opens the next file.
  write_frames(r, units, 5, 5, 1000 + kRecordSegmentMs + 200, 40);
  EXPECT_EQ(r.currentPath(), (dir.path() / "a_2.mp4").string());
  r.stop();
  EXPECT_EQ(video_packets(dir.path() / "a.mp4"), 6);
  EXPECT_EQ(video_packets(dir.path() / "a_2.mp4"), 5);
  EXPECT_EQ(play_errors(dir.path() / "a_2.mp4"), "");
}

TEST(Recording, LostFramesRearmTheKeyFrameGate) {
  norvale::test::TempDir dir;
  const auto units = test::video_units(test::h264_live(), false);
  LocalRecord r;
  ASSERT_EQ(r.start((dir.path() / "g.mp4").string(), RecordParams{320, 240, 2, 8000, 1}), 0);
  write_frames(r, units, 1, 4, 0, 40);  // before any key frame: not taken
  write_frames(r, units, 5, 3, 200, 40);
  r.rearmKeyFrameGate();
  write_frames(r, units, 8, 2, 320, 40);  // not taken
  write_frames(r, units, 10, 4, 400, 40);
  r.stop();
  EXPECT_EQ(video_packets(dir.path() / "g.mp4"), 7);
  EXPECT_EQ(play_errors(dir.path() / "g.mp4"), "");
}

TEST(Recording, QuitFinishesEveryOpenRecordingAndReportsTheEnd) {
  norvale::test::TempDir dir;
  const auto units = test::video_units(test::h264_live(), false);
  std::vector<bool> states;
  LocalRecord open_one;
  LocalRecord idle;
  open_one.setStateHandler([&](bool recording) { states.push_back(recording); });
  ASSERT_EQ(open_one.start((dir.path() / "q.mp4").string(), RecordParams{320, 240, 2, 8000, 1}), 0);
  write_frames(open_one, units, 0, 7, 0, 40);
  EXPECT_EQ(LocalRecord::finishAllOpenRecordings(), 1);
  EXPECT_FALSE(open_one.isRecording());
  EXPECT_EQ(states, (std::vector<bool>{true, false}));
  // The file has its index: it plays with every frame.
  EXPECT_EQ(video_packets(dir.path() / "q.mp4"), 7);
  EXPECT_EQ(play_errors(dir.path() / "q.mp4"), "");
  EXPECT_EQ(LocalRecord::finishAllOpenRecordings(), 0);
  // Writes after the end go nowhere.
  EXPECT_EQ(open_one.addVideoFrame(units[0].bytes.data(), static_cast<std::int64_t>(units[0].bytes.size()),
                                   400, true),
            0);
}

TEST(Recording, OpenFailuresLeaveNoRecording) {
  norvale::test::TempDir dir;
  LocalRecord r;
  std::vector<bool> states;
  r.setStateHandler([&](bool recording) { states.push_back(recording); });
  EXPECT_LT(r.start((dir.path() / "x.mp4").string(), RecordParams{-1, 240, 2, 8000, 1}), 0);
  EXPECT_FALSE(r.isRecording());
  EXPECT_TRUE(states.empty());
  EXPECT_EQ(r.stop(), 0);
  EXPECT_TRUE(states.empty());
}

// A recording whose file cannot be made is no recording: the caller hears
// it from the start, or, when the file goes bad later, the view hears the
// end once and the frames stop going to the writer.
TEST(Recording, FileThatCannotBeMadeIsReportedAndNeverShownAsRecording) {
  setenv("ALSOFT_DRIVERS", "null", 0);
  norvale::test::TempDir dir;
  std::filesystem::create_directories(dir.path() / "a-folder.mp4");
  for (const auto& path : {dir.path() / "missing" / "r.mp4", dir.path() / "a-folder.mp4"}) {
    auto view = std::make_shared<test::FakeView>();
    YFHandleAVData pipeline(std::make_shared<test::FastClock>());
    pipeline.setDelegate(view);
    EXPECT_LT(pipeline.startLocalRecord(path.string()), 0) << path;
    EXPECT_FALSE(pipeline.isRecording()) << path;
    EXPECT_TRUE(view->recordingStates().empty()) << path;
  }

  // The folder goes away between the start and the first key frame.
  const auto units = test::video_units(test::h264_live(), false);
  const auto folder = dir.path() / "gone";
  std::filesystem::create_directories(folder);
  auto view = std::make_shared<test::FakeView>();
  auto pipeline = std::make_unique<YFHandleAVData>(std::make_shared<test::FastClock>());
  pipeline->setDelegate(view);
  ASSERT_EQ(pipeline->startLocalRecord((folder / "r.mp4").string()), 0);
  std::filesystem::remove_all(folder);
  pipeline->startPlayVideo();
  for (std::size_t i = 0; i < units.size(); ++i) {
    auto v = framed(kAVCodecH264, 1000 + i * 40, units[i].key, 25, units[i].bytes);
    pipeline->handleAVDataWithSNCode("CAM", v.data(), static_cast<std::uint32_t>(v.size()));
  }
  ASSERT_TRUE(wait_until([&] { return pipeline->videoPosition() == 1000 + (units.size() - 1) * 40; }));
  EXPECT_FALSE(pipeline->isRecording());
  EXPECT_EQ(view->recordingStates(), (std::vector<bool>{true, false}));
  pipeline->stopPlayVideo();
  pipeline.reset();
  EXPECT_EQ(view->recordingStates(), (std::vector<bool>{true, false}));
  EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(Recording, RollOverIntoAFileThatCannotBeMadeEndsTheRecordingOnce) {
  norvale::test::TempDir dir;
  const auto units = test::video_units(test::h264_live(), false);
  LocalRecord r;
  std::vector<bool> states;
  r.setStateHandler([&](bool recording) { states.push_back(recording); });
  r.setSegmentPathFn([&](const std::string&, int) { return (dir.path() / "missing" / "b.mp4").string(); });
  ASSERT_EQ(r.start((dir.path() / "a.mp4").string(), RecordParams{320, 240, 2, 8000, 1}), 0);
  write_frames(r, units, 0, 5, 1000, 40);
  write_frames(r, units, 5, 5, 1000 + kRecordSegmentMs + 200, 40);
  EXPECT_FALSE(r.isRecording());
  EXPECT_EQ(states, (std::vector<bool>{true, false}));
  r.stop();
  EXPECT_EQ(states, (std::vector<bool>{true, false}));
  // The finished segment keeps every frame it took and plays.
  EXPECT_EQ(video_packets(dir.path() / "a.mp4"), 5);
  EXPECT_EQ(play_errors(dir.path() / "a.mp4"), "");
}

// The camera is lost while recording: the file is finished then, not at
// some later stop, so a quit or crash after it keeps a playable file.
TEST(Recording, StreamEndFinishesTheRecordingAndTheRedialShowsAgain) {
  setenv("ALSOFT_DRIVERS", "null", 0);
  norvale::test::TempDir dir;
  const auto file = dir.path() / "lost.mp4";
  const auto units = test::video_units(test::h264_live(), false);
  auto view = std::make_shared<test::FakeView>();
  auto pipeline = std::make_unique<YFHandleAVData>(std::make_shared<test::FastClock>());
  pipeline->setDelegate(view);
  pipeline->startPlayVideo();
  auto send = [&](std::size_t i, std::uint64_t ts) {
    auto v = framed(kAVCodecH264, ts, units[i].key, 25, units[i].bytes);
    pipeline->handleAVDataWithSNCode("CAM", v.data(), static_cast<std::uint32_t>(v.size()));
  };
  ASSERT_EQ(pipeline->startLocalRecord(file.string()), 0);
  for (std::size_t i = 0; i < 7; ++i) send(i, 1000 + i * 40);
  ASSERT_TRUE(wait_until([&] { return pipeline->videoPosition() == 1000 + 6 * 40; }));
  pipeline->streamEnded();
  EXPECT_FALSE(pipeline->isRecording());
  EXPECT_EQ(view->recordingStates(), (std::vector<bool>{true, false}));
  // Finished while the player still runs: the file already plays whole.
  EXPECT_EQ(video_packets(file), 7);
  EXPECT_EQ(play_errors(file), "");
  // The redialled camera's stream shows from its first key frame.
  const int shown = view->count();
  send(7, 5000);
  send(5, 5040);
  ASSERT_TRUE(wait_until([&] { return pipeline->videoPosition() == 5040; }));
  EXPECT_EQ(view->count(), shown + 1);
  pipeline->stopPlayVideo();
  pipeline.reset();
  EXPECT_EQ(view->recordingStates(), (std::vector<bool>{true, false}));
}

TEST(Recording, PipelineWithoutDeviceParametersOpensWithDefaults) {
  setenv("ALSOFT_DRIVERS", "null", 0);
  norvale::test::TempDir dir;
  YFHandleAVData pipeline(std::make_shared<test::FastClock>());
  // Width and height 0, rate 8000, one channel, H.264: the writer accepts it.
  EXPECT_EQ(pipeline.startLocalRecord((dir.path() / "d.mp4").string()), 0);
  EXPECT_TRUE(pipeline.isRecording());
  EXPECT_EQ(pipeline.stopLocalRecord(), 0);
  EXPECT_FALSE(pipeline.isRecording());
}

// A player torn down while it records (no stop of the stream first) ends the
// recording, and its view hears of it.
TEST(Recording, TeardownWhileRecordingTellsTheView) {
  setenv("ALSOFT_DRIVERS", "null", 0);
  norvale::test::TempDir dir;
  auto view = std::make_shared<test::FakeView>();
  auto pipeline = std::make_unique<YFHandleAVData>(std::make_shared<test::FastClock>());
  pipeline->setDelegate(view);
  ASSERT_EQ(pipeline->startLocalRecord((dir.path() / "t.mp4").string()), 0);
  pipeline->startPlayVideo();
  pipeline.reset();
  EXPECT_EQ(view->recordingStates(), (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace norvale::media

namespace norvale::media {
namespace {

TEST(Recording, StartedBeforeAnyFrameTakesTheStreamsCodec) {
  setenv("ALSOFT_DRIVERS", "null", 0);
  norvale::test::TempDir dir;
  const auto file = dir.path() / "early.mp4";
  const auto units = test::video_units(test::h265_small(), true);
  auto pipeline = std::make_unique<YFHandleAVData>(std::make_shared<test::FastClock>());
  // No frame decoded yet: opened as H.264, the camera sends H.265.
  ASSERT_EQ(pipeline->startLocalRecord(file.string()), 0);
  pipeline->startPlayVideo();
  for (std::size_t i = 0; i < units.size(); ++i) {
    auto v = framed(kAVCodecH265, 1000 + i * 40, units[i].key, 25, units[i].bytes);
    pipeline->handleAVDataWithSNCode("CAM", v.data(), static_cast<std::uint32_t>(v.size()));
  }
  ASSERT_TRUE(wait_until([&] { return pipeline->videoPosition() == 1000 + (units.size() - 1) * 40; }));
  pipeline->stopPlayVideo();
  pipeline.reset();
  EXPECT_EQ(probe(file, "-show_entries stream=codec_name"), "hevc\n");
  EXPECT_EQ(video_packets(file), static_cast<int>(units.size()));
  EXPECT_EQ(play_errors(file), "");
}

}  // namespace
}  // namespace norvale::media
