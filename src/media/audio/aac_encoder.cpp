/*
 * Buffers 16-bit PCM in pcm_ until a frame's 2048 bytes are there. It then converts the oldest
 * 1024 samples to planar float with a converter fixed at 16 kHz mono and encodes them with
 * FFmpeg's AAC encoder. The packet is written behind a 7-byte ADTS head whose length field is
 * patched for each frame. The constructor sets ctx_ last, so ok() reports that every part opened;
 * encode() needs an out buffer of kMaxOutput bytes.
 */
#include "media/audio/aac_encoder.h"

#include <cstring>

#include "media/audio/adts.h"
#include "media/audio/se_audio.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace norvale::media {
namespace {

constexpr int kSampleRate = 16000;
constexpr int kBitRate = 16000;
constexpr std::uint8_t ADTSHeader[kAdtsHeadSize] = {0xFF, 0xF9, 0x60, 0x40, 0x00, 0x1F, 0xFC};
constexpr auto kFrameBytes = static_cast<std::int32_t>(AacEncoder::kFrameSamples * 2);

}  // namespace

AacEncoder::AacEncoder() : floats_(kFrameSamples, 0.0f) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (!codec) return;
  CodecContextPtr ctx(avcodec_alloc_context3(codec));
  if (!ctx) return;
  AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
  ctx->log_level_offset = kQuietLogOffset;
  ctx->bit_rate = kBitRate;
  ctx->sample_rate = kSampleRate;
  ctx->sample_fmt = AV_SAMPLE_FMT_FLTP;
  ctx->profile = FF_PROFILE_AAC_LOW;
  ctx->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
  ctx->time_base = AVRational{1, kSampleRate};
  if (av_channel_layout_copy(&ctx->ch_layout, &mono) < 0) return;
  if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return;

  SwrContext* swr = nullptr;
  if (swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_FLTP, kSampleRate, &mono, AV_SAMPLE_FMT_S16, kSampleRate,
                          0, nullptr) < 0)
    return;
  SwrPtr owned(swr);
  if (swr_init(owned.get()) < 0) return;
  FramePtr frame(av_frame_alloc());
  PacketPtr packet(av_packet_alloc());
  if (!frame || !packet) return;
  swr_ = std::move(owned);
  frame_ = std::move(frame);
  packet_ = std::move(packet);
  ctx_ = std::move(ctx);
}

int AacEncoder::encode(const std::uint8_t* pcm, std::uint32_t length, std::uint8_t* out,
                       std::uint32_t* out_length) {
  if (!out_length) return SEAUDIO_ERR_AAC;
  *out_length = 0;
  if (length > kMaxBlockBytes || !ctx_) return SEAUDIO_ERR_AAC;
  // While fewer than 2048 bytes are held, the block is only stored, and 1 is returned with
  // out_length 0.
  if (fill_ < kFrameBytes) {
    std::memcpy(pcm_.data() + fill_, pcm, length);
    fill_ += static_cast<std::int32_t>(length);
    return 1;
  }

  std::memcpy(out, ADTSHeader, kAdtsHeadSize);
  AVFrame* f = frame_.get();
  f->nb_samples = static_cast<int>(kFrameSamples);
  f->format = ctx_->sample_fmt;
  f->sample_rate = ctx_->sample_rate;
  av_channel_layout_uninit(&f->ch_layout);
  av_channel_layout_copy(&f->ch_layout, &ctx_->ch_layout);
  // Running sample count: the encoder derives its packet times from it.
  f->pts = next_pts_;
  next_pts_ += kFrameSamples;

  auto* dst = reinterpret_cast<std::uint8_t*>(floats_.data());
  const std::uint8_t* src = pcm_.data();
  const int converted =
      swr_convert(swr_.get(), &dst, static_cast<int>(kFrameSamples), &src, static_cast<int>(kFrameSamples));
  // The frame borrows floats_ as its only plane, and data[0] is cleared after sending so the frame
  // never points at floats_ between calls.
  f->data[0] = dst;
  f->extended_data = f->data;
  f->linesize[0] = static_cast<int>(kFrameSamples * sizeof(float));

  // The frame is taken from earlier calls' samples; the new block goes behind the rest.
  std::memmove(pcm_.data(), pcm_.data() + kFrameBytes, static_cast<std::size_t>(fill_ - kFrameBytes));
  fill_ -= kFrameBytes;
  std::memcpy(pcm_.data() + fill_, pcm, length);
  fill_ += static_cast<std::int32_t>(length);

  // The buffer shift above happens before this check, so a failed conversion still drops that
  // frame's samples.
  if (converted < 0) return SEAUDIO_ERR_AAC;
  const int sent = avcodec_send_frame(ctx_.get(), f);
  f->data[0] = nullptr;
  if (sent < 0) return SEAUDIO_ERR_AAC;
  const int got = avcodec_receive_packet(ctx_.get(), packet_.get());
  if (got == AVERROR(EAGAIN)) return 0;
  if (got < 0) return SEAUDIO_ERR_AAC;
  const int size = packet_->size;
  // A packet that is empty or too large for out is dropped and reported as held back with 0.
  if (size <= 0 || static_cast<std::uint32_t>(size) > kPacketCapacity) {
    av_packet_unref(packet_.get());
    return 0;
  }
  std::memcpy(out + kAdtsHeadSize, packet_->data, static_cast<std::size_t>(size));
  av_packet_unref(packet_.get());
  const auto frame_length = static_cast<std::uint32_t>(size) + static_cast<std::uint32_t>(kAdtsHeadSize);
  // These three bytes carry the 13-bit frame length in write_adts_head's layout: 2 high bits in
  // byte 3, 8 in byte 4 and 3 low bits in byte 5. A 200-byte packet gives 207, written as 0x40,
  // 0x19 and 0xFF.
  out[3] = static_cast<std::uint8_t>(0x40 | ((frame_length >> 11) & 0x03));
  out[4] = static_cast<std::uint8_t>((frame_length >> 3) & 0xFF);
  out[5] = static_cast<std::uint8_t>(((frame_length & 0x07) << 5) | 0x1F);
  *out_length = frame_length;
  return 1;
}

}  // namespace norvale::media
