/*
 * Reads an MP4 or QuickTime file back one packet at a time through FFmpeg's demuxer and copies
 * each packet into the caller's buffer behind a frame head. OpenMp4File must succeed before
 * ReadOneFrame does anything. It picks the streams, fills the optional info and allocates the
 * packet that every read reuses. ReadOneFrame first applies a seek requested by SetBeginPos, then
 * routes the packet by stream index. H.264 key frames get their parameter sets placed in front,
 * and AAC packets get an ADTS head.
 */
#include "media/mp4/mp4_read.h"

#include <cstring>

#include "media/audio/adts.h"
#include "media/camera_codec.h"
#include "media/mp4/frame_record.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

namespace norvale::media {
namespace {

// The stored path is cut to at most this many bytes before it is opened.
constexpr std::size_t kMaxPath = 255;

// Codecs without a mapping give 0, both in the open info and in frame heads.
int video_type_of(AVCodecID id) {
  if (id == AV_CODEC_ID_MJPEG) return kAVCodecMJPEG;
  if (id == AV_CODEC_ID_H264) return kAVCodecH264;
  return 0;
}

int audio_type_of(AVCodecID id) {
  switch (id) {
    case AV_CODEC_ID_ADPCM_IMA_QT:
      return kAVCodecIMAADPCM;
    case AV_CODEC_ID_ADPCM_G726:
      return kAVCodecG726;
    case AV_CODEC_ID_PCM_ALAW:
      return kAVCodecG711A;
    case AV_CODEC_ID_AAC:
      return kAVCodecAAC;
    default:
      return 0;
  }
}

// Uses pts, falls back to dts, and gives 0 when neither is set. For example, pts 180000 in a
// 1/90000 time base gives 2000 ms.
std::uint32_t time_ms(const AVPacket* pkt, const AVStream* st) {
  const std::int64_t t = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
  if (t == AV_NOPTS_VALUE) return 0;
  return static_cast<std::uint32_t>(av_rescale_q(t, st->time_base, AVRational{1, 1000}));
}

}  // namespace

MP4Read::~MP4Read() {
  CloseMp4File();
  av_packet_free(&packet_);
}

int MP4Read::OpenMp4File(const char* path, MP4ReadInfo* info) {
  open_ = false;
  // An input still open is closed first, so the object can be opened again without a close in
  // between.
  if (input_) avformat_close_input(&input_);
  if (!path) return SEMP4READ_ERR_NO_PATH;
  path_.assign(path, strnlen(path, kMaxPath));
  if (avformat_open_input(&input_, path_.c_str(), nullptr, nullptr) < 0) return SEMP4READ_ERR_OPEN;
  if (avformat_find_stream_info(input_, nullptr) < 0 || input_->nb_streams < 1) {
    avformat_close_input(&input_);
    return SEMP4READ_ERR_NO_STREAM;
  }
  video_index_ = audio_index_ = -1;
  // When several streams share a type, the last one wins.
  for (unsigned i = 0; i < input_->nb_streams; ++i) {
    const auto type = input_->streams[i]->codecpar->codec_type;
    if (type == AVMEDIA_TYPE_VIDEO) video_index_ = static_cast<int>(i);
    if (type == AVMEDIA_TYPE_AUDIO) audio_index_ = static_cast<int>(i);
  }
  if (video_index_ < 0 && audio_index_ < 0) {
    avformat_close_input(&input_);
    return SEMP4READ_ERR_NO_STREAM;
  }
  if (info) {
    *info = MP4ReadInfo{};
    if (video_index_ >= 0) {
      const AVCodecParameters* v = input_->streams[video_index_]->codecpar;
      info->video_type = video_type_of(v->codec_id);
      info->width = v->width;
      info->height = v->height;
    }
    if (audio_index_ >= 0) {
      const AVCodecParameters* a = input_->streams[audio_index_]->codecpar;
      info->audio_type = audio_type_of(a->codec_id);
      info->sample_rate = a->sample_rate;
      // Always reported as 16, whatever the audio codec is.
      info->bits_per_sample = 16;
      info->channels = a->ch_layout.nb_channels;
    }
    if (input_->duration != AV_NOPTS_VALUE)
      info->duration_s = static_cast<std::int32_t>(input_->duration / 1000000);
    if (input_->pb) info->file_size = avio_size(input_->pb);
  }
  // A seek requested for an earlier file is dropped.
  begin_pos_s_ = -1;
  if (!packet_) packet_ = av_packet_alloc();
  if (!packet_) {
    avformat_close_input(&input_);
    return SEMP4READ_ERR_OPEN;
  }
  open_ = true;
  return 0;
}

int MP4Read::CloseMp4File() {
  open_ = false;
  if (input_) avformat_close_input(&input_);
  return 0;
}

int MP4Read::SetBeginPos(int seconds) {
  // The request is ignored unless a file is open, and only values above zero lead to a seek.
  if (open_) begin_pos_s_ = seconds;
  return 0;
}

int MP4Read::ReadOneFrame(std::uint8_t* buffer, int size) {
  if (!buffer || size < SEMP4_FRAME_BUFFER_SIZE) return SEMP4READ_ERR_BUFFER;
  if (!open_ || !input_) return SEMP4READ_ERR_NOT_OPEN;
  // Packets from other streams therefore return 0 with an all-zero buffer.
  std::memset(buffer, 0, static_cast<std::size_t>(size));
  if (begin_pos_s_ > 0) {
    // A request of 5 s seeks to 5,000,000 in AV_TIME_BASE, at or before that time. The seek result
    // is not checked, and the request is used up either way.
    av_seek_frame(input_, -1, static_cast<std::int64_t>(begin_pos_s_) * AV_TIME_BASE, AVSEEK_FLAG_BACKWARD);
    begin_pos_s_ = -1;
  }
  if (av_read_frame(input_, packet_) < 0) return SEMP4READ_ERR_END;
  int rc = 0;
  if (packet_->stream_index == video_index_) {
    rc = video_frame(buffer, static_cast<std::size_t>(size));
  } else if (packet_->stream_index == audio_index_) {
    rc = audio_frame(buffer, static_cast<std::size_t>(size));
  }
  // The packet is reused on every read, so its data is released once it has been copied.
  av_packet_unref(packet_);
  return rc;
}

int MP4Read::video_frame(std::uint8_t* buffer, std::size_t size) {
  const AVStream* st = input_->streams[video_index_];
  const AVCodecParameters* par = st->codecpar;
  const bool key = (packet_->flags & AV_PKT_FLAG_KEY) != 0;
  const std::span<const std::uint8_t> sample(packet_->data, static_cast<std::size_t>(packet_->size));
  payload_.clear();
  if (par->codec_id == AV_CODEC_ID_H264) {
    const std::span<const std::uint8_t> config(par->extradata, static_cast<std::size_t>(par->extradata_size));
    // A leading 0 byte is taken as an Annex B start code rather than an avcC record.
    const bool annexb_config = !config.empty() && config[0] == 0;
    // A key frame's payload begins with the configuration's parameter sets, and the frame fails if
    // they cannot be converted.
    if (key) {
      auto sets = h264_config_to_annexb(config);
      if (!sets) return SEMP4READ_ERR_PARAMETER_SETS;
      payload_ = std::move(*sets);
    }
    // Samples of an avcC track hold length-prefixed units: each gets a start code.
    const std::size_t before = payload_.size();
    // If conversion fails, the payload is rolled back to just the sets before the raw sample is
    // appended.
    if (annexb_config || !length_prefixed_to_annexb(sample, avcc_length_size(config), payload_)) {
      // Annex B already, or lengths that do not hold: the sample as stored.
      payload_.resize(before);
      payload_.insert(payload_.end(), sample.begin(), sample.end());
    }
  } else {
    payload_.assign(sample.begin(), sample.end());
  }
  // The size check comes before anything is written, so an oversized frame leaves the zeroed
  // buffer.
  if (kFrameHeadSize + payload_.size() > size) return SEMP4READ_ERR_FRAME_TOO_LARGE;
  write_frame_head(buffer, video_type_of(par->codec_id), key ? kFrameKindKey : kFrameKindVideo,
                   static_cast<int>(payload_.size()), time_ms(packet_, st));
  std::memcpy(buffer + kFrameHeadSize, payload_.data(), payload_.size());
  return 0;
}

int MP4Read::audio_frame(std::uint8_t* buffer, std::size_t size) {
  const AVStream* st = input_->streams[audio_index_];
  const AVCodecParameters* par = st->codecpar;
  const auto n = static_cast<std::size_t>(packet_->size);
  const int type = audio_type_of(par->codec_id);
  if (type != kAVCodecAAC) {
    if (kFrameHeadSize + n > size) return SEMP4READ_ERR_FRAME_TOO_LARGE;
    write_frame_head(buffer, type, kFrameKindAudio, static_cast<int>(n), time_ms(packet_, st));
    std::memcpy(buffer + kFrameHeadSize, packet_->data, n);
    return 0;
  }
  // The head announces the track's own rate and channels, so a decoder
  // configured from it plays at the recorded speed.
  const int frame_length = static_cast<int>(n + kAdtsHeadSize);
  // A rate with no ADTS sampling index is announced as 16000 Hz.
  int index = adts_sampling_index(par->sample_rate);
  if (index < 0) index = adts_sampling_index(16000);
  // A channel count of zero or less is announced as mono.
  const int channels = par->ch_layout.nb_channels > 0 ? par->ch_layout.nb_channels : 1;
  if (kFrameHeadSize + static_cast<std::size_t>(frame_length) > size) return SEMP4READ_ERR_FRAME_TOO_LARGE;
  std::span<std::uint8_t, kAdtsHeadSize> head(buffer + kFrameHeadSize, kAdtsHeadSize);
  if (!write_adts_head(head, kAacObjectTypeLc, index, channels, frame_length))
    return SEMP4READ_ERR_FRAME_TOO_LARGE;
  std::memcpy(buffer + kFrameHeadSize + kAdtsHeadSize, packet_->data, n);
  // The head goes in last, and its length includes the ADTS head: for example, a 300-byte packet
  // gives 300 + kAdtsHeadSize.
  write_frame_head(buffer, kAVCodecAAC, kFrameKindAac, frame_length, time_ms(packet_, st));
  return 0;
}

}  // namespace norvale::media
