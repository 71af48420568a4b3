#include "media/mp4/mp4_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "media/audio/adts.h"
#include "media/bitstream/h264_sps.h"
#include "media/bitstream/h265_sps.h"
#include "media/bitstream/nal_scan.h"
#include "media/camera_codec.h"
#include "media/mp4/se_mp4.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
}

namespace norvale::media {
namespace {

constexpr int kTicksPerMs = 90;
constexpr AVRational kVideoTimeBase{1, 90000};

// MJPEG recordings answer a file or header failure one step nearer zero
// (-1 and -2), as the library always has.
int file_failure(int video_codec, int code) { return video_codec == AV_CODEC_ID_MJPEG ? code + 1 : code; }

AVCodecID video_codec_for(int video_type) {
  if (video_type == kAVCodecMJPEG) return AV_CODEC_ID_MJPEG;
  if (video_type == kAVCodecH265) return AV_CODEC_ID_HEVC;
  return AV_CODEC_ID_H264;
}

AVCodecID audio_codec_for(int audio_type) {
  switch (audio_type) {
    case kAVCodecIMAADPCM:
      return AV_CODEC_ID_ADPCM_IMA_QT;
    case kAVCodecG726:
      return AV_CODEC_ID_ADPCM_G726;
    case kAVCodecG711A:
      return AV_CODEC_ID_PCM_ALAW;
    default:
      return AV_CODEC_ID_AAC;
  }
}

bool is_parameter_set(bool hevc, std::uint8_t header) {
  if (hevc) {
    const int t = h265_nal_type(header);
    return t >= 32 && t <= 34;
  }
  const int t = h264_nal_type(header);
  return t == 7 || t == 8 || t == 13;
}

bool is_picture(bool hevc, std::uint8_t header) {
  if (hevc) return h265_nal_type(header) < 32;
  const int t = h264_nal_type(header);
  return t >= 1 && t <= 5;
}

// The parameter-set units ahead of the first picture slice, and whether that
// slice may start a recording.
struct FrontUnits {
  std::vector<NalUnit> sets;
  std::size_t first_picture = 0;  // index into the unit list, or its size
  bool starts_stream = false;
};

FrontUnits front_units(std::span<const std::uint8_t> frame, const std::vector<NalUnit>& units, bool hevc) {
  FrontUnits f;
  f.first_picture = units.size();
  for (std::size_t i = 0; i < units.size(); ++i) {
    const auto& u = units[i];
    if (u.end <= u.payload) continue;
    const std::uint8_t h = frame[u.payload];
    if (is_picture(hevc, h)) {
      f.first_picture = i;
      // H.265 must start at an IRAP picture (IDR, CRA or BLA); cameras send
      // H.264 key frames as IDR or as I slices with a recovery point.
      f.starts_stream = hevc ? h265_is_irap(h265_nal_type(h)) : true;
      break;
    }
    if (is_parameter_set(hevc, h)) f.sets.push_back(u);
  }
  return f;
}

// Whether FFmpeg's H.265 decoder takes these parameter sets. The muxer reads
// them again into the file's configuration with fewer bounds than the
// decoder checks, and loops for billions of steps on some damaged sets.
bool hevc_sets_accepted(const std::vector<std::uint8_t>& config) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_HEVC);
  AVCodecContext* ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
  if (!ctx) return false;
  ctx->extradata = static_cast<std::uint8_t*>(av_mallocz(config.size() + AV_INPUT_BUFFER_PADDING_SIZE));
  bool accepted = false;
  if (ctx->extradata) {
    std::memcpy(ctx->extradata, config.data(), config.size());
    ctx->extradata_size = static_cast<int>(config.size());
    ctx->thread_count = 1;
    ctx->err_recognition = AV_EF_EXPLODE;  // otherwise a set it refuses is only noted
    accepted = avcodec_open2(ctx, codec, nullptr) == 0;
  }
  avcodec_free_context(&ctx);
  return accepted;
}

bool has_all_sets(bool hevc, const std::vector<std::vector<std::uint8_t>>& sets) {
  bool vps = !hevc, sps = false, pps = false;
  for (const auto& u : sets) {
    const int t = hevc ? h265_nal_type(u[0]) : h264_nal_type(u[0]);
    vps = vps || (hevc && t == 32);
    sps = sps || t == (hevc ? 33 : 7);
    pps = pps || t == (hevc ? 34 : 8);
  }
  return vps && sps && pps;
}

}  // namespace

MP4::~MP4() {
  std::lock_guard lock(mutex_);
  open_ = false;
  finish_locked();
}

bool MP4::is_hevc() const { return video_codec_id_ == AV_CODEC_ID_HEVC; }

int MP4::OpenMp4File(const char* path, int width, int height, int video_type, int sample_rate, int channels,
                     int audio_type, int rotation) {
  std::lock_guard lock(mutex_);
  if (!path || width < 0 || height < 0) return SEMP4_ERR_BAD_ARGUMENT;
  if (video_type < kAVCodecMJPEG || video_type > kAVCodecAAC) return SEMP4_ERR_VIDEO_TYPE;
  if (audio_type > 0 && (audio_type < kAVCodecIMAADPCM || audio_type > kAVCodecAAC))
    return SEMP4_ERR_AUDIO_TYPE;
  // Audio the file cannot describe (no rate, channels other than one or
  // two, an AAC rate without a sampling index) is left out, and the video
  // is recorded on its own.
  const bool with_audio = audio_type > 0 && sample_rate > 0 && (channels == 1 || channels == 2) &&
                          (audio_type != kAVCodecAAC || adts_sampling_index(sample_rate) >= 0);

  // A recording still open here is finished, so its frames are kept.
  open_ = false;
  finish_locked();

  const AVCodecID vcodec = video_codec_for(video_type);
  video_codec_id_ = vcodec;
  const bool mp4 = vcodec == AV_CODEC_ID_H264 && (audio_type == kAVCodecAAC || audio_type <= 0);
  AVFormatContext* oc = nullptr;
  int rc = avformat_alloc_output_context2(&oc, nullptr, mp4 ? "mp4" : "mov", path);
  if (rc < 0 || !oc) return rc < 0 ? rc : AVERROR(ENOMEM);
  context_ = oc;
  path_ = path;

  video_ = avformat_new_stream(oc, nullptr);
  if (!video_) {
    discard_locked();
    return AVERROR(ENOMEM);
  }
  video_->time_base = kVideoTimeBase;
  AVCodecParameters* vp = video_->codecpar;
  vp->codec_type = AVMEDIA_TYPE_VIDEO;
  vp->codec_id = vcodec;
  vp->width = width;
  vp->height = height;
  vp->video_delay = 0;  // no B-frames
  // "hvc1": parameter sets only in the sample description, as players expect.
  if (vcodec == AV_CODEC_ID_HEVC) vp->codec_tag = MKTAG('h', 'v', 'c', '1');
  if (rotation >= 1 && rotation <= 359) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", rotation);
    rc = av_dict_set(&video_->metadata, "rotate", text, 0);
    // This muxer reads the rotation from the display matrix only; both
    // "rotate" and the matrix turn the picture clockwise for display.
    auto* matrix = rc < 0 ? nullptr
                          : reinterpret_cast<std::int32_t*>(av_stream_new_side_data(
                                video_, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(std::int32_t)));
    if (rc >= 0 && !matrix) rc = AVERROR(ENOMEM);
    if (rc < 0) {
      discard_locked();
      return rc;
    }
    av_display_rotation_set(matrix, rotation);
  }

  if (with_audio) {
    audio_ = avformat_new_stream(oc, nullptr);
    if (!audio_) {
      discard_locked();
      return AVERROR(ENOMEM);
    }
    audio_codec_id_ = audio_codec_for(audio_type);
    audio_->time_base = AVRational{1, sample_rate};
    AVCodecParameters* ap = audio_->codecpar;
    ap->codec_type = AVMEDIA_TYPE_AUDIO;
    ap->codec_id = static_cast<AVCodecID>(audio_codec_id_);
    ap->sample_rate = sample_rate;
    av_channel_layout_default(&ap->ch_layout, channels);
    ap->frame_size = 1024;
    if (audio_codec_id_ == AV_CODEC_ID_ADPCM_IMA_QT) {
      ap->frame_size = 64;
      ap->block_align = 34 * channels;
    } else if (audio_codec_id_ == AV_CODEC_ID_PCM_ALAW) {
      ap->block_align = channels;
      ap->bits_per_coded_sample = 8;
    } else if (audio_codec_id_ == AV_CODEC_ID_ADPCM_G726) {
      ap->bits_per_coded_sample = 2;
    }
    if (audio_codec_id_ == AV_CODEC_ID_AAC) {
      const auto asc = audio_specific_config(kAacObjectTypeLc, adts_sampling_index(sample_rate), channels);
      ap->extradata = static_cast<std::uint8_t*>(av_mallocz(2 + AV_INPUT_BUFFER_PADDING_SIZE));
      if (!asc || !ap->extradata) {
        discard_locked();
        return AVERROR(ENOMEM);
      }
      std::memcpy(ap->extradata, asc->data(), 2);
      ap->extradata_size = 2;
    }
    sample_rate_ = sample_rate;
  }

  parameter_sets_.clear();
  sets_changed_ = false;
  audio_ts_ = 0;
  have_audio_ts_ = false;
  header_written_ = false;
  file_created_ = false;
  file_opened_ = false;
  file_failed_ = false;
  last_video_time_ = last_audio_time_ = -1;
  video_offset_ = audio_offset_ = last_video_step_ = 0;
  open_ = true;
  video_frame_count_ = 0;
  return 0;
}

int MP4::start_file_locked(std::span<const std::uint8_t> frame, int key_flag, std::uint32_t time_stamp_ms) {
  AVCodecParameters* vp = video_->codecpar;
  if (video_codec_id_ != AV_CODEC_ID_MJPEG) {
    const bool hevc = is_hevc();
    const auto units = split_annexb(frame);
    const FrontUnits front = front_units(frame, units, hevc);
    // Some cameras send their parameter sets as frames of their own ahead of
    // the key frame: sets are gathered until a picture can start the file.
    // The kinds a frame brings replace those of earlier frames.
    auto kind = [hevc](const std::uint8_t* nal) { return hevc ? h265_nal_type(*nal) : h264_nal_type(*nal); };
    std::vector<int> kinds;
    for (const auto& u : front.sets) kinds.push_back(kind(&frame[u.payload]));
    std::erase_if(parameter_sets_, [&](const std::vector<std::uint8_t>& have) {
      return std::find(kinds.begin(), kinds.end(), kind(have.data())) != kinds.end();
    });
    for (const auto& u : front.sets) {
      const auto bytes = u.bytes(frame);
      parameter_sets_.emplace_back(bytes.begin(), bytes.end());
    }
    if (hevc && key_flag == 0) return SEMP4_ERR_NO_PARAMETER_SETS;
    if (!front.starts_stream || !has_all_sets(hevc, parameter_sets_)) return SEMP4_ERR_NO_PARAMETER_SETS;

    std::vector<std::uint8_t> config;
    for (const auto& set : parameter_sets_) {
      config.insert(config.end(), {0, 0, 0, 1});
      config.insert(config.end(), set.begin(), set.end());
    }
    if (hevc && !hevc_sets_accepted(config)) return SEMP4_ERR_NO_PARAMETER_SETS;
    // The file is made before the picture size is worked out, so a file that
    // cannot be made costs no decoding.
    if (const int rc = create_file_locked(); rc != 0) return rc;
    av_freep(&vp->extradata);
    vp->extradata = static_cast<std::uint8_t*>(av_mallocz(config.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!vp->extradata) return AVERROR(ENOMEM);
    std::memcpy(vp->extradata, config.data(), config.size());
    vp->extradata_size = static_cast<int>(config.size());

    int size[2] = {0, 0};
    for (const auto& set : parameter_sets_) {
      if (hevc && h265_nal_type(set[0]) == 33) {
        vc_params_tag p{};
        h265ParseSeqParaSet(set.data(), static_cast<std::int32_t>(set.size()), &p);
        size[0] = p.width;
        size[1] = p.height;
        break;
      }
    }
    if (!hevc) {
      // The picture is decoded behind the configuration, so that sets which
      // came in earlier frames are known to the decoder too.
      std::vector<std::uint8_t> whole = config;
      whole.insert(whole.end(), frame.begin(), frame.end());
      if (GetWHDecodeIFrame(whole.data(), static_cast<int>(whole.size()), size, 2) != 0) {
        h264_decode_t sps{};
        for (const auto& set : parameter_sets_)
          if (h264_nal_type(set[0]) == 7) {
            std::vector<std::uint8_t> coded = {0, 0, 0, 1};
            coded.insert(coded.end(), set.begin(), set.end());
            if (h264_read_seq_info(coded.data(), static_cast<std::uint32_t>(coded.size()), &sps) == 0) {
              size[0] = static_cast<int>(sps.pic_width);
              size[1] = static_cast<int>(sps.pic_height);
            }
            break;
          }
      }
    }
    if (size[0] > 0 && size[1] > 0) {
      vp->width = size[0];
      vp->height = size[1];
    }
  }

  if (video_codec_id_ == AV_CODEC_ID_MJPEG) {
    if (const int rc = create_file_locked(); rc != 0) return rc;
  }
  if (avformat_write_header(context_, nullptr) < 0)
    return file_failure(video_codec_id_, SEMP4_ERR_WRITE_HEADER);
  header_written_ = true;
  first_video_ts_ = time_stamp_ms;
  return 0;
}

int MP4::create_file_locked() {
  // Only a regular file this writer brings into being may be removed later.
  std::error_code ec;
  const bool existed = std::filesystem::exists(std::filesystem::symlink_status(path_, ec));
  if (avio_open(&context_->pb, path_.c_str(), AVIO_FLAG_WRITE) < 0) {
    file_failed_ = true;
    return file_failure(video_codec_id_, SEMP4_ERR_CREATE_FILE);
  }
  file_created_ = !existed && std::filesystem::is_regular_file(std::filesystem::symlink_status(path_, ec));
  file_opened_ = true;
  return 0;
}

std::span<const std::uint8_t> MP4::strip_parameter_sets(std::span<const std::uint8_t> frame) {
  const bool hevc = is_hevc();
  const auto units = split_annexb(frame);
  const FrontUnits front = front_units(frame, units, hevc);
  if (front.sets.empty()) return frame;
  // Sets that differ from the track's configuration stay in the sample, so
  // the pictures after them still decode; from then on every key frame keeps
  // its sets, since a decoder may hold the changed ones.
  bool same = !sets_changed_ && front.sets.size() == parameter_sets_.size();
  for (std::size_t i = 0; same && i < front.sets.size(); ++i) {
    const auto b = front.sets[i].bytes(frame);
    same = std::equal(b.begin(), b.end(), parameter_sets_[i].begin(), parameter_sets_[i].end());
  }
  if (!same) {
    sets_changed_ = true;
    return frame;
  }
  // Usual case: the sets lead the frame, and the sample starts after them.
  std::size_t leading = 0;
  while (leading < units.size() && leading < front.sets.size() &&
         units[leading].start == front.sets[leading].start)
    ++leading;
  if (leading == front.sets.size()) {
    return leading < units.size() ? frame.subspan(units[leading].start) : std::span<const std::uint8_t>{};
  }
  scratch_.clear();
  std::size_t s = 0;
  for (const auto& u : units) {
    if (s < front.sets.size() && u.start == front.sets[s].start) {
      ++s;
      continue;
    }
    scratch_.insert(scratch_.end(), frame.begin() + static_cast<std::ptrdiff_t>(u.start),
                    frame.begin() + static_cast<std::ptrdiff_t>(u.end));
  }
  return scratch_;
}

int MP4::AddVideoFrame(const std::uint8_t* data, int offset, int length, std::uint32_t time_stamp_ms,
                       int key_flag) {
  std::lock_guard lock(mutex_);
  if (!open_ || !context_) return SEMP4_ERR_NOT_OPEN;
  if (!data || offset < 0 || length <= 0) return AVERROR(EINVAL);
  std::span<const std::uint8_t> frame(data + offset, static_cast<std::size_t>(length));

  if (!header_written_) {
    // A file whose header failed stays without one until close removes it;
    // a file that could not be made is not tried again for every frame.
    if (file_opened_) return file_failure(video_codec_id_, SEMP4_ERR_WRITE_HEADER);
    if (file_failed_) return file_failure(video_codec_id_, SEMP4_ERR_CREATE_FILE);
    if (const int rc = start_file_locked(frame, key_flag, time_stamp_ms); rc != 0) return rc;
  }
  if (video_codec_id_ != AV_CODEC_ID_MJPEG) {
    if (key_flag == 1) frame = strip_parameter_sets(frame);
    ++video_frame_count_;
    if (frame.empty()) return 0;  // a frame of parameter sets only
  }

  // Differences are taken as signed 32-bit so that a wrapped device clock
  // keeps counting forward and a backward step is seen as one.
  std::int64_t d = static_cast<std::int32_t>(time_stamp_ms - first_video_ts_);
  if (d == 0) d = 1;
  std::int64_t t = d * kTicksPerMs + video_offset_;
  if (last_video_time_ >= 0 && t <= last_video_time_) {
    // Equal or backward device times: shift this and later frames forward.
    const std::int64_t fixed = last_video_time_ + kTicksPerMs;
    video_offset_ += fixed - t;
    t = fixed;
  }
  if (last_video_time_ >= 0) last_video_step_ = t - last_video_time_;
  last_video_time_ = t;

  AVPacket* pkt = av_packet_alloc();
  if (!pkt) return AVERROR(ENOMEM);
  pkt->data = const_cast<std::uint8_t*>(frame.data());
  pkt->size = static_cast<int>(frame.size());
  pkt->stream_index = video_->index;
  pkt->pts = pkt->dts = av_rescale_q(t, kVideoTimeBase, video_->time_base);
  // The last sample's length is unknown; the previous step is the best guess.
  pkt->duration = av_rescale_q(last_video_step_, kVideoTimeBase, video_->time_base);
  if (key_flag != 0) pkt->flags |= AV_PKT_FLAG_KEY;
  const int rc = av_write_frame(context_, pkt);
  av_packet_free(&pkt);
  return rc < 0 ? rc : 0;
}

int MP4::write_audio_locked(std::span<const std::uint8_t> frame, std::int64_t time_in_rate) {
  if (audio_codec_id_ == AV_CODEC_ID_AAC) {
    const auto head = parse_adts_head(frame);
    if (!head || frame.size() <= static_cast<std::size_t>(head->head_length)) return AVERROR_INVALIDDATA;
    frame = frame.subspan(static_cast<std::size_t>(head->head_length));
  }
  std::int64_t t = time_in_rate + audio_offset_;
  if (last_audio_time_ >= 0 && t <= last_audio_time_) {
    const std::int64_t step = std::max<std::int64_t>(1, sample_rate_ / 1000);
    audio_offset_ += last_audio_time_ + step - t;
    t = last_audio_time_ + step;
  }
  last_audio_time_ = t;
  AVPacket* pkt = av_packet_alloc();
  if (!pkt) return AVERROR(ENOMEM);
  const AVRational rate_base{1, sample_rate_};
  pkt->data = const_cast<std::uint8_t*>(frame.data());
  pkt->size = static_cast<int>(frame.size());
  pkt->stream_index = audio_->index;
  pkt->pts = pkt->dts = av_rescale_q(t, rate_base, audio_->time_base);
  if (audio_codec_id_ == AV_CODEC_ID_AAC) pkt->duration = av_rescale_q(1024, rate_base, audio_->time_base);
  pkt->flags |= AV_PKT_FLAG_KEY;
  const int rc = av_write_frame(context_, pkt);
  av_packet_free(&pkt);
  return rc < 0 ? rc : 0;
}

int MP4::AddAudioFrame(const std::uint8_t* data, int offset, int length, std::uint32_t time_stamp_ms) {
  std::lock_guard lock(mutex_);
  if (!context_) return SEMP4_ERR_NOTHING_PREPARED;
  const auto since_video = static_cast<std::int32_t>(time_stamp_ms - first_video_ts_);
  if (header_written_ && since_video < 0) return SEMP4_ERR_BEFORE_VIDEO;
  if (!header_written_) return SEMP4_ERR_NO_HEADER;
  if (!audio_) return SEMP4_ERR_NO_AUDIO_TRACK;
  if (!open_) return SEMP4_ERR_NOT_OPEN;
  if (!data || offset < 0 || length <= 0) return AVERROR(EINVAL);
  std::int64_t d = since_video;
  if (have_audio_ts_ && static_cast<std::int32_t>(time_stamp_ms - audio_ts_) <= 0)
    d = static_cast<std::int32_t>(audio_ts_ - first_video_ts_) + 1;
  // 64-bit rescale: 44.1 kHz gives 44.1 samples per ms, not 44.
  std::int64_t t = av_rescale(d, sample_rate_, 1000);
  if (t <= 0) t = 1;
  const int rc = write_audio_locked({data + offset, static_cast<std::size_t>(length)}, t);
  audio_ts_ = time_stamp_ms;
  have_audio_ts_ = true;
  return rc;
}

int MP4::AddAudioFrame_ts(const std::uint8_t* data, int offset, int length, std::uint32_t time_stamp_ms) {
  std::lock_guard lock(mutex_);
  if (!context_) return SEMP4_ERR_NOTHING_PREPARED;
  if (!header_written_) return SEMP4_ERR_NO_HEADER;
  if (!audio_) return SEMP4_ERR_NO_AUDIO_TRACK;
  if (!open_) return SEMP4_ERR_NOT_OPEN;
  if (!data || offset < 0 || length <= 0) return AVERROR(EINVAL);
  if (!have_audio_ts_) {
    audio_ts_ = time_stamp_ms;
    have_audio_ts_ = true;
  }
  std::int64_t d = static_cast<std::int32_t>(time_stamp_ms - audio_ts_);
  if (d < 0) d = 0;
  const std::int64_t t = av_rescale(d, sample_rate_, 1000);
  return write_audio_locked({data + offset, static_cast<std::size_t>(length)}, t);
}

void MP4::discard_locked() {
  if (context_) {
    if (context_->pb) avio_closep(&context_->pb);
    avformat_free_context(context_);
  }
  context_ = nullptr;
  video_ = audio_ = nullptr;
}

int MP4::finish_locked() {
  if (!context_) return 0;
  int rc = 0;
  if (header_written_) {
    av_write_trailer(context_);
    if (avio_closep(&context_->pb) < 0) rc = SEMP4_ERR_CLOSE;
  } else if (file_opened_) {
    // A file without a header is of no use to anyone; one that was there
    // before, or is no regular file (a device, say), is left alone.
    avio_closep(&context_->pb);
    std::error_code ec;
    if (file_created_ && std::filesystem::is_regular_file(std::filesystem::symlink_status(path_, ec)))
      std::filesystem::remove(path_, ec);
  }
  discard_locked();
  header_written_ = false;
  file_created_ = false;
  file_opened_ = false;
  video_frame_count_ = 0;
  return rc;
}

int MP4::CloseMp4File() {
  std::lock_guard lock(mutex_);
  open_ = false;
  return finish_locked();
}

int MP4::SEMP4_GetSdkVer(char* buffer, int length) {
  if (buffer && length > 220) {
    std::snprintf(buffer, static_cast<std::size_t>(length), "Mp4 lib.ver:%d.%d.%d.%d;bulid:%s;fingerprint:%s",
                  2, 0, 6, 0, "2021-04-21", "PDMWTR7KAFNEQS3HCYZUOJ9BWDKRMEGT4SAVNPQHFYCW");
  }
  return 0x2000600;
}

int MP4::PreGetWHFromIFrame(const std::uint8_t* bytes, int length, int* size, int count) {
  if (!bytes || length <= 4) return SEMP4_ERR_NOT_SPS;
  std::size_t header;
  if (bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1) {
    header = 3;
  } else if (bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 1) {
    header = 4;
  } else {
    return SEMP4_ERR_NOT_SPS;
  }
  if (h264_nal_type(bytes[header]) != 7) return SEMP4_ERR_NOT_SPS;
  h264_decode_t sps{};
  const int rc = h264_read_seq_info(bytes, static_cast<std::uint32_t>(length), &sps);
  if (rc == 0 && size && count >= 2) {
    size[0] = static_cast<int>(sps.pic_width);
    size[1] = static_cast<int>(sps.pic_height);
  }
  return rc;
}

int MP4::GetWHDecodeIFrame(const std::uint8_t* bytes, int length, int* size, int count) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  if (!codec) return -1;
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  if (!ctx) return -2;
  ctx->thread_count = 1;
  ctx->log_level_offset = 192;  // silent, as in CH264Decoder
  if (avcodec_open2(ctx, codec, nullptr) < 0) {
    avcodec_free_context(&ctx);
    return -3;
  }
  AVFrame* frame = av_frame_alloc();
  AVPacket* pkt = av_packet_alloc();
  if (!frame || !pkt) {
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return -4;
  }
  pkt->data = const_cast<std::uint8_t*>(bytes);
  pkt->size = bytes && length > 0 ? length : 0;
  int rc = pkt->size > 0 ? avcodec_send_packet(ctx, pkt) : AVERROR(EINVAL);
  if (rc >= 0) {
    rc = avcodec_receive_frame(ctx, frame);
    if (rc == AVERROR(EAGAIN)) {
      avcodec_send_packet(ctx, nullptr);  // drain: the one picture is held back
      rc = avcodec_receive_frame(ctx, frame);
    }
  }
  const bool got = rc >= 0;
  if (size && count >= 2) {
    size[0] = got ? frame->width : 0;
    size[1] = got ? frame->height : 0;
  }
  pkt->data = nullptr;
  pkt->size = 0;
  av_packet_free(&pkt);
  av_frame_free(&frame);
  avcodec_free_context(&ctx);
  return got ? 0 : rc;
}

}  // namespace norvale::media
