#pragma once
// AAC LC encoding of 16 kHz mono signed 16-bit PCM into ADTS frames
// (16000 bit/s), one frame of 1024 samples at most per call.
//
// PCM accumulates across calls (below 4096 bytes); a frame is encoded from
// the oldest 1024 samples once 2048 bytes are buffered, so output lags input
// by a block and by the codec's own look-ahead. One object per stream and
// per thread. encode() results:
//    1  a frame was written (out_length > 0), or the block was only buffered
//    0  the codec held its frame back (start-up delay); out_length 0
//   -1  no out_length, a block over 2048 bytes, or the codec failed
#include <array>
#include <cstdint>
#include <vector>

#include "media/audio/ffmpeg_ptr.h"

namespace norvale::media {

class AacEncoder {
 public:
  static constexpr std::uint32_t kMaxBlockBytes = 2048;
  static constexpr std::uint32_t kFrameSamples = 1024;
  static constexpr std::uint32_t kPacketCapacity = 1024;
  // Room `out` must offer: the ADTS head and the largest packet.
  static constexpr std::uint32_t kMaxOutput = 7 + kPacketCapacity;

  AacEncoder();  // opens FFmpeg's AAC encoder; ok() reports whether it did
  bool ok() const { return ctx_ != nullptr; }

  int encode(const std::uint8_t* pcm, std::uint32_t length, std::uint8_t* out, std::uint32_t* out_length);

 private:
  CodecContextPtr ctx_;
  SwrPtr swr_;
  FramePtr frame_;
  PacketPtr packet_;
  std::vector<float> floats_;             // one frame of converted samples
  std::array<std::uint8_t, 4096> pcm_{};  // accumulated input
  std::int32_t fill_ = 0;
  std::int64_t next_pts_ = 0;
};

}  // namespace norvale::media
