// TS files to MP4 through TS2MP4, held against ffprobe's view of the source.
#include <cstring>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "media/audio/adts.h"
#include "media/c_handle.h"
#include "media/camera_codec.h"
#include "media/mp4/se_mp4.h"
#include "support/temp_dir.h"
#include "ts_streams.h"

namespace norvale::media {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::Track;

// Binary mode keeps every byte as given, so the TS packets written here stay 188 bytes each.
void write_file(const fs::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Passes 0 frames, so make_stream adds neither -frames:v nor -pix_fmt, and the pixel format comes
// from this command. The -t 3 limit gives 75 video frames at 25 fps. Files are cached by name in
// stream_dir, so one name must always be used with the same args.
fs::path ffmpeg_ts(const std::string& name, const std::string& args) {
  return test::make_stream(
      name, "testsrc2=size=320x240:rate=25", 0,
      "-f lavfi -i sine=frequency=440:sample_rate=44100 -t 3 -pix_fmt yuv420p " + args + " -f mpegts");
}

// No B-frames, so presentation order equals decode order, and a key frame comes every 20 frames,
// 800 ms at 25 fps.
const std::string kH264 = "-c:v libx264 -preset ultrafast -bf 0 -g 20 ";
const std::string kH265 = "-c:v libx265 -preset ultrafast -x265-params log-level=error:keyint=20:bframes=0 ";
// Mono, matching the channel count of 1 that the conversion calls pass; the 44100 Hz sine input
// matches their sample rate.
const std::string kAac = "-ac 1 -c:a aac -b:a 48k ";

// Compares times relative to each track's first packet, so a constant offset passes: got 100, 140
// against want 1500, 1540 gives 0, 40 on both sides. Only the shorter length is walked; the counts
// are checked by the callers.
void expect_same_times(const Track& got, const Track& want, double tolerance_ms, const std::string& what) {
  ASSERT_FALSE(got.ms.empty()) << what;
  for (std::size_t i = 0; i < got.ms.size() && i < want.ms.size(); ++i) {
    EXPECT_NEAR(got.ms[i] - got.ms[0], want.ms[i] - want.ms[0], tolerance_ms) << what << " packet " << i;
  }
}

// make builds the stream on demand; hevc picks the codec detection must report, and audio decides
// whether AAC is requested and checked.
struct Source {
  std::string name;
  std::function<fs::path()> make;
  bool hevc;
  bool audio;
};

class TsToMp4 : public ::testing::TestWithParam<Source> {};

TEST_P(TsToMp4, PacketsAndTimesMatchTheSource) {
  const Source& s = GetParam();
  const fs::path ts = s.make();
  norvale::test::TempDir dir;
  const fs::path mp4 = dir.path() / "out.mp4";
  EXPECT_EQ(TS2MP4_detectVEnc(ts.c_str()), s.hevc ? kAVCodecH265 : kAVCodecH264);
  ASSERT_EQ(TS2MP4(ts.c_str(), 0, s.audio ? kAVCodecAAC : 0, 44100, 1, mp4.c_str(), 0), 0);

  // The source is read from its first key frame on, while every output packet is kept, so equal
  // counts mean nothing after that key frame was lost.
  const Track want = test::probe_track(ts, "video", true);
  const Track got = test::probe_track(mp4, "video", false);
  // Guards against a near-empty source making the comparisons below pass on nothing.
  ASSERT_GT(want.ms.size(), 50u);
  EXPECT_EQ(got.ms.size(), want.ms.size()) << "every access unit from the first key frame on";
  // The key flags are compared as whole vectors, so each key frame must also keep its position.
  EXPECT_EQ(got.key, want.key);
  expect_same_times(got, want, 1.5, "video");

  if (s.audio) {
    const Track ts_audio = test::probe_track(ts, "audio", false);
    const Track mp4_audio = test::probe_track(mp4, "audio", false);
    // Audio starts with the first PES delivered after the first key frame:
    // the MP4 holds the TS's frames from there on, one packet per ADTS frame.
    ASSERT_LE(mp4_audio.ms.size(), ts_audio.ms.size());
    // Up to 12 frames may be dropped before the first key frame, about 279 ms at 1024 samples per
    // frame and 44100 Hz.
    ASSERT_GE(mp4_audio.ms.size() + 12, ts_audio.ms.size());
    // The dropped frames are taken to be at the head, so the TS track's remaining frames line up
    // one to one with the MP4's.
    const std::size_t skipped = ts_audio.ms.size() - mp4_audio.ms.size();
    Track tail;
    for (std::size_t i = skipped; i < ts_audio.ms.size(); ++i) {
      tail.ms.push_back(ts_audio.ms[i]);
      // ffprobe sizes TS audio packets with their ADTS head; the MP4 stores only the payload.
      tail.size.push_back(ts_audio.size[i] - static_cast<long>(kAdtsHeadSize));
    }
    EXPECT_EQ(mp4_audio.size, tail.size) << "each frame without its own head";
    expect_same_times(mp4_audio, tail, 2.5, "audio");
  } else {
    EXPECT_TRUE(test::probe_track(mp4, "audio", false).ms.empty());
  }
  // Decodes the whole MP4 to the null muxer; stderr is merged into the capture, so any decode
  // message fails the test.
  EXPECT_EQ(test::capture("ffmpeg -nostdin -v error -i '" + mp4.string() + "' -f null - 2>&1"), "");
}

// The stripped file is written under a name suffixed with the process id, then renamed, so another
// test process never sees half a file.
fs::path h264_aac_without_delimiters() {
  const fs::path with = ffmpeg_ts("h264_aac.ts", kH264 + kAac);
  const fs::path path = test::stream_dir() / "h264_aac_noaud.ts";
  if (!fs::exists(path)) {
    int removed = 0;
    const Bytes stripped = test::without_delimiters(test::read_file(with), 0x100, &removed);
    // More than 50 of the 75 video PES must lose their delimiter, so the case really lacks
    // delimiters.
    EXPECT_GT(removed, 50);
    const fs::path tmp = path.string() + "." + std::to_string(::getpid());
    write_file(tmp, stripped);
    fs::rename(tmp, path);
  }
  return path;
}

INSTANTIATE_TEST_SUITE_P(
    FfmpegFiles, TsToMp4,
    ::testing::Values(Source{"H264WithDelimitersAndAac",
                             [] { return ffmpeg_ts("h264_aac.ts", kH264 + kAac); }, false, true},
                      Source{"H264WithoutDelimiters", h264_aac_without_delimiters, false, true},
                      Source{
                          "OneAdtsFramePerPes",
                          [] { return ffmpeg_ts("h264_aac_1pes.ts", kH264 + kAac + "-pes_payload_size 0"); },
                          false, true},
                      Source{"H265AndAac", [] { return ffmpeg_ts("h265_aac.ts", kH265 + kAac); }, true, true},
                      Source{"H264Only", [] { return ffmpeg_ts("h264.ts", kH264 + "-an"); }, false, false}),
    [](const auto& p) { return p.param.name; });

// A stream put together by hand: three-byte start codes, CRC-protected
// ADTS heads (9 bytes), a jump back in the video times, a packet whose
// adaptation field runs past its end and a PES that runs past its declared
// length.
TEST(TsToMp4Crafted, CrcHeadsJumpsAndBrokenPacketsConvertCleanly) {
  // Six access units are needed, one per video PES below.
  const auto aus = test::split_access_units(test::read_file(test::h264_live()), false);
  ASSERT_GE(aus.size(), 6u);
  const auto raw = test::aac_frames(16000);
  const auto crc = test::with_crc_heads(raw);
  // 18 frames fill six audio PES of three frames each.
  ASSERT_GE(crc.size(), 18u);

  test::TsBuilder b;
  constexpr int kVideo = 0x100, kAudio = 0x101;
  // Stream types 0x1B and 0x0F are the MPEG-TS codes for H.264 and ADTS AAC.
  b.tables({{0x1B, kVideo}, {0x0F, kAudio}});
  const std::int64_t video_ms[] = {1000, 1040, 1080, 1120, 1000, 1040};
  auto video = [&](int i) {
    // Three-byte start codes throughout, as some encoders write them.
    Bytes au = {0, 0, 1, 0x09, 0xF0};
    const Bytes& source = aus[static_cast<std::size_t>(i)];
    for (const auto& u : split_annexb(source)) {
      au.insert(au.end(), {0, 0, 1});
      au.insert(au.end(), source.begin() + static_cast<std::ptrdiff_t>(u.payload),
                source.begin() + static_cast<std::ptrdiff_t>(u.end));
    }
    // ms × 90 gives 90 kHz ticks: 1000 ms becomes PTS 90000.
    b.pes(kVideo, 0xE0, video_ms[i] * 90, au);
  };
  auto audio = [&](int k) {  // three frames per PES, 1024 samples each at 16 kHz
    Bytes es;
    for (int f = 0; f < 3; ++f) {
      const Bytes& frame = crc[static_cast<std::size_t>(3 * k + f)];
      es.insert(es.end(), frame.begin(), frame.end());
    }
    // One frame is 1024 samples at 16 kHz, 64 ms or 5760 ticks, so each PES starts 192 ms after
    // the last. The declared length equals the payload, making the PES bounded.
    b.pes(kAudio, 0xC0, 90000 + k * 3 * 5760, es, static_cast<int>(es.size()));
  };
  // Two video PES come first so the key frame precedes all audio; the loop then interleaves audio
  // k with video k+2, up to video 5.
  video(0);
  video(1);
  for (int k = 0; k < 6; ++k) {
    audio(k);
    if (k == 2) {
      b.broken_adaptation_field(kAudio);
      b.broken_adaptation_field(kVideo);
      const Bytes junk(300, 0xAB);
      // PTS 0 and a 20-byte length must not add frames: the count check below expects exactly 18.
      b.pes(kAudio, 0xC0, 0, junk, 20);  // says 20 bytes, carries 300
    }
    if (k + 2 < 6) video(k + 2);
  }

  norvale::test::TempDir dir;
  const fs::path ts = dir.path() / "crafted.ts";
  const fs::path mp4 = dir.path() / "crafted.mp4";
  write_file(ts, b.out);
  ASSERT_EQ(TS2MP4(ts.c_str(), 0, kAVCodecAAC, 16000, 1, mp4.c_str(), 0), 0);

  const Track v = test::probe_track(mp4, "video", false);
  ASSERT_EQ(v.ms.size(), 6u);
  // 1000..1120 ms, then back to 1000: the line goes on by half an interval.
  const double want[] = {0, 40, 80, 120, 140, 180};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(v.ms[i] - v.ms[0], want[i], 1.5) << "frame " << i;

  const Track a = test::probe_track(mp4, "audio", false);
  ASSERT_EQ(a.ms.size(), 18u) << "every frame of every PES, none of the junk";
  for (std::size_t i = 0; i < a.ms.size(); ++i) {
    // The raw frames, not the CRC ones, set the expected size, so the two CRC bytes must not be
    // stored.
    EXPECT_EQ(a.size[i], static_cast<long>(raw[i].size() - kAdtsHeadSize)) << "frame " << i;
    EXPECT_NEAR(a.ms[i] - a.ms[0], 64.0 * static_cast<double>(i), 1.5) << "frame " << i;
  }

  // The stored frames are the AAC payloads, CRC bytes and heads left out.
  SEMP4ReadHandle reader;
  ASSERT_EQ(SEMP4Read_Create(reader.put()), 0);
  ASSERT_EQ(SEMP4Read_OpenMp4File(reader.get(), mp4.c_str(), nullptr), 0);
  Bytes frame(SEMP4_FRAME_BUFFER_SIZE);
  std::size_t audio_seen = 0;
  // A frame is read per call until the reader returns nonzero.
  while (SEMP4Read_ReadOneFrame(reader.get(), frame.data(), static_cast<int>(frame.size())) == 0) {
    // Only frames with 14 at byte 4 are compared, in order, with the raw AAC frames.
    if (frame[4] != 14) continue;
    ASSERT_LT(audio_seen, raw.size());
    int length = 0;
    // memcpy reads the length in host byte order without an unaligned access.
    std::memcpy(&length, &frame[8], 4);
    // Both sides skip a 7-byte head. The raw frames carry no CRC, so stored CRC bytes would shift
    // the data and fail the comparison.
    const Bytes payload(frame.begin() + 24 + 7, frame.begin() + 24 + length);
    EXPECT_EQ(payload, Bytes(raw[audio_seen].begin() + 7, raw[audio_seen].end())) << "frame " << audio_seen;
    ++audio_seen;
  }
  EXPECT_EQ(audio_seen, 18u);
}

TEST(TsToMp4Crafted, ArgumentsAndFilesWithoutKeyFrames) {
  norvale::test::TempDir dir;
  const fs::path mp4 = dir.path() / "x.mp4";
  // Null or empty paths are rejected before any file is read.
  EXPECT_EQ(TS2MP4(nullptr, 0, 0, 0, 0, mp4.c_str(), 0), TS2MP4_ERR_ARGUMENT);
  EXPECT_EQ(TS2MP4("", 0, 0, 0, 0, mp4.c_str(), 0), TS2MP4_ERR_ARGUMENT);
  EXPECT_EQ(TS2MP4("a.ts", 0, 0, 0, 0, "", 0), TS2MP4_ERR_ARGUMENT);

  // Only audio: detection finds no key frame, so the writer cannot be opened.
  test::TsBuilder b;
  b.tables({{0x0F, 0x101}});
  b.pes(0x101, 0xC0, 9000, test::aac_frames(16000)[0]);
  const fs::path ts = dir.path() / "audio.ts";
  write_file(ts, b.out);
  EXPECT_EQ(TS2MP4_detectVEnc(ts.c_str()), 0);
  EXPECT_EQ(TS2MP4(ts.c_str(), 0, kAVCodecAAC, 16000, 1, mp4.c_str(), 0), TS2MP4_ERR_OPEN);
  // A failed open leaves no output file behind.
  EXPECT_FALSE(fs::exists(mp4));
}

// Two files given as one list play as one: the second continues the first.
TEST(TsToMp4Crafted, AListOfFilesJoinsIntoOneTimeLine) {
  const fs::path ts = ffmpeg_ts("h264.ts", kH264 + "-an");
  norvale::test::TempDir dir;
  const fs::path mp4 = dir.path() / "joined.mp4";
  // A comma-separated list; the same file twice makes the second copy's times restart.
  const std::string list = ts.string() + "," + ts.string();
  ASSERT_EQ(TS2MP4(list.c_str(), kAVCodecH264, 0, 0, 0, mp4.c_str(), 0), 0);
  const Track one = test::probe_track(ts, "video", true);
  const Track both = test::probe_track(mp4, "video", false);
  ASSERT_EQ(both.ms.size(), 2 * one.ms.size());
  // Strictly rising times show the second file was shifted past the first.
  for (std::size_t i = 1; i < both.ms.size(); ++i) EXPECT_GT(both.ms[i], both.ms[i - 1]) << "packet " << i;
  const double span = one.ms.back() - one.ms.front();
  // With 75 frames, span = 74 × 40 = 2960 ms; the second copy starts 20 ms after the first ends,
  // giving 2 × 2960 + 20 = 5940 ms.
  EXPECT_NEAR(both.ms.back() - both.ms.front(), 2 * span + 20, 2.0) << "the jump back costs half an interval";
}

}  // namespace
}  // namespace norvale::media
