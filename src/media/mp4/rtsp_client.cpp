/*
 * Pulls one RTSP stream and turns its packets into frame records for the callback. Open stores the
 * URL, opens the input with the interrupt callback installed, notes the last video, audio and data
 * stream, then starts a reader thread running DoReadStream. The reader builds each record in the
 * shared frame_ buffer through deliver. The atomic flags running_ and closing_ are how open and
 * close stop the reader; url_mutex_ lets a URL reset reach a running reader's next reconnection.
 */
#include "media/mp4/rtsp_client.h"

#include <chrono>
#include <cstring>

#include "foundation/dlog.h"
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

constexpr std::size_t kMaxUrl = 255;
// Pause after a failed read or end of stream, and between reconnection attempts.
constexpr auto kRetryPause = std::chrono::milliseconds(500);
// A frame larger than the usual buffer grows it, up to this.
constexpr std::size_t kMaxFrameSize = 8u << 20;

// A steady clock, so the open timeout does not jump with wall-clock changes.
std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A new dictionary for every open, because avformat_open_input takes the entries it uses; the
// caller frees what is left.
AVDictionary* stream_options() {
  AVDictionary* options = nullptr;
  av_dict_set(&options, "timeout", "5000000", 0);  // socket I/O, microseconds
  av_dict_set(&options, "rtsp_transport", "tcp", 0);
  av_dict_set(&options, "user_agent", "OstrelCompany", 0);
  return options;
}

// Record type of the video stream; any codec but MJPEG and H.264 gives 0.
int video_type_of(AVCodecID id) {
  if (id == AV_CODEC_ID_MJPEG) return kAVCodecMJPEG;
  if (id == AV_CODEC_ID_H264) return kAVCodecH264;
  return 0;
}

}  // namespace

RTSP::RTSP(RTSP_FrameCallback callback, void* user) : callback_(callback), user_(user) {
  avformat_network_init();
}

// Close first, so the reader has stopped and the input is freed before network deinit.
RTSP::~RTSP() {
  RTSP_CloseUrl();
  avformat_network_deinit();
}

// A nonzero result makes the blocking FFmpeg call abort. Example: open started at 1000 ms, no
// stream yet at 6001 ms: 5001 > 5000, so it aborts.
int RTSP::AvFormatOpenCallback(void* client) {
  const auto* self = static_cast<const RTSP*>(client);
  if (self->closing_) return 1;
  if (self->input_ && self->input_->nb_streams >= 1) return 0;
  return now_ms() - self->open_started_ms_ > kOpenTimeoutMs ? 1 : 0;
}

std::string RTSP::url() const {
  std::lock_guard lock(url_mutex_);
  return url_;
}

// The start time is reset here, so each reconnection attempt gets its own 5 s.
int RTSP::open_input(const std::string& url) {
  if (input_) avformat_close_input(&input_);
  input_ = avformat_alloc_context();
  if (!input_) return AVERROR(ENOMEM);
  input_->interrupt_callback.callback = &RTSP::AvFormatOpenCallback;
  input_->interrupt_callback.opaque = this;
  open_started_ms_ = now_ms();
  AVDictionary* options = stream_options();
  int rc = avformat_open_input(&input_, url.c_str(), nullptr, &options);  // frees input_ on failure
  av_dict_free(&options);
  if (rc >= 0) {
    rc = avformat_find_stream_info(input_, nullptr);
    // Any failure thus leaves input_ null, which the reader checks after reconnecting.
    if (rc < 0) avformat_close_input(&input_);
  }
  return rc < 0 ? rc : 0;
}

// mutex_ is held through the whole open, so a concurrent close waits up to the open timeout.
int RTSP::RTSP_OpenUrl(const char* url) {
  if (!url) return RTSP_ERR_NO_URL;
  std::lock_guard lock(mutex_);
  if (reader_.joinable()) {  // a stream already open is replaced
    closing_ = true;
    running_ = false;
    reader_.join();
  }
  // Cleared before opening; otherwise the interrupt callback would abort the new open at once.
  closing_ = false;
  {
    std::lock_guard url_lock(url_mutex_);
    url_.assign(url, strnlen(url, kMaxUrl));
  }
  if (open_input(this->url()) != 0) return RTSP_ERR_OPEN;
  // With several streams of one type, the last one found is used.
  video_index_ = audio_index_ = data_index_ = -1;
  for (unsigned i = 0; i < input_->nb_streams; ++i) {
    switch (input_->streams[i]->codecpar->codec_type) {
      case AVMEDIA_TYPE_VIDEO:
        video_index_ = static_cast<int>(i);
        break;
      case AVMEDIA_TYPE_AUDIO:
        audio_index_ = static_cast<int>(i);
        break;
      case AVMEDIA_TYPE_DATA:
        data_index_ = static_cast<int>(i);
        break;
      default:
        break;
    }
  }
  // Set before the thread starts, so its loop does not end at once.
  running_ = true;
  reader_ = std::thread([this] { DoReadStream(); });
  return 0;
}

// Join before freeing the input, since the reader still uses input_.
int RTSP::RTSP_CloseUrl() {
  std::lock_guard lock(mutex_);
  closing_ = true;
  running_ = false;
  if (reader_.joinable()) reader_.join();
  if (input_) avformat_close_input(&input_);
  frame_.clear();
  frame_.shrink_to_fit();
  return 0;
}

// Only the stored URL changes; the open stream stays as it is. Only url_mutex_ is taken, so this
// does not wait for an open in progress.
int RTSP::RTSP_ResetUrl(const char* url) {
  if (!url) return RTSP_ERR_NO_URL;
  std::lock_guard lock(url_mutex_);
  url_.assign(url, strnlen(url, kMaxUrl));
  return 0;
}

void RTSP::deliver(int type, std::uint8_t kind, std::uint32_t time_ms, const std::uint8_t* head,
                   std::size_t head_size, const std::uint8_t* data, std::size_t size) {
  const std::size_t total = kFrameHeadSize + head_size + size;
  if (total > kMaxFrameSize) {
    DLOG_WARNING("frame of ", total, " bytes dropped");
    return;
  }
  // Grows to at least the usual size and never shrinks here. A 500000-byte record gives 500000
  // bytes; a 1000-byte one gives 393216.
  if (frame_.size() < total) frame_.resize(std::max<std::size_t>(total, SEMP4_FRAME_BUFFER_SIZE));
  write_frame_head(frame_.data(), type, kind, static_cast<int>(head_size + size), time_ms);
  if (head_size) std::memcpy(frame_.data() + kFrameHeadSize, head, head_size);
  if (size) std::memcpy(frame_.data() + kFrameHeadSize + head_size, data, size);
  // The buffer is reused for the next frame, so the callback's pointer is valid only during the
  // call.
  if (callback_) callback_(frame_.data(), static_cast<unsigned>(total), user_);
}

void RTSP::DoReadStream() {
  AVPacket* pkt = av_packet_alloc();
  if (!pkt) return;
  frame_.resize(SEMP4_FRAME_BUFFER_SIZE);
  while (running_) {
    const int rc = av_read_frame(input_, pkt);
    if (rc == AVERROR_EOF && running_) {
      std::this_thread::sleep_for(kRetryPause);
      if (input_->duration != AV_NOPTS_VALUE && input_->duration > 0) continue;  // a file: read on
      // A live stream that ended: reconnect with the stored URL until it
      // opens or the client closes. The indexes of the first open stay. A
      // refused connection fails at once: the pause keeps that from spinning.
      while (running_ && open_input(url()) != 0) std::this_thread::sleep_for(kRetryPause);
      // The last attempt failed and closing stopped the retries: no input is left to read.
      if (!input_) break;
      continue;
    }
    if (rc < 0) {
      if (running_) std::this_thread::sleep_for(kRetryPause);
      continue;
    }
    const AVStream* st = input_->streams[pkt->stream_index];
    // pts first, then dts; with neither, the last delivered time is reused. Example: time base
    // 1/90000, t = 180000 gives 2000 ms.
    const std::int64_t t = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    const auto time_ms =
        t == AV_NOPTS_VALUE ? last_time_ms_
                            : static_cast<std::uint32_t>(av_rescale_q(t, st->time_base, AVRational{1, 1000}));
    const AVCodecParameters* par = st->codecpar;
    const auto size = static_cast<std::size_t>(pkt->size);
    if (pkt->stream_index == video_index_) {
      const bool key = (pkt->flags & AV_PKT_FLAG_KEY) != 0;
      last_kind_ = key ? kFrameKindKey : kFrameKindVideo;
      last_time_ms_ = time_ms;
      deliver(video_type_of(par->codec_id), last_kind_, time_ms, key ? par->extradata : nullptr,
              key && par->extradata_size > 0 ? static_cast<std::size_t>(par->extradata_size) : 0, pkt->data,
              size);
    } else if (pkt->stream_index == audio_index_) {
      // Only A-law and AAC audio is delivered; other audio codecs are dropped.
      if (par->codec_id == AV_CODEC_ID_PCM_ALAW) {
        last_kind_ = kFrameKindAudio;
        last_time_ms_ = time_ms;
        deliver(kAVCodecG711A, kFrameKindAudio, time_ms, nullptr, 0, pkt->data, size);
      } else if (par->codec_id == AV_CODEC_ID_AAC) {
        std::uint8_t head[kAdtsHeadSize];
        // An unknown rate falls back to the 8000 Hz index. The ADTS length counts its head: a
        // 200-byte packet gives 207.
        int index = adts_sampling_index(par->sample_rate);
        if (index < 0) index = adts_sampling_index(8000);
        const int channels = par->ch_layout.nb_channels > 0 ? par->ch_layout.nb_channels : 1;
        if (write_adts_head(std::span<std::uint8_t, kAdtsHeadSize>(head), kAacObjectTypeLc, index, channels,
                            static_cast<int>(size + kAdtsHeadSize))) {
          last_kind_ = kFrameKindAac;
          last_time_ms_ = time_ms;
          deliver(kAVCodecAAC, kFrameKindAac, time_ms, head, sizeof head, pkt->data, size);
        }
      }
    } else if (pkt->stream_index == data_index_) {
      // Data packets take the kind and time of the last audio or video frame.
      if (size > 0 && !(size >= 3 && std::memcmp(pkt->data, "kee", 3) == 0))
        deliver(kFrameTypeData, last_kind_, last_time_ms_, nullptr, 0, pkt->data, size);
    }
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
}

}  // namespace norvale::media
