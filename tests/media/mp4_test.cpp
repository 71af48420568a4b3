/*
 * Tests of the SEMP4 MP4/MOV writer through its C interface. Each test creates a writer, opens a
 * path with codec settings, and adds video and audio frames with millisecond times. A file only
 * appears once a usable key frame arrives, and closing, reopening or destroying the writer
 * finishes it with the moov index. The results are checked from outside: ffmpeg must decode
 * without errors, ffprobe reports streams and packets, and the top-level boxes and brand bytes are
 * read straight from the file. The tests also cover the returned error codes, timestamp repair,
 * parameter-set handling, a close racing with a feeding thread, and the small helper calls.
 */
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "media/audio/adts.h"
#include "media/c_handle.h"
#include "media/camera_codec.h"
#include "media/mp4/se_mp4.h"
#include "video_streams.h"

namespace norvale::media {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// A writer of the test, its creation checked.
struct Writer : SEMP4Handle {
  Writer() { EXPECT_EQ(SEMP4_Create(put()), 0); }
};

// One access unit and whether is_key_unit judged it a key unit; record() passes that as key flag 1
// or 0.
struct Frame {
  Bytes bytes;
  bool key;
};

std::vector<Frame> video_frames(const fs::path& stream, bool hevc) {
  std::vector<Frame> frames;
  for (auto& au : test::split_access_units(test::read_file(stream), hevc)) {
    const bool key = test::is_key_unit(au, hevc);
    frames.push_back({std::move(au), key});
  }
  return frames;
}

using test::aac_frames;
using test::Fields;
using test::probe;

// Decodes the whole file to a null output with error-level logging and stderr merged in, so an
// empty result means ffmpeg reported no error. extra sits after the input, where output options
// such as -enc_time_base apply.
std::string decode_errors(const fs::path& file, const std::string& extra = "") {
  return test::capture("ffmpeg -nostdin -v error -i '" + file.string() + "' " + extra + " -f null - 2>&1");
}

// Bytes of a frame once stored as length-prefixed NAL units.
std::size_t sample_size(const Bytes& frame, bool drop_sets = false) {
  // Each unit counts 4 length bytes in place of its start code, plus its own bytes. Units of 10
  // and 20 bytes give 38. With drop_sets, H.264 types 7 and 8 are left out, as the writer does for
  // repeated sets.
  std::size_t n = 0;
  for (const auto& u : split_annexb(frame)) {
    const int t = h264_nal_type(frame[u.payload]);
    if (drop_sets && (t == 7 || t == 8)) continue;
    n += 4 + (u.end - u.payload);
  }
  return n;
}

// Top-level box types of the file, in order.
std::vector<std::string> top_boxes(const fs::path& file) {
  const Bytes b = test::read_file(file);
  std::vector<std::string> boxes;
  for (std::size_t at = 0; at + 8 <= b.size();) {
    // Box sizes are 32-bit big-endian. A size of 1 means a 64-bit size follows the type. Any size
    // below 8, including 0, ends the walk so that it cannot stall.
    std::uint64_t size = (std::uint64_t{b[at]} << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
    boxes.emplace_back(reinterpret_cast<const char*>(&b[at + 4]), 4);
    if (size == 1 && at + 16 <= b.size()) {
      size = 0;
      for (int i = 0; i < 8; ++i) size = (size << 8) | b[at + 8 + static_cast<std::size_t>(i)];
    }
    if (size < 8) break;
    at += size;
  }
  return boxes;
}

bool file_has(const fs::path& file, const std::string& needle) {
  const Bytes b = test::read_file(file);
  return std::search(b.begin(), b.end(), needle.begin(), needle.end()) != b.end();
}

// Packets of one stream: their dts and key flags, in file order.
struct Packets {
  // Index-aligned per packet; size holds the packet's byte count as ffprobe reports it.
  std::vector<long long> dts;
  std::vector<bool> key;
  std::vector<long long> size;
};
Packets packets(const fs::path& file, int stream) {
  Packets p;
  // probe returns rows of several sections, so only packet rows of the asked stream index are
  // kept.
  for (const auto& row : probe(file, "-show_entries packet=stream_index,dts,flags,size")) {
    if (row.at("section") != "packet" || std::stoi(row.at("stream_index")) != stream) continue;
    p.dts.push_back(std::stoll(row.at("dts")));
    // ffprobe's flags string carries a K for key packets.
    p.key.push_back(row.at("flags").find('K') != std::string::npos);
    p.size.push_back(std::stoll(row.at("size")));
  }
  return p;
}

void expect_strictly_increasing(const std::vector<long long>& v) {
  for (std::size_t i = 1; i < v.size(); ++i) EXPECT_LT(v[i - 1], v[i]) << "at " << i;
}

class Mp4Writer : public ::testing::Test {
 protected:
  fs::path file(const std::string& name) const { return dir_.path() / name; }
  norvale::test::TempDir dir_;
};

// Records video at 40 ms steps and AAC at its own 64 ms steps from `t0`.
void record(void* w, const std::vector<Frame>& video, const std::vector<Bytes>& audio, std::uint32_t t0,
            int audio_step_ms) {
  // Audio frame a, due at t0 + step·a, is added right after the first picture whose time reaches
  // it. With t0 = 5000 and a step of 64, the pictures at 5000 and 5080 are each followed by one
  // frame, at 5000 and 5064.
  std::size_t a = 0;
  for (std::size_t i = 0; i < video.size(); ++i) {
    const std::uint32_t vt = t0 + 40 * static_cast<std::uint32_t>(i);
    EXPECT_EQ(SEMP4_AddVideoFrame(w, video[i].bytes.data(), 0, static_cast<int>(video[i].bytes.size()), vt,
                                  video[i].key ? 1 : 0),
              0)
        << "video " << i;
    while (a < audio.size() && t0 + static_cast<std::uint32_t>(audio_step_ms) * a <= vt) {
      EXPECT_EQ(
          SEMP4_AddAudioFrame(w, audio[a].data(), 0, static_cast<int>(audio[a].size()),
                              t0 + static_cast<std::uint32_t>(audio_step_ms) * static_cast<std::uint32_t>(a)),
          0)
          << "audio " << a;
      ++a;
    }
  }
}

TEST_F(Mp4Writer, H264WithAacIsAnMp4ThatFfmpegReadsCleanly) {
  const auto video = video_frames(test::h264_live(), false);
  const auto audio = aac_frames(16000);
  const fs::path out = file("h264.mp4");
  Writer w;
  ASSERT_EQ(SEMP4_OpenMp4File(w.get(), out.c_str(), 100, 100, kAVCodecH264, 16000, 1, kAVCodecAAC, 0), 0);
  // The 100x100 given at open is not what ends up in the file; see the width check below.
  record(w.get(), video, audio, 5000, 64);
  ASSERT_EQ(SEMP4_CloseMp4File(w.get()), 0);

  EXPECT_EQ(decode_errors(out), "");
  const auto boxes = top_boxes(out);
  ASSERT_GE(boxes.size(), 3u);
  EXPECT_EQ(boxes.front(), "ftyp");
  EXPECT_EQ(boxes.back(), "moov");  // index written at the end
  const Bytes head = test::read_file(out);
  EXPECT_EQ(std::string(head.begin() + 8, head.begin() + 12), "isom");
  EXPECT_TRUE(file_has(out, "avcC"));

  const auto streams =
      probe(out, "-show_entries stream=codec_name,width,height,sample_rate,duration,time_base");
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[0].at("codec_name"), "h264");
  EXPECT_EQ(streams[0].at("width"), "320");  // the frame's size, not the open's 100x100
  EXPECT_EQ(streams[0].at("height"), "240");
  // Video runs on a 90 kHz clock, and audio on its own sample rate.
  EXPECT_EQ(streams[0].at("time_base"), "1/90000");
  EXPECT_EQ(streams[1].at("codec_name"), "aac");
  EXPECT_EQ(streams[1].at("time_base"), "1/16000");
  // Video spans (n-1) steps of 40 ms, plus the last frame's own 40 ms.
  EXPECT_NEAR(std::stod(streams[0].at("duration")), 0.040 * static_cast<double>(video.size()), 0.002);

  const Packets v = packets(out, 0);
  ASSERT_EQ(v.dts.size(), video.size());
  EXPECT_TRUE(v.key.front());
  expect_strictly_increasing(v.dts);
  EXPECT_EQ(v.dts[0], 90);  // the first frame at 1 ms
  // The next frame, 40 ms after the first, is at 40 × 90 = 3600 ticks: the first frame's 1 ms does
  // not shift the frames after it.
  EXPECT_EQ(v.dts[1], 3600);
  expect_strictly_increasing(packets(out, 1).dts);
}

TEST_F(Mp4Writer, H265RecordingIsMovWithHvc1AndStartsAtAnyIrapPicture) {
  // x265 without B-frames starts with IDR_N_LP, not IDR_W_RADL; its first
  // key frame also carries a 2 kB SEI ahead of the picture.
  const auto video = video_frames(test::h265_small(), true);
  ASSERT_GT(video.front().bytes.size(), 816u);
  const fs::path out = file("h265.mov");
  Writer w;
  // Width and height 0 are accepted; the picture size is taken from the stream.
  ASSERT_EQ(SEMP4_OpenMp4File(w.get(), out.c_str(), 0, 0, kAVCodecH265, 16000, 1, kAVCodecAAC, 0), 0);
  record(w.get(), video, aac_frames(16000), 100, 64);
  ASSERT_EQ(SEMP4_CloseMp4File(w.get()), 0);

  EXPECT_EQ(decode_errors(out), "");
  const Bytes head = test::read_file(out);
  EXPECT_EQ(std::string(head.begin() + 8, head.begin() + 12), "qt  ");
  const auto streams = probe(out, "-show_entries stream=codec_name,codec_tag_string,width,height");
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[0].at("codec_name"), "hevc");
  EXPECT_EQ(streams[0].at("codec_tag_string"), "hvc1");
  // Not even a stray hev1 tag may appear anywhere in the file's bytes.
  EXPECT_FALSE(file_has(out, "hev1"));
  const Packets v = packets(out, 0);
  ASSERT_EQ(v.dts.size(), video.size());
  EXPECT_TRUE(v.key.front());
  expect_strictly_increasing(v.dts);
}

TEST_F(Mp4Writer, FullHdH265ReportsCroppedHeight) {
  const auto video = video_frames(test::h265_1080p(), true);
  const fs::path out = file("hd.mov");
  Writer w;
  // Rate, channels and audio type all 0: a file with video only, so record() gets no audio.
  ASSERT_EQ(SEMP4_OpenMp4File(w.get(), out.c_str(), 0, 0, kAVCodecH265, 0, 0, 0, 0), 0);
  record(w.get(), video, {}, 0, 64);
  ASSERT_EQ(SEMP4_CloseMp4File(w.get()), 0);
  const auto streams = probe(out, "-show_entries stream=width,height");
  ASSERT_EQ(streams.size(), 1u);
  // ffprobe must report 1920x1080 for this stream.
  EXPECT_EQ(streams[0].at("width"), "1920");
  EXPECT_EQ(streams[0].at("height"), "1080");
  EXPECT_EQ(decode_errors(out), "");
}

TEST_F(Mp4Writer, ContainerFollowsCodecs) {
  struct Case {
    int video, audio;
    const char* brand;
  };
  const auto h264 = video_frames(test::h264_live(), false);
  // The brand depends on the pair of codec values. Among these cases, only audio 258 yields the
  // QuickTime brand, and video 200 with audio -1 still opens and writes isom.
  for (const auto& c : {Case{kAVCodecH264, kAVCodecAAC, "isom"}, Case{kAVCodecH264, 0, "isom"},
                        Case{kAVCodecH264, 258, "qt  "}, Case{200, -1, "isom"}}) {
    // The name is built from both numbers so that each case writes its own file.
    const fs::path out = file("c" + std::to_string(c.video) + "_" + std::to_string(c.audio) + ".mp4");
    Writer w;
    ASSERT_EQ(SEMP4_OpenMp4File(w.get(), out.c_str(), 0, 0, c.video, 8000, 1, c.audio, 0), 0);
    // One key-flagged frame is enough to make the writer create the file, so the brand bytes can
    // be read after close.
    ASSERT_EQ(
        SEMP4_AddVideoFrame(w.get(), h264[0].bytes.data(), 0, static_cast<int>(h264[0].bytes.size()), 0, 1),
        0);
    ASSERT_EQ(SEMP4_CloseMp4File(w.get()), 0);
    const Bytes head = test::read_file(out);
    ASSERT_GE(head.size(), 12u);
    EXPECT_EQ(std::string(head.begin() + 8, head.begin() + 12), c.brand) << c.video << "/" << c.audio;
  }
}

TEST_F(Mp4Writer, OpenChecksItsArguments) {
  Writer w;
  const std::string p = file("x.mp4").string();
  struct Case {
    const char* path;
    int width, video, rate, channels, audio, result;
  };
  // A null path or a negative width gives -1, video 0 or 260 gives -2, audio 300 gives -3, and the
  // last case opens with 0. Each open replaces the state of the one before on the same writer.
  for (const auto& c : {Case{nullptr, 0, 2, 8000, 1, 259, -1}, Case{p.c_str(), -1, 2, 8000, 1, 259, -1},
                        Case{p.c_str(), 0, 0, 8000, 1, 259, -2}, Case{p.c_str(), 0, 260, 8000, 1, 259, -2},
                        Case{p.c_str(), 0, 2, 8000, 1, 300, -3}, Case{p.c_str(), 0, 2, 8000, 1, 259, 0}}) {
    EXPECT_EQ(SEMP4_OpenMp4File(w.get(), c.path, c.width, 0, c.video, c.rate, c.channels, c.audio, 0),
              c.result)
        << c.width << " " << c.video << " " << c.rate << " " << c.audio;
  }
  // A null writer gives -1 before any argument is looked at.
  EXPECT_EQ(SEMP4_OpenMp4File(nullptr, p.c_str(), 0, 0, 2, 8000, 1, 259, 0), -1);
  EXPECT_EQ(SEMP4_CloseMp4File(w.get()), 0);
  EXPECT_FALSE(fs::exists(p));  // no key frame ever came: no file
}

TEST_F(Mp4Writer, AudioTheFileCannotDescribeIsLeftOutAndTheVideoRecorded) {
  const auto video = video_frames(test::h264_live(), false);
  const auto audio = aac_frames(16000);
  struct Case {
    int audio_type, rate, channels;
  };
  // Rates of 12345 and 0, 6 channels, and G.711 A-law with 0 channels. The open still succeeds
  // each time, but the file gets no audio track.
  for (const auto& c : {Case{kAVCodecAAC, 12345, 1}, Case{kAVCodecAAC, 0, 1}, Case{kAVCodecAAC, 16000, 6},
                        Case{kAVCodecG711A, 8000, 0}}) {
    const std::string what =
        std::to_string(c.audio_type) + " " + std::to_string(c.rate) + " Hz " + std::to_string(c.channels);
    const fs::path out = file("a" + std::to_string(c.rate) + "_" + std::to_string(c.channels) + ".mp4");
    Writer w;
    ASSERT_EQ(
        SEMP4_OpenMp4File(w.get(), out.c_str(), 0, 0, kAVCodecH264, c.rate, c.channels, c.audio_type, 0), 0)
        << what;
    for (std::size_t i = 0; i < video.size(); ++i)
      ASSERT_EQ(
          SEMP4_AddVideoFrame(w.get(), video[i].bytes.data(), 0, static_cast<int>(video[i].bytes.size()),
                              static_cast<std::uint32_t>(40 * i), video[i].key ? 1 : 0),
          0)
          << what << ", video " << i;
    // Once recording has started, audio is refused with a code of its own rather than failing the
    // whole file.
    EXPECT_EQ(SEMP4_AddAudioFrame(w.get(), audio[0].data(), 0, static_cast<int>(audio[0].size()), 40),
              SEMP4_ERR_NO_AUDIO_TRACK)
        << what;
    ASSERT_EQ(SEMP4_CloseMp4File(w.get()), 0);
    const auto streams =
        probe(out, "-show_entries stream=codec_type,codec_name,nb_read_frames -count_frames");
    ASSERT_EQ(streams.size(), 1u) << what;
    EXPECT_EQ(streams[0].at("codec_type"), "video") << what;
    EXPECT_EQ(streams[0].at("nb_read_frames"), std::to_string(video.size())) << what;
    EXPECT_EQ(decode_errors(out), "") << what;
  }
}

TEST_F(Mp4Writer, FileThatCannotBeMadeFailsAtOnceForEveryFrame) {
  const auto video = video_frames(test::h264_live(), false);
  // The parent folder does not exist, yet the open succeeds, because the file is only created when
  // the first key frame arrives.
  const fs::path out = file("missing") / "x.mp4";
  Writer w;
  ASSERT_EQ(SEMP4_OpenMp4File(w.get(), out.c_str(), 0, 0, kAVCodecH264, 16000, 1, kAVCodecAAC, 0), 0);
  auto add = [&](std::size_t i) {
    return SEMP4_AddVideoFrame(w.get(), video[i].bytes.data(), 0, static_cast<int>(video[i].bytes.size()),
                               static_cast<std::uint32_t>(40 * i), video[i].key ? 1 : 0);
  };
  // The first frame is where creating the file fails.
  EXPECT_EQ(add(0), SEMP4_ERR_CREATE_FILE);
  // The folder appearing later does not bring the recording back to life
  // halfway: the writer gave up on this file.
  fs::create_directories(out.parent_path());
  EXPECT_EQ(add(1), SEMP4_ERR_CREATE_FILE);
  EXPECT_EQ(add(5), SEMP4_ERR_CREATE_FILE);
  EXPECT_FALSE(fs::exists(out));
  // Close still reports 0 with no file made.
  EXPECT_EQ(SEMP4_CloseMp4File(w.get()), 0);
  // A new open starts afresh.
  ASSERT_EQ(SEMP4_OpenMp4File(w.get(), out.c_str(), 0, 0, kAVCodecH264, 16000, 1, kAVCodecAAC, 0), 0);
  // With the folder now in place and a fresh open, the key frame creates the file.
  EXPECT_EQ(add(0), 0);
  EXPECT_EQ(SEMP4_CloseMp4File(w.get()), 0);
  EXPECT_TRUE(fs::exists(out));
}

TEST_F(Mp4Writer, FramesBeforeParameterSetsAreRefusedWithoutAFile) {
  const auto h264 = video_frames(test::h264_live(), false);
  const auto h265 = video_frames(test::h265_small(), true);
  const fs::path out = file("wait.mp4");
  Writer w;
  ASSERT_EQ(SEMP4_OpenMp4File(w.get(), out.c_str(), 0, 0, kAVCodecH264, 16000, 1, kAVCodecAAC, 0), 0);
  const auto audio = aac_frames(16000);
  // Before any key frame, audio gives -4 and a non-key picture gives -1; neither creates the file.
  EXPECT_EQ(SEMP4_AddAudioFrame(w.get(), audio[0].data(), 0, static_cast<int>(audio[0].size()), 0), -4);
  EXPECT_EQ(
      SEMP4_AddVideoFrame(w.get(), h264[1].bytes.data(), 0, static_cast<int>(h264[1].bytes.size()), 0, 0),
      -1);
  EXPECT_FALSE(fs::exists(out));
  ASSERT_EQ(SEMP4_CloseMp4File(w.get()), 0);
  EXPECT_FALSE(fs::exists(out));
  // After close, even a key frame gives -6 until the next open.
  EXPECT_EQ(
      SEMP4_AddVideoFrame(w.get(), h264[0].bytes.data(), 0, static_cast<int>(h264[0].bytes.size()), 0, 1),
      -6);

  ASSERT_EQ(SEMP4_OpenMp4File(w.get(), out.c_str(), 0, 0, kAVCodecH265, 0, 0, 0, 0), 0);
  // An H.265 key frame flagged 0 does not start a recording.
  EXPECT_EQ(
      SEMP4_AddVideoFrame(w.get(), h265[0].bytes.data(), 0, static_cast<int>(h265[0].bytes.size()), 0, 0),
      -1);
  EXPECT_FALSE(fs::exists(out));
  // Audio is refused with -4 while the recording waits for its key frame.
  EXPECT_EQ(SEMP4_AddAudioFrame(w.get(), audio[0].data(), 0, static_cast<int>(audio[0].size()), 0), -4);
  ASSERT_EQ(
      SEMP4_AddVideoFrame(w.get(), h265[0].bytes.data(), 0, static_cast<int>(h265[0].bytes.size()), 500, 1),
      0);
  // Once recording, audio on a file opened without audio gives -5. After close, the same call
  // gives -2, unlike video's -6.
  EXPECT_EQ(SEMP4_AddAudioFrame(w.get(), audio[0].data(), 0, static_cast<int>(audio[0].size()), 600), -5);
  ASSERT_EQ(SEMP4_CloseMp4File(w.get()), 0);
  EXPECT_EQ(SEMP4_AddAudioFrame(w.get(), audio[0].data(), 0, static_cast<int>(audio[0].size()), 600), -2);
}

TEST_F(Mp4Writer, EqualAndBackwardTimesStayStrictlyIncreasing) {
  const auto video = video_frames(test::h264_live(), false);
  const auto audio = aac_frames(16000);
  const fs::path out = file("times.mp4");
  Writer w;
  ASSERT_EQ(SEMP4_OpenMp4File(w.get(), out.c_str(), 0, 0, kAVCodecH264, 16000, 1, kAVCodecAAC, 0), 0);
  // Device times with repeats, a step back and a 32-bit wrap.
  const std::uint32_t x = 0xFFFFFF00u;
  // x is 2^32 − 256, so x + 300 and later wrap past zero. x + 20 after x + 40 steps back, and x
  // and x + 340 repeat.
  const std::vector<std::uint32_t> vt = {x,       x,       x + 1,   x + 40,  x + 20,  x + 60,
                                         x + 200, x + 300, x + 340, x + 340, x + 380, x + 420};
  const std::vector<std::uint32_t> at = {x, x, x, x + 64, x + 30, x + 280, x + 280, x + 344};
  std::size_t a = 0;
  for (std::size_t i = 0; i < vt.size(); ++i) {
    ASSERT_EQ(SEMP4_AddVideoFrame(w.get(), video[i].bytes.data(), 0, static_cast<int>(video[i].bytes.size()),
                                  vt[i], video[i].key ? 1 : 0),
              0)
        << i;
    // Audio follows every odd picture, 6 frames in all. Their times repeat x and step back from x
    // + 64 to x + 30.
    if (i % 2 == 1 && a < at.size()) {
      EXPECT_EQ(SEMP4_AddAudioFrame(w.get(), audio[a].data(), 0, static_cast<int>(audio[a].size()), at[a]), 0)
          << a;
      ++a;
    }
  }
  ASSERT_EQ(SEMP4_CloseMp4File(w.get()), 0);
  // Frames 1 ms apart would share a tick of ffmpeg's 25 fps output clock;
  // keep the file's own time base for the check.
  EXPECT_EQ(decode_errors(out, "-enc_time_base -1"), "");
  const Packets v = packets(out, 0);
  ASSERT_EQ(v.dts.size(), vt.size());
  expect_strictly_increasing(v.dts);
  EXPECT_EQ(v.dts[0], 90);          // the first frame is written at 1 ms
  EXPECT_EQ(v.dts[3], 3600 + 180);  // two repeats pushed it by 2 ms
  // After the wrap the device clock goes on counting forward.
  EXPECT_EQ(v.dts[7] - v.dts[6], 100 * 90);
  const Packets au = packets(out, 1);
  // a ends at 6, the number of audio frames added.
  ASSERT_EQ(au.dts.size(), a);
  expect_strictly_increasing(au.dts);
}

TEST_F(Mp4Writer, AudioTimesAreExactAt44100Hz) {
  const auto video = video_frames(test::h264_live(), false);
  const auto audio = aac_frames(44100);
  const fs::path out = file("cd.mp4");
  Writer w;
  ASSERT_EQ(SEMP4_OpenMp4File(w.get(), out.c_str(), 0, 0, kAVCodecH264, 44100, 1, kAVCodecAAC, 0), 0);
  ASSERT_EQ(SEMP4_AddVideoFrame(w.get(), video[0].bytes.data(), 0, static_cast<int>(video[0].bytes.size()),
                                1000, 1),
            0);
  // Audio 20 ms and 1000 ms after the first video frame.
  ASSERT_EQ(SEMP4_AddAudioFrame(w.get(), audio[0].data(), 0, static_cast<int>(audio[0].size()), 1020), 0);
  ASSERT_EQ(SEMP4_AddAudioFrame(w.get(), audio[1].data(), 0, static_cast<int>(audio[1].size()), 2000), 0);
  // Audio due before the first video frame (999 < 1000) gives -3.
  EXPECT_EQ(SEMP4_AddAudioFrame(w.get(), audio[2].data(), 0, static_cast<int>(audio[2].size()), 999), -3);
  Bytes no_head(audio[3].begin() + 7, audio[3].end());
  // The same AAC frame without its 7-byte header is refused.
  EXPECT_LT(SEMP4_AddAudioFrame(w.get(), no_head.data(), 0, static_cast<int>(no_head.size()), 2100), 0);
  for (std::size_t i = 1; i < 4; ++i)
    ASSERT_EQ(SEMP4_AddVideoFrame(w.get(), video[i].bytes.data(), 0, static_cast<int>(video[i].bytes.size()),
                                  1000 + 40 * static_cast<std::uint32_t>(i), 0),
              0);
  ASSERT_EQ(SEMP4_CloseMp4File(w.get()), 0);
  const Packets a = packets(out, 1);
  ASSERT_EQ(a.dts.size(), 2u);
  // 20 ms at 44100 Hz is exactly 882 samples, and 1000 ms is 44100, both counted from the first
  // video frame at 1000 ms.
  EXPECT_EQ(a.dts[0], 882);
  EXPECT_EQ(a.dts[1], 44100);
}

TEST_F(Mp4Writer, ParameterSetsAreStrippedByParsingAndChangedOnesKept) {
  // Two encodings of the same size whose SPS differ in length: a camera
  // changing its settings mid-recording.
  const auto a = video_frames(test::h264_live(), false);
  const auto b = video_frames(test::h264_live_alt(), false);
  // The result is 17 frames: a[0..9] at indices 0-9, b[0..5] at 10-15 with b[0] a key frame, and
  // a[0] again at 16.
  std::vector<Frame> mixed(a.begin(), a.begin() + 10);  // key frames at 0 and 5
  for (std::size_t i = 0; i < 6; ++i) mixed.push_back(b[i]);
  mixed.push_back(a[0]);
  const fs::path out = file("mixed.mp4");
  Writer w;
  ASSERT_EQ(SEMP4_OpenMp4File(w.get(), out.c_str(), 0, 0, kAVCodecH264, 0, 0, 0, 0), 0);
  record(w.get(), mixed, {}, 0, 64);
  ASSERT_EQ(SEMP4_CloseMp4File(w.get()), 0);
  EXPECT_EQ(decode_errors(out), "");
  const auto frames = probe(out, "-count_frames -show_entries stream=nb_read_frames");
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].at("nb_read_frames"), std::to_string(mixed.size()));

  // The sets of a key frame equal to the track's leave the sample; the same
  // frame flagged 2 keeps them.
  const Packets p = packets(out, 0);
  ASSERT_TRUE(mixed[5].key);
  ASSERT_LT(sample_size(mixed[5].bytes, true), sample_size(mixed[5].bytes));
  EXPECT_EQ(static_cast<std::size_t>(p.size[5]), sample_size(mixed[5].bytes, true));
  // The other encoder's key frame keeps its own sets, and so does every key
  // frame after it: a decoder may be holding the changed sets.
  EXPECT_EQ(static_cast<std::size_t>(p.size[10]), sample_size(b[0].bytes));
  EXPECT_EQ(static_cast<std::size_t>(p.size[16]), sample_size(a[0].bytes));
}

TEST_F(Mp4Writer, KeyFlagTwoKeepsParameterSets) {
  const auto video = video_frames(test::h264_live(), false);
  const fs::path out = file("keep.mp4");
  Writer w;
  ASSERT_EQ(SEMP4_OpenMp4File(w.get(), out.c_str(), 0, 0, kAVCodecH264, 0, 0, 0, 0), 0);
  // Key flag 2, on a frame whose sets match the track's.
  ASSERT_EQ(
      SEMP4_AddVideoFrame(w.get(), video[0].bytes.data(), 0, static_cast<int>(video[0].bytes.size()), 0, 2),
      0);
  ASSERT_EQ(
      SEMP4_AddVideoFrame(w.get(), video[1].bytes.data(), 0, static_cast<int>(video[1].bytes.size()), 40, 0),
      0);
  ASSERT_EQ(SEMP4_CloseMp4File(w.get()), 0);
  const Packets p = packets(out, 0);
  ASSERT_EQ(p.size.size(), 2u);
  EXPECT_TRUE(p.key[0]);
  // Unlike flag 1 (frame 5 in the test above), the whole frame, sets included, stays in the
  // sample.
  EXPECT_EQ(static_cast<std::size_t>(p.size[0]), sample_size(video[0].bytes));
}

TEST_F(Mp4Writer, ReopeningAndDestroyingFinishTheOpenFile) {
  const auto video = video_frames(test::h264_live(), false);
  const fs::path first = file("first.mp4"), second = file("second.mp4");
  {
    Writer w;
    ASSERT_EQ(SEMP4_OpenMp4File(w.get(), first.c_str(), 0, 0, kAVCodecH264, 0, 0, 0, 0), 0);
    for (std::size_t i = 0; i < 5; ++i)
      ASSERT_EQ(
          SEMP4_AddVideoFrame(w.get(), video[i].bytes.data(), 0, static_cast<int>(video[i].bytes.size()),
                              40 * static_cast<std::uint32_t>(i), video[i].key ? 1 : 0),
          0);
    // Opening the second path finishes the first file. video[5] is a key frame, so the second file
    // starts at once.
    ASSERT_EQ(SEMP4_OpenMp4File(w.get(), second.c_str(), 0, 0, kAVCodecH264, 0, 0, 0, 0), 0);
    for (std::size_t i = 5; i < 10; ++i)
      ASSERT_EQ(
          SEMP4_AddVideoFrame(w.get(), video[i].bytes.data(), 0, static_cast<int>(video[i].bytes.size()),
                              40 * static_cast<std::uint32_t>(i), video[i].key ? 1 : 0),
          0);
    // Ownership moves out of the Writer so that it does not destroy the handle a second time.
    // Destroy gets the address and sets the caller's pointer to null.
    void* raw = w.release();
    ASSERT_EQ(SEMP4_Destroy(&raw), 0);
    EXPECT_EQ(raw, nullptr);
  }
  for (const auto& f : {first, second}) {
    ASSERT_TRUE(fs::exists(f)) << f;
    EXPECT_EQ(decode_errors(f), "") << f;
    EXPECT_EQ(packets(f, 0).dts.size(), 5u) << f;
    EXPECT_EQ(top_boxes(f).back(), "moov") << f;
  }
}

TEST_F(Mp4Writer, CloseFromAnotherThreadWhileFramesArrive) {
  const auto video = video_frames(test::h264_live(), false);
  const fs::path out = file("race.mp4");
  Writer w;
  ASSERT_EQ(SEMP4_OpenMp4File(w.get(), out.c_str(), 0, 0, kAVCodecH264, 0, 0, 0, 0), 0);
  ASSERT_EQ(
      SEMP4_AddVideoFrame(w.get(), video[0].bytes.data(), 0, static_cast<int>(video[0].bytes.size()), 0, 1),
      0);
  // Non-key frames 1-4 in turn, with times rising by 40 ms. The feeder stops at the first -6,
  // which means close has taken effect.
  std::thread feeder([&] {
    for (std::uint32_t i = 1; i < 400; ++i) {
      const auto& f = video[1 + i % 4];
      const int rc =
          SEMP4_AddVideoFrame(w.get(), f.bytes.data(), 0, static_cast<int>(f.bytes.size()), 40 * i, 0);
      if (rc == -6) break;
      EXPECT_EQ(rc, 0);
    }
  });
  EXPECT_EQ(SEMP4_CloseMp4File(w.get()), 0);
  feeder.join();
  EXPECT_EQ(SEMP4_AddVideoFrame(w.get(), video[1].bytes.data(), 0, static_cast<int>(video[1].bytes.size()),
                                99999, 0),
            -6);
  // Whatever frames raced the close, the file still ends with its moov index.
  EXPECT_EQ(top_boxes(out).back(), "moov");
}

TEST(Mp4Helpers, AdtsHeadSizeProbeAndVersion) {
  Bytes in(200, 0x33), out(207);
  int index = -1;
  // The result is the input length plus a 7-byte header: 200 + 7 = 207. The header comes first and
  // is followed by the input bytes, and the call fills in index.
  ASSERT_EQ(SEMP4_AppendAACHead(&index, out.data(), 16000, in.data(), 0, 200), 207);
  EXPECT_EQ(index, 8);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 7), (Bytes{0xFF, 0xF9, 0x60, 0x40, 0x19, 0xFF, 0xFC}));
  EXPECT_EQ(out[7], 0x33);
  // A null index gives -1. An unusable rate gives -2 and leaves index untouched.
  EXPECT_EQ(SEMP4_AppendAACHead(nullptr, out.data(), 16000, in.data(), 0, 200), -1);
  index = -1;
  EXPECT_EQ(SEMP4_AppendAACHead(&index, out.data(), 12345, in.data(), 0, 200), -2);
  EXPECT_EQ(index, -1);

  const Bytes hd = test::read_file(test::h264_1080p());
  int size[2] = {-7, -7};
  // The last argument is the number of ints in size. With 2, width and height are filled. With 1,
  // the call returns 0 and size is left untouched.
  ASSERT_EQ(SEMP4_PreGetWHFromIFrame(hd.data(), static_cast<int>(hd.size()), size, 2), 0);
  EXPECT_EQ(size[0], 1920);
  EXPECT_EQ(size[1], 1080);
  size[0] = size[1] = -7;
  EXPECT_EQ(SEMP4_PreGetWHFromIFrame(hd.data(), 4, size, 2), -2);
  EXPECT_EQ(SEMP4_PreGetWHFromIFrame(hd.data(), static_cast<int>(hd.size()), size, 1), 0);
  EXPECT_EQ(size[0], -7);
  const auto units = split_annexb(hd);
  ASSERT_EQ(h264_nal_type(hd[units[1].payload]), 8);
  // Starting at the second unit, a type 8 unit, with 40 bytes gives -2 and leaves size untouched.
  EXPECT_EQ(SEMP4_PreGetWHFromIFrame(hd.data() + units[1].start, 40, size, 2), -2);
  EXPECT_EQ(size[0], -7);

  char buf[300] = {};
  // A 220-byte buffer gets the version number but an empty string; 300 bytes gets the full text.
  EXPECT_EQ(SEMP4_GetSdkVer(buf, 220), 0x2000600);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(SEMP4_GetSdkVer(buf, 300), 0x2000600);
  EXPECT_STREQ(
      buf, "Mp4 lib.ver:2.0.6.0;bulid:2021-04-21;fingerprint:PDMWTR7KAFNEQS3HCYZUOJ9BWDKRMEGT4SAVNPQHFYCW");
  // Init returns 0 for a 500-character string and for null alike.
  EXPECT_EQ(SEMP4_Init(std::string(500, 'a').c_str()), 0);
  EXPECT_EQ(SEMP4_Init(nullptr), 0);
  EXPECT_EQ(SEMP4_Uninit(), 0);
}

}  // namespace
}  // namespace norvale::media

namespace norvale::media {
namespace {

// JPEG pictures of an MJPEG stream, cut at their start-of-image markers.
std::vector<Bytes> jpeg_frames() {
  // Six 320x240 pictures are encoded to a raw MJPEG stream.
  const Bytes all =
      test::read_file(test::make_video("pics.mjpeg", "320x240", 6, "-c:v mjpeg -q:v 5 -f mjpeg"));
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i + 2 < all.size(); ++i)
    if (all[i] == 0xFF && all[i + 1] == 0xD8 && all[i + 2] == 0xFF) starts.push_back(i);
  std::vector<Bytes> frames;
  for (std::size_t k = 0; k < starts.size(); ++k)
    frames.emplace_back(
        all.begin() + static_cast<std::ptrdiff_t>(starts[k]),
        k + 1 < starts.size() ? all.begin() + static_cast<std::ptrdiff_t>(starts[k + 1]) : all.end());
  return frames;
}

TEST_F(Mp4Writer, MjpegWithAlawAudioIsAMovThatFfmpegReads) {
  const auto pics = jpeg_frames();
  ASSERT_EQ(pics.size(), 6u);
  const fs::path out = file("mjpeg.mov");
  Writer w;
  // Rotation 90 is passed as the last argument and is checked as the stream's rotation below.
  ASSERT_EQ(SEMP4_OpenMp4File(w.get(), out.c_str(), 320, 240, 1, 8000, 1, 258, 90), 0);
  const Bytes alaw(320, 0xD5);  // 40 ms of A-law silence
  for (std::size_t i = 0; i < pics.size(); ++i) {
    const auto t = static_cast<std::uint32_t>(1000 + 40 * i);
    ASSERT_EQ(SEMP4_AddVideoFrame(w.get(), pics[i].data(), 0, static_cast<int>(pics[i].size()), t, 1), 0)
        << i;
    ASSERT_EQ(SEMP4_AddAudioFrame(w.get(), alaw.data(), 0, static_cast<int>(alaw.size()), t), 0) << i;
  }
  ASSERT_EQ(SEMP4_CloseMp4File(w.get()), 0);
  EXPECT_EQ(decode_errors(out), "");
  const Bytes head = test::read_file(out);
  EXPECT_EQ(std::string(head.begin() + 8, head.begin() + 12), "qt  ");
  const auto streams =
      probe(out, "-show_entries stream=codec_name,width,height,sample_rate:stream_side_data=rotation");
  std::vector<Fields> rows;
  for (const auto& r : streams)
    if (r.count("codec_name")) rows.push_back(r);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].at("codec_name"), "mjpeg");
  EXPECT_EQ(rows[0].at("width"), "320");
  // A quarter turn clockwise: the matrix's counter-clockwise angle is -90.
  ASSERT_TRUE(rows[0].count("rotation"));
  EXPECT_EQ(rows[0].at("rotation"), "-90");
  EXPECT_EQ(rows[1].at("codec_name"), "pcm_alaw");
  EXPECT_EQ(rows[1].at("sample_rate"), "8000");
  const Packets a = packets(out, 1);
  ASSERT_EQ(a.dts.size(), pics.size());
  // The first frame, at time 0, is written at 1; the next 40 ms later at 320.
  EXPECT_EQ(a.dts[1] - a.dts[0], 319);
  EXPECT_EQ(a.dts[2] - a.dts[1], 320);
}

TEST_F(Mp4Writer, ConvertedStreamAudioCountsFromItsFirstFrame) {
  const auto video = video_frames(test::h264_live(), false);
  const auto audio = aac_frames(16000);
  const fs::path out = file("ts.mp4");
  Writer w;
  ASSERT_EQ(SEMP4_OpenMp4File(w.get(), out.c_str(), 0, 0, kAVCodecH264, 16000, 1, kAVCodecAAC, 0), 0);
  // Like the plain audio call, this one is refused with -4 before the first key frame.
  EXPECT_EQ(SEMP4_AddAudioFrame_ts(w.get(), audio[0].data(), 0, static_cast<int>(audio[0].size()), 7000), -4);
  ASSERT_EQ(SEMP4_AddVideoFrame(w.get(), video[0].bytes.data(), 0, static_cast<int>(video[0].bytes.size()),
                                9000, 1),
            0);
  // Audio older than the first video frame is fine here: it has its own base.
  for (std::uint32_t i = 0; i < 4; ++i)
    ASSERT_EQ(
        SEMP4_AddAudioFrame_ts(w.get(), audio[i].data(), 0, static_cast<int>(audio[i].size()), 5000 + 64 * i),
        0);
  ASSERT_EQ(SEMP4_CloseMp4File(w.get()), 0);
  const Packets a = packets(out, 1);
  ASSERT_EQ(a.dts.size(), 4u);
  // Audio counts from its own first frame at 5000 ms. Each 64 ms step at 16000 Hz is 1024 samples,
  // so the frame at index 3 sits at 3072.
  EXPECT_EQ(a.dts[0], 0);
  EXPECT_EQ(a.dts[3], 3 * 1024);
}

}  // namespace
}  // namespace norvale::media

namespace norvale::media {
namespace {

TEST_F(Mp4Writer, ParameterSetsSentAsFramesOfTheirOwnStartTheFile) {
  for (const bool hevc : {false, true}) {
    SCOPED_TRACE(hevc ? "H.265" : "H.264");
    auto video = video_frames(hevc ? test::h265_small() : test::h264_live(), hevc);
    const Bytes& key = video[0].bytes;
    std::vector<Bytes> sets;
    Bytes rest;
    for (const auto& u : split_annexb(key)) {
      const int t = hevc ? h265_nal_type(key[u.payload]) : h264_nal_type(key[u.payload]);
      Bytes unit(key.begin() + static_cast<std::ptrdiff_t>(u.start),
                 key.begin() + static_cast<std::ptrdiff_t>(u.end));
      // H.265 types 32-34 and H.264 types 7-8 are cut out as separate sets (3 and 2 of them); the
      // other units stay together in rest.
      if (hevc ? (t >= 32 && t <= 34) : (t == 7 || t == 8))
        sets.push_back(unit);
      else
        rest.insert(rest.end(), unit.begin(), unit.end());
    }
    ASSERT_EQ(sets.size(), hevc ? 3u : 2u);
    const fs::path out = file(hevc ? "split.mov" : "split.mp4");
    Writer w;
    ASSERT_EQ(SEMP4_OpenMp4File(w.get(), out.c_str(), 0, 0, hevc ? kAVCodecH265 : kAVCodecH264, 0, 0, 0, 0),
              0);
    for (const auto& s : sets) {
      // Each set sent alone, even flagged as a key frame, is refused with -1 and creates no file.
      // Yet the key frame sent without its sets then starts a file that decodes at 320x240, so the
      // refused sets were kept.
      EXPECT_EQ(SEMP4_AddVideoFrame(w.get(), s.data(), 0, static_cast<int>(s.size()), 0, 1), -1);
      EXPECT_FALSE(fs::exists(out));
    }
    video[0].bytes = rest;
    record(w.get(), video, {}, 0, 64);
    ASSERT_EQ(SEMP4_CloseMp4File(w.get()), 0);
    EXPECT_EQ(decode_errors(out), "");
    const auto streams = probe(out, "-count_frames -show_entries stream=width,height,nb_read_frames");
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].at("width"), "320");
    EXPECT_EQ(streams[0].at("height"), "240");
    EXPECT_EQ(streams[0].at("nb_read_frames"), std::to_string(video.size()));
  }
}

}  // namespace
}  // namespace norvale::media

namespace norvale::media {
namespace {

// A header the muxer refuses (an MJPEG track without a picture size) leaves
// a file without header: the writer removes it only when it made it itself.
TEST_F(Mp4Writer, FileWithoutHeaderIsRemovedOnlyWhenTheWriterMadeIt) {
  const auto pics = jpeg_frames();
  const fs::path fresh = file("fresh.mov"), existing = file("existing.mov");
  { std::ofstream(existing) << "keep me"; }
  for (const auto& path : {fresh, existing}) {
    Writer w;
    // Type 1 with no picture size: the header is refused, so both key frames return -2 and close
    // still returns 0.
    ASSERT_EQ(SEMP4_OpenMp4File(w.get(), path.c_str(), 0, 0, 1, 0, 0, 0, 0), 0);
    EXPECT_EQ(SEMP4_AddVideoFrame(w.get(), pics[0].data(), 0, static_cast<int>(pics[0].size()), 0, 1), -2);
    EXPECT_EQ(SEMP4_AddVideoFrame(w.get(), pics[1].data(), 0, static_cast<int>(pics[1].size()), 40, 1), -2);
    EXPECT_EQ(SEMP4_CloseMp4File(w.get()), 0);
  }
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_TRUE(fs::exists(existing));
}

}  // namespace
}  // namespace norvale::media
