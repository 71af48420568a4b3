/*
 * Holds one decoder per handle and turns each decode call into a single decode() with time stamp
 * 0, then copies the picture into the caller's buffer as tight I420 or RGB565. The picture is read
 * back through width(), height() and the copy-out calls straight after decode, before any later
 * decode replaces it.
 */
#include "media/video/video_manager_tool.h"

#include <span>

#include "media/video/se_video.h"

namespace norvale::media {
namespace {
constexpr int kCodecIdH264 = 27;
constexpr int kCodecIdHevc = 173;
}  // namespace

// Type 2 selects HEVC; any other value falls back to H.264.
VideoManagerTool::VideoManagerTool(std::uint8_t type)
    : type_(type), decoder_(std::make_unique<CH264Decoder>(type == 2 ? kCodecIdHevc : kCodecIdH264)) {}

int VideoManagerTool::Video_decode2yuv(const std::uint8_t* input, std::uint64_t input_length,
                                       std::uint8_t* output, std::uint64_t* output_length,
                                       std::int32_t* width, std::int32_t* height) {
  if (decoder_->decode({input, static_cast<std::size_t>(input_length)}, 0) != DecodeResult::kPicture)
    return SEVIDEO_ERR_NO_PICTURE;
  // The sizes are reported before the room is checked, so a DOES_NOT_FIT caller still learns them;
  // for example, 1920x1080 needs 3110400 bytes.
  if (width) *width = decoder_->width();
  if (height) *height = decoder_->height();
  const std::size_t need = decoder_->yuv_size();
  if (*output_length < need) {
    *output_length = need;
    return SEVIDEO_ERR_DOES_NOT_FIT;
  }
  decoder_->GetYUVBuffer({output, need});
  *output_length = need;
  return 1;
}

int VideoManagerTool::Video_decode2rgb565(const std::uint8_t* input, std::uint64_t input_length,
                                          std::uint8_t* output, std::uint64_t* output_length,
                                          std::int32_t* width, std::int32_t* height) {
  if (decoder_->decode({input, static_cast<std::size_t>(input_length)}, 0) != DecodeResult::kPicture)
    return SEVIDEO_ERR_NO_PICTURE;
  const std::uint64_t need =
      static_cast<std::uint64_t>(decoder_->width()) * static_cast<std::uint64_t>(decoder_->height()) * 2;
  // Unlike the I420 path, a short output here leaves *output_length, *width and *height unchanged.
  if (*output_length < need) return SEVIDEO_ERR_OUTPUT_TOO_SMALL;
  decoder_->GetRGB565({output, static_cast<std::size_t>(need)});
  *output_length = need;
  if (width) *width = decoder_->width();
  if (height) *height = decoder_->height();
  return 1;
}

}  // namespace norvale::media
