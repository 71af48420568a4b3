#include "media/video/h264_decoder.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace norvale::media {
namespace {
// FFmpeg keeps the level in the low byte: 192 lifts every level (0..56)
// above the most verbose one while staying inside that byte.
constexpr int kQuietLogOffset = 192;
}  // namespace

CH264Decoder::CH264Decoder(int codec_id) {
  const AVCodec* codec = avcodec_find_decoder(static_cast<AVCodecID>(codec_id));
  if (!codec) return;
  context_ = avcodec_alloc_context3(codec);
  packet_ = av_packet_alloc();
  frame_ = av_frame_alloc();
  if (!context_ || !packet_ || !frame_) return;
  // Slice threads only: frame threads would hold each picture back by one
  // access unit per thread, which a live view feels as latency.
  // The library prints nothing: FFmpeg's notes on corrupt input are moved
  // below every log level.
  context_->log_level_offset = kQuietLogOffset;
  context_->thread_count = kMaxDecodeThreads;
  context_->thread_type = FF_THREAD_SLICE;
  if (avcodec_open2(context_, codec, nullptr) < 0) return;
  ready_ = true;
}

CH264Decoder::~CH264Decoder() {
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  avcodec_free_context(&context_);
  ready_ = false;
}

bool CH264Decoder::receive() {
  av_frame_unref(frame_);
  if (avcodec_receive_frame(context_, frame_) < 0) return false;
  // Only 8-bit 4:2:0 planar pictures have the layout we hand out; others
  // (10-bit, 4:2:2, monochrome) would be misread, so they yield no picture.
  const auto fmt = static_cast<AVPixelFormat>(frame_->format);
  if ((fmt != AV_PIX_FMT_YUV420P && fmt != AV_PIX_FMT_YUVJ420P) || frame_->width <= 0 ||
      frame_->height <= 0) {
    av_frame_unref(frame_);
    return false;
  }
  picture_timestamp_ = frame_->pts != AV_NOPTS_VALUE ? frame_->pts : frame_->best_effort_timestamp;
  return true;
}

DecodeResult CH264Decoder::decode(std::span<const std::uint8_t> access_unit, std::int64_t timestamp) {
  has_picture_ = false;
  if (!ready_ || access_unit.empty() || access_unit.size() > static_cast<std::size_t>(INT32_MAX))
    return DecodeResult::kNoPicture;
  // The packet borrows the caller's bytes; FFmpeg copies what it keeps.
  packet_->data = const_cast<std::uint8_t*>(access_unit.data());
  packet_->size = static_cast<int>(access_unit.size());
  packet_->pts = timestamp;
  packet_->dts = AV_NOPTS_VALUE;
  int rc = avcodec_send_packet(context_, packet_);
  if (rc == AVERROR(EAGAIN)) {
    // Output is full: take one picture out, then the input goes in.
    has_picture_ = receive();
    rc = avcodec_send_packet(context_, packet_);
  }
  packet_->data = nullptr;
  packet_->size = 0;
  if (!has_picture_) has_picture_ = receive();
  return has_picture_ ? DecodeResult::kPicture : DecodeResult::kNoPicture;
}

int CH264Decoder::width() const { return has_picture_ ? frame_->width : 0; }
int CH264Decoder::height() const { return has_picture_ ? frame_->height : 0; }

std::size_t CH264Decoder::yuv_size() const {
  if (!has_picture_) return 0;
  return static_cast<std::size_t>(i420Layout(frame_->width, frame_->height).total());
}

YuvPlanes CH264Decoder::planes() const {
  return {frame_->data[0], frame_->data[1], frame_->data[2], frame_->linesize[0], frame_->linesize[1]};
}

namespace {

std::uint8_t* copy_plane(std::uint8_t* out, const std::uint8_t* src, int stride, std::size_t row,
                         std::size_t rows) {
  if (static_cast<std::size_t>(stride) == row) {
    std::memcpy(out, src, row * rows);
    return out + row * rows;
  }
  for (std::size_t r = 0; r < rows; ++r) {
    std::memcpy(out, src + static_cast<std::ptrdiff_t>(r) * stride, row);
    out += row;
  }
  return out;
}

}  // namespace

bool CH264Decoder::GetYUVBuffer(std::span<std::uint8_t> out) const {
  const std::size_t need = yuv_size();
  if (need == 0 || out.size() < need) return false;
  const auto w = static_cast<std::size_t>(frame_->width);
  const auto h = static_cast<std::size_t>(frame_->height);
  std::uint8_t* p = copy_plane(out.data(), frame_->data[0], frame_->linesize[0], w, h);
  p = copy_plane(p, frame_->data[1], frame_->linesize[1], w / 2, h / 2);
  copy_plane(p, frame_->data[2], frame_->linesize[2], w / 2, h / 2);
  return true;
}

bool CH264Decoder::GetRGB565(std::span<std::uint8_t> out) const {
  if (!has_picture_) return false;
  const auto need = static_cast<std::size_t>(frame_->width) * static_cast<std::size_t>(frame_->height) * 2;
  if (out.size() < need) return false;
  tables_.DisplayYUV_16(planes(), out.data(), frame_->width, frame_->height);
  return true;
}

void CH264Decoder::YUV4202RGB565(const std::uint8_t* i420, std::uint8_t* out, int width, int height) const {
  const I420Layout p = i420Layout(width, height);
  tables_.DisplayYUV_16({i420, i420 + p.luma, i420 + p.cr(), width, width / 2}, out, width, height);
}

}  // namespace norvale::media
