#pragma once
// AAC decoding of ADTS frames to mono signed 16-bit PCM at the stream's rate.
//
// Input arrives in pieces of any size; bytes that do not yet make a whole
// ADTS frame stay pending (at most kInputCapacity of them) and are completed
// by the next call. A whole frame that the decoder rejects is consumed
// without output. Each call
// decodes every whole ADTS frame at the front of the pending bytes and
// returns the bytes so consumed, the old decode calls' meaning carried over
// to the send/receive interface. Multi-channel streams are mixed down to mono.
//
// One object per stream and per thread. Results:
//   >= 0  input bytes consumed (0: nothing decodable yet; bytes stay pending)
//   -1    the frame object could not be created
//   -2    pending plus new bytes exceed kInputCapacity
//   -5    the converter did not start or the sample arrays could not be had
//   -6    a sample conversion failed
//   -7    the PCM would exceed the capacity
// Every negative result also drops the pending bytes.
#include <cstdint>
#include <vector>

#include "media/audio/ffmpeg_ptr.h"

namespace norvale::media {

class AacDecoder {
 public:
  static constexpr std::uint32_t kInputCapacity = 1088;

  AacDecoder();  // opens FFmpeg's AAC decoder; ok() reports whether it did
  ~AacDecoder();
  AacDecoder(const AacDecoder&) = delete;
  AacDecoder& operator=(const AacDecoder&) = delete;
  bool ok() const { return ctx_ != nullptr; }

  // Appends `length` bytes to the pending input and decodes. `pcm_length` is
  // the capacity of `pcm` in bytes on entry and the PCM bytes written on return.
  int decode(const std::uint8_t* in, std::uint32_t length, std::uint8_t* pcm, std::uint32_t* pcm_length);

  std::uint32_t pending() const { return pending_; }

 private:
  // Converts the decoder's frame into pcm; returns bytes written or a negative result.
  int convert(std::uint8_t* pcm, std::uint32_t room);
  bool configure_converter(const AVFrame& frame);

  CodecContextPtr ctx_;
  FramePtr frame_;
  PacketPtr packet_;
  SwrPtr swr_;
  AVChannelLayout swr_layout_{};
  int swr_format_ = -1;
  int swr_rate_ = 0;
  std::vector<std::uint8_t> input_;    // pending bytes, then padding for the decoder
  std::vector<std::uint8_t> scratch_;  // one frame handed to the decoder, with zero padding
  std::uint32_t pending_ = 0;
  std::vector<std::int16_t> samples_;  // converted samples of one frame
};

}  // namespace norvale::media
