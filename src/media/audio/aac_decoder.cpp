/*
 * Feeds ADTS frames cut from buffered input to FFmpeg's AAC decoder and turns each decoded frame
 * into mono 16-bit PCM through a cached converter. decode() appends to input_, cuts whole frames
 * with parse_adts_head, copies each into the padded scratch_ buffer for the packet and drains
 * every frame the decoder gives through convert(). configure_converter() rebuilds the converter
 * only when a frame's format, rate or layout changes, and leftover bytes move to the front of
 * input_ for the next call.
 */
#include "media/audio/aac_decoder.h"

#include <algorithm>
#include <cstring>

#include "media/audio/adts.h"
#include "media/audio/se_audio.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace norvale::media {
namespace {

constexpr std::size_t kPadding = AV_INPUT_BUFFER_PADDING_SIZE;
constexpr int kMinSampleCapacity = 4096;

}  // namespace

// scratch_ holds kPadding extra bytes because FFmpeg may read up to AV_INPUT_BUFFER_PADDING_SIZE
// bytes past a packet's end and wants them zeroed.
AacDecoder::AacDecoder() : input_(kInputCapacity, 0), scratch_(kInputCapacity + kPadding, 0) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
  if (!codec) return;
  CodecContextPtr ctx(avcodec_alloc_context3(codec));
  if (!ctx) return;
  ctx->log_level_offset = kQuietLogOffset;
  if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return;
  packet_.reset(av_packet_alloc());
  if (!packet_) return;
  // ctx_ is set last, so ok() is true only when the decoder opened and the packet exists; the
  // frame is allocated lazily in decode().
  ctx_ = std::move(ctx);
}

AacDecoder::~AacDecoder() { av_channel_layout_uninit(&swr_layout_); }

bool AacDecoder::configure_converter(const AVFrame& frame) {
  if (swr_ && swr_format_ == frame.format && swr_rate_ == frame.sample_rate &&
      av_channel_layout_compare(&swr_layout_, &frame.ch_layout) == 0)
    return true;
  // Any mismatch drops the old converter first, so if a later step fails swr_ stays empty and the
  // next frame tries again rather than using a converter built for other input.
  swr_.reset();
  av_channel_layout_uninit(&swr_layout_);
  SwrContext* swr = nullptr;
  AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
  AVChannelLayout in_layout{};
  if (av_channel_layout_copy(&in_layout, &frame.ch_layout) < 0) return false;
  // Equal rates: the converter changes only the sample format (and mixes down).
  const int made =
      swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_S16, frame.sample_rate, &in_layout,
                          static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
  av_channel_layout_uninit(&in_layout);
  if (made < 0) return false;
  SwrPtr owned(swr);
  if (swr_init(owned.get()) < 0) return false;
  if (av_channel_layout_copy(&swr_layout_, &frame.ch_layout) < 0) return false;
  swr_ = std::move(owned);
  swr_format_ = frame.format;
  swr_rate_ = frame.sample_rate;
  return true;
}

int AacDecoder::convert(std::uint8_t* pcm, std::uint32_t room) {
  const AVFrame& f = *frame_;
  if (f.nb_samples <= 0 || f.ch_layout.nb_channels <= 0) return 0;
  if (!configure_converter(f)) return SEAUDIO_ERR_CONVERTER;
  // The sample buffer only grows, and to at least kMinSampleCapacity samples, so later frames up
  // to that size reuse it without allocating.
  const auto needed = static_cast<std::size_t>(std::max(f.nb_samples, kMinSampleCapacity));
  if (samples_.size() < needed) {
    try {
      samples_.resize(needed);
    } catch (...) {
      return SEAUDIO_ERR_CONVERTER;
    }
  }
  auto* out = reinterpret_cast<std::uint8_t*>(samples_.data());
  const int converted = swr_convert(swr_.get(), &out, static_cast<int>(samples_.size()),
                                    const_cast<const std::uint8_t**>(f.extended_data), f.nb_samples);
  if (converted < 0) return SEAUDIO_ERR_CONVERSION;
  // Output is mono 16-bit, so each converted sample takes 2 bytes; 1024 samples make 2048 bytes,
  // and this is checked against room before anything is copied.
  const auto bytes = static_cast<std::uint32_t>(converted) * 2;
  if (bytes > room) return SEAUDIO_ERR_PCM_CAPACITY;
  std::memcpy(pcm, samples_.data(), bytes);
  return static_cast<int>(bytes);
}

int AacDecoder::decode(const std::uint8_t* in, std::uint32_t length, std::uint8_t* pcm,
                       std::uint32_t* pcm_length) {
  // Capacity is read before the output length is zeroed, so every early return reports no PCM
  // written.
  const std::uint32_t capacity = pcm_length ? *pcm_length : 0;
  if (pcm_length) *pcm_length = 0;
  auto fail = [&](int code) {
    pending_ = 0;
    if (pcm_length) *pcm_length = 0;
    return code;
  };
  if (!ctx_) return fail(SEAUDIO_ERR_AAC);
  if (!frame_) {
    frame_.reset(av_frame_alloc());
    if (!frame_) return fail(SEAUDIO_ERR_AAC);
  }
  // Checking length on its own first keeps pending_ + length from wrapping; 1000 pending plus 100
  // new is 1100 > 1088 and fails, dropping the 1000 as well.
  if (length > kInputCapacity || pending_ + length > kInputCapacity) return fail(SEAUDIO_ERR_AAC_INPUT_FULL);
  if (length) std::memcpy(input_.data() + pending_, in, length);
  pending_ += length;
  if (pending_ == 0) return 0;

  std::uint32_t offset = 0;
  std::uint32_t produced = 0;
  int consumed_total = 0;
  while (offset < pending_) {
    const std::span<const std::uint8_t> rest(input_.data() + offset, pending_ - offset);
    const auto head = parse_adts_head(rest);
    // No whole frame at the front: a decode error in the old sense. What is
    // left waits for the next call.
    if (!head || static_cast<std::uint32_t>(head->frame_length) > rest.size()) break;
    const auto frame_length = static_cast<std::uint32_t>(head->frame_length);
    std::memcpy(scratch_.data(), rest.data(), frame_length);
    std::memset(scratch_.data() + frame_length, 0, kPadding);
    packet_->data = scratch_.data();
    packet_->size = static_cast<int>(frame_length);
    packet_->pts = packet_->dts = AV_NOPTS_VALUE;
    // A whole frame the decoder rejects would never decode later either:
    // drop it rather than hold back every frame behind it.
    const bool sent = avcodec_send_packet(ctx_.get(), packet_.get()) == 0;
    // Rejected frames count as consumed too, so the returned count matches the bytes taken off the
    // front.
    consumed_total += static_cast<int>(frame_length);
    offset += frame_length;
    // Take every frame the packet gave, so none is left queued
    // in the decoder to refuse the next packet.
    while (sent && avcodec_receive_frame(ctx_.get(), frame_.get()) == 0) {
      // convert() never writes more than the room it is given, so produced stays within capacity
      // and this subtraction cannot wrap.
      const int bytes = convert(pcm + produced, capacity - produced);
      av_frame_unref(frame_.get());
      if (bytes < 0) return fail(bytes);
      produced += static_cast<std::uint32_t>(bytes);
    }
  }
  // Keep what was not consumed at the front for the next call.
  if (offset > 0) {
    // With 300 bytes holding one 250-byte frame and 50 more, offset ends at 250; the 50 bytes move
    // to the front, pending_ becomes 50 and 250 is returned.
    std::memmove(input_.data(), input_.data() + offset, pending_ - offset);
    pending_ -= offset;
  }
  if (pcm_length) *pcm_length = produced;
  return consumed_total;
}

}  // namespace norvale::media
