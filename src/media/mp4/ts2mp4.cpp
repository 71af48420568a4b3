// TS files to one MP4: the demultiplexer's H.264/H.265 access units and AAC
// frames go through the MP4 writer on a rebuilt, continuous time line.
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/dlog.h"
#include "media/audio/adts.h"
#include "media/camera_codec.h"
#include "media/mp4/mp4_writer.h"
#include "media/mp4/se_mp4.h"
#include "media/mp4/ts_time_line.h"
#include "media/mpegts/ts_demuxer.h"

namespace norvale::media {

// Maps 90 kHz times to a ms line that starts at 0. Only the first `learning_` steps set typical_,
// each to the latest difference. A backward step, or one over four typical steps, starts a new
// segment half a step after the previous result. Example: inputs 1000, 1040 give 0, 40 (typical
// 40). If the previous result was 1000 and the input jumps back, the result is 1020, and later
// inputs count from that point.
std::int64_t TsTimeLine::next(std::int64_t pts_90khz) {
  const std::int64_t v = pts_90khz / 90;
  if (last_input_ == 0) {
    last_input_ = v;
  } else if (count_ < learning_) {
    typical_ = v - last_input_;
    ++count_;
  }
  const std::int64_t d = v - last_input_;
  std::int64_t result;
  if (d < 0 || (typical_ != 0 && d > 4 * typical_)) {
    reference_ = v;
    has_reference_ = true;
    result = previous_ + typical_ / 2;
    base_ = result;
  } else if (has_reference_) {
    result = v - reference_ + base_;
  } else {
    reference_ = v;
    has_reference_ = true;
    result = 0;
  }
  last_input_ = v;
  previous_ = result;
  return result;
}

namespace {

constexpr std::size_t kPacketsPerRead = 512;
// Samples in one AAC raw data block, used to space the ADTS frames of a PES.
constexpr int kAacSamplesPerBlock = 1024;

// State shared by the demuxer callback and its driver; writer stays null while only detecting.
struct Conversion {
  int detected = 0;
  bool found_first = false;
  bool audio = false;
  MP4* writer = nullptr;
  TsTimeLine video_time{3};
  TsTimeLine audio_time{5};
};

// For H.265 the NAL type is read behind a four-byte start code: 32 or IRAP slice types 16..21. For
// H.264 only a unit that opens with an SPS or PPS counts as key.
bool is_key_unit(int stream_type, const std::uint8_t* data, std::size_t size) {
  if (size < 5) return false;
  if (stream_type == kStreamTypeH265) {
    const int t = (data[4] >> 1) & 0x3F;
    return t == 32 || (t >= 16 && t <= 21);
  }
  // A unit that opens with its parameter sets, behind a four- or three-byte
  // start code (encoders write either).
  const std::size_t header = data[2] == 1 ? 3 : 4;
  if (data[0] != 0 || data[1] != 0 || (header == 4 && (data[2] != 0 || data[3] != 1))) return false;
  const int t = data[header] & 0x1F;
  return t == 7 || t == 8;
}

// A PES of AAC holds several ADTS frames, each with a head of its own (7
// bytes, 9 with CRC): each frame goes to the writer on its own, at the time
// of the samples ahead of it.
void write_adts_frames(Conversion& c, std::int64_t pes_ms, const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> rest(data, size);
  std::int64_t samples = 0;
  while (!rest.empty()) {
    const auto head = parse_adts_head(rest);
    if (!head || static_cast<std::size_t>(head->frame_length) > rest.size() ||
        head->frame_length <= head->head_length) {
      DLOG_DEBUG("AAC PES: ", rest.size(), " bytes without a whole ADTS frame dropped");
      return;
    }
    // Example: at 48000 Hz, a frame after one block starts 1024 * 1000 / 48000 = 21 ms after the
    // PES time.
    const std::int64_t at = pes_ms + samples * 1000 / head->sample_rate_hz;
    const int rc =
        c.writer->AddAudioFrame_ts(rest.data(), 0, head->frame_length, static_cast<std::uint32_t>(at));
    if (rc != 0) DLOG_DEBUG("err, SEMP4_AddAudioFrame_ts(.)=", rc);
    samples += static_cast<std::int64_t>(kAacSamplesPerBlock) * head->raw_data_blocks;
    rest = rest.subspan(static_cast<std::size_t>(head->frame_length));
  }
}

// Video is dropped until the first key unit. While detecting, the type of that unit is recorded
// and nothing is written. Audio waits for a video key unit, so it never starts the recording ahead
// of video.
int on_ts_packet(void* param, int /*program*/, int /*stream_id*/, int stream_type, int /*flags*/,
                 std::int64_t pts, std::int64_t dts, const std::uint8_t* data, std::size_t size) {
  auto& c = *static_cast<Conversion*>(param);
  if (pts == PTS_NO_VALUE) pts = dts;
  if (stream_type == kStreamTypeH264 || stream_type == kStreamTypeH265) {
    const bool key = is_key_unit(stream_type, data, size);
    if (!c.found_first) {
      if (!key) return 0;
      c.found_first = true;
    }
    if (c.detected <= 0) {
      c.detected = stream_type == kStreamTypeH265 ? kAVCodecH265 : kAVCodecH264;
      return 0;
    }
    if (pts == PTS_NO_VALUE || !c.writer) return 0;
    const std::int64_t ms = c.video_time.next(pts);
    // Key units go in with flag 1, so the writer takes their parameter sets out of the sample.
    c.writer->AddVideoFrame(data, 0, static_cast<int>(size), static_cast<std::uint32_t>(ms), key ? 1 : 0);
  } else if (stream_type == kStreamTypeAacAdts) {
    if (c.detected <= 0 || !c.found_first || !c.audio || !c.writer || pts == PTS_NO_VALUE) return 0;
    write_adts_frames(c, c.audio_time.next(pts), data, size);
  }
  return 0;
}

std::vector<std::string> split_list(const char* list) {
  std::vector<std::string> names;
  std::stringstream in(list);
  for (std::string name; std::getline(in, name, ',');) names.push_back(name);
  return names;
}

// Feeds a file's packets until one read comes up short, the demultiplexer
// fails, or `done` says so. false when the file cannot be opened.
template <class Done>
bool feed_file(const std::string& name, ts_demuxer_t* ts, Done done) {
  // fclose runs on every return.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(name.c_str(), "rb"), &std::fclose);
  if (!file) return false;
  std::vector<std::uint8_t> buffer(kTsPacketSize * kPacketsPerRead);
  for (;;) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
    for (std::size_t at = 0; at + kTsPacketSize <= got; at += kTsPacketSize) {
      // A demuxer failure ends this file only: true is returned, so the caller goes on to the next
      // name.
      if (ts_demuxer_input(ts, buffer.data() + at, kTsPacketSize) != 0 || done()) return true;
    }
    // A short read means end of file or a read error.
    if (got < buffer.size()) return true;
  }
}

// Reads only the first file, stopping once a type is found; without a key unit, `before` comes
// back.
int detect(const char* list, int before) {
  const auto names = split_list(list);
  if (names.empty()) return before;
  Conversion c;
  c.detected = before;
  ts_demuxer_t* ts = ts_demuxer_create(&on_ts_packet, &c);
  if (!ts) return before;
  feed_file(names.front(), ts, [&] { return c.detected > 0; });
  ts_demuxer_flush(ts);
  ts_demuxer_destroy(ts);
  return c.detected;
}

}  // namespace
}  // namespace norvale::media

using namespace norvale::media;

extern "C" {

int TS2MP4_detectVEnc(const char* ts_list) {
  if (!ts_list || !*ts_list) return 0;
  return detect(ts_list, 0);
}

int TS2MP4(const char* ts_list, int video_type, int audio_type, int sample_rate, int channels,
           const char* mp4_path, int rotation) {
  if (!ts_list || !*ts_list || !mp4_path || !*mp4_path) return TS2MP4_ERR_ARGUMENT;
  int detected = video_type;
  // A detection result of 0 goes on to OpenMp4File, which refuses it; only a negative one gives
  // TS2MP4_ERR_DETECT.
  if (detected <= 0) detected = detect(ts_list, detected);
  if (detected < 0) return TS2MP4_ERR_DETECT;

  auto writer = std::unique_ptr<MP4>(new (std::nothrow) MP4());
  if (!writer) return TS2MP4_ERR_WRITER;
  if (writer->OpenMp4File(mp4_path, 0, 0, detected, sample_rate, channels, audio_type, rotation) != 0)
    return TS2MP4_ERR_OPEN;

  // A fresh conversion, so the writing pass again waits for a key unit.
  Conversion c;
  c.detected = detected;
  c.audio = audio_type > 0;
  c.writer = writer.get();
  ts_demuxer_t* ts = ts_demuxer_create(&on_ts_packet, &c);
  // Without a demultiplexer nothing is fed, yet the file is still closed and 0 returned.
  if (ts) {
    int file_no = 0;
    for (const auto& name : split_list(ts_list)) {
      // The first name that cannot be opened, an empty one included, ends the list; earlier files
      // stay written.
      if (!feed_file(name, ts, [] { return false; })) break;
      ++file_no;
      DLOG_DEBUG("g_nFileNo=", file_no);
    }
    ts_demuxer_flush(ts);
    ts_demuxer_destroy(ts);
  }
  // The close result is not checked.
  writer->CloseMp4File();
  return 0;
}

}  // extern "C"
