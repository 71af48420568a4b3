#pragma once
// The object behind an SEVideo_ handle: a codec type and its decoder.
// Used by one thread at a time.
#include <cstdint>
#include <memory>

#include "media/video/h264_decoder.h"

namespace norvale::media {

class VideoManagerTool {
 public:
  // type 1 (H.264) or 2 (H.265); other types are refused by SEVideo_Create.
  explicit VideoManagerTool(std::uint8_t type);

  std::uint8_t type() const { return type_; }
  int Video_encode() const { return 0; }
  // Same results as SEVideo_Decode2YUV once the arguments are checked.
  int Video_decode2yuv(const std::uint8_t* input, std::uint64_t input_length, std::uint8_t* output,
                       std::uint64_t* output_length, std::int32_t* width, std::int32_t* height);
  // Same results as SEVideo_Decode2RGB565 once the arguments are checked.
  int Video_decode2rgb565(const std::uint8_t* input, std::uint64_t input_length, std::uint8_t* output,
                          std::uint64_t* output_length, std::int32_t* width, std::int32_t* height);
  void Video_yuv2rgb565(const std::uint8_t* input, std::uint8_t* output, int width, int height) const {
    decoder_->YUV4202RGB565(input, output, width, height);
  }

 private:
  std::uint8_t type_;
  std::unique_ptr<CH264Decoder> decoder_;
};

}  // namespace norvale::media
