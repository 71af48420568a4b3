/*
 * C entry points of the video library: each checks its raw pointers and sizes, then either hands
 * decoding to the VideoManagerTool behind the opaque handle or converts an I420 buffer directly.
 * Handles are made by SEVideo_Create and must be released through SEVideo_Destroy. The decode and
 * RGB565 calls reach the tool only through tool_of, which refuses null handles and any tool whose
 * type is not H.264 or H.265. The RGB24 and JPEG converters need no handle, and every picture size
 * they check comes from i420Layout.
 */
#include "media/video/se_video.h"

#include <cstdio>
#include <new>

#include "media/jpeg/jpeg_encoder.h"
#include "media/video/video_manager_tool.h"
#include "media/video/yuv_convert.h"

using norvale::media::VideoManagerTool;

namespace {

constexpr int kVersion = 0x1000600;

// Turns a handle into its tool, or null when the handle is null or its stored type is neither
// code, so callers can reject both cases with one test.
VideoManagerTool* tool_of(void* handle) {
  auto* tool = static_cast<VideoManagerTool*>(handle);
  if (!tool || (tool->type() != SEVIDEO_TYPE_H264 && tool->type() != SEVIDEO_TYPE_H265)) return nullptr;
  return tool;
}

}  // namespace

extern "C" {

int SEVideo_GetSdkVer(char* buffer, int length) {
  if (buffer && length > 220) {
    std::snprintf(
        buffer, static_cast<std::size_t>(length),
        "Video codec lib.ver:%d.%d.%d.%d;bulid:%s;fingerprint:PDMWTR7KAFNEQS3HCYZUOJ9BWDKRMEGT4SAVNPQHFYCW",
        1, 0, 6, 0, "2019-09-07");
  }
  return kVersion;
}

int SEVideo_Create(uint8_t type, void** handle) {
  if (!handle || (type != SEVIDEO_TYPE_H264 && type != SEVIDEO_TYPE_H265)) return 0;
  // A nothrow new yields null when allocation fails, so the call returns 0 and *handle keeps
  // whatever it held before.
  auto* tool = new (std::nothrow) VideoManagerTool(type);
  if (!tool) return 0;
  *handle = tool;
  return 1;
}

int SEVideo_Destroy(void** handle) {
  if (!handle || !*handle) return 0;
  delete static_cast<VideoManagerTool*>(*handle);
  *handle = nullptr;
  return 0;
}

int SEVideo_Encode(void*, const uint8_t*, uint64_t, uint8_t*, uint64_t*) { return 0; }

int SEVideo_Decode2YUV(void* handle, const uint8_t* input, int32_t input_offset, uint64_t input_length,
                       uint8_t* output, int32_t output_offset, uint64_t* output_length, int32_t* width,
                       int32_t* height) {
  VideoManagerTool* tool = tool_of(handle);
  // The offsets are signed, so negative ones are refused before they can move the pointers below
  // input or output.
  if (!tool || !input || !output || !output_length || input_offset < 0 || output_offset < 0) return 0;
  return tool->Video_decode2yuv(input + input_offset, input_length, output + output_offset, output_length,
                                width, height);
}

int SEVideo_Decode2RGB565(void* handle, const uint8_t* input, uint64_t input_length, uint8_t* output,
                          uint64_t* output_length, int32_t* width, int32_t* height) {
  VideoManagerTool* tool = tool_of(handle);
  if (!tool || !input || !output || !output_length) return 0;
  return tool->Video_decode2rgb565(input, input_length, output, output_length, width, height);
}

int SEVideo_YUV420toRGB565(void* handle, const uint8_t* input, uint8_t* output, uint32_t* output_length,
                           int32_t width, int32_t height) {
  VideoManagerTool* tool = tool_of(handle);
  if (!tool || !input || !output || !output_length || width <= 0 || height <= 0) return 0;
  // The product is taken in 64 bits so large sides cannot overflow int; for example, 640x480 needs
  // 614400 bytes.
  const uint64_t need = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 2;
  if (*output_length < need) return 0;
  *output_length = static_cast<uint32_t>(need);
  tool->Video_yuv2rgb565(input, output, width, height);
  return 1;
}

int SEVideo_YUV420toRGB24(const uint8_t* input, uint64_t input_length, uint8_t* output,
                          uint64_t* output_length, int32_t width, int32_t height) {
  if (!input || !output || !output_length || input_length == 0 || width <= 0 || height <= 0) return 0;
  const norvale::media::I420Layout planes = norvale::media::i420Layout(width, height);
  // The input length is checked so that a short buffer is never over-read.
  if (input_length < planes.total()) return 0;
  // RGB24 takes three bytes per luma sample; for example, a 3x3 picture needs 11 input bytes (9 Y,
  // one Cb, one Cr) and 27 output bytes.
  const uint64_t need = planes.luma * 3;
  if (*output_length < need) {
    *output_length = 0;
    return SEVIDEO_ERR_OUTPUT_TOO_SMALL;
  }
  *output_length = need;
  norvale::media::yuv420torgb24_c({input, input + planes.luma, input + planes.cr(), width, width / 2}, output,
                                  width, height);
  return 1;
}

int SEVideo_YUV420toJPG(const uint8_t* input, uint64_t input_length, uint8_t* output, uint64_t* output_length,
                        int32_t width, int32_t height) {
  if (!input || !output || !output_length || width <= 0 || height <= 0) return SEVIDEO_ERR_JPEG_BAD_ARGUMENT;
  const auto w = static_cast<uint64_t>(width);
  const auto h = static_cast<uint64_t>(height);
  if (static_cast<double>(w) * static_cast<double>(h) * 1.5 > static_cast<double>(*output_length))
    return SEVIDEO_ERR_DOES_NOT_FIT;
  // The picture must really be there: a short input is never over-read.
  const norvale::media::I420Layout planes = norvale::media::i420Layout(width, height);
  if (input_length < planes.total()) return SEVIDEO_ERR_JPEG_BAD_ARGUMENT;
  // The encoder's capacity is 32-bit, so larger rooms are clamped to UINT32_MAX; on success the
  // value the encoder leaves there becomes *output_length, and its failure codes pass through
  // unchanged.
  std::uint32_t capacity =
      *output_length > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(*output_length);
  const int rc = norvale::media::YUV2Jpg(input, input + planes.luma, input + planes.cr(), width, height, 75,
                                         width, output, &capacity);
  if (rc != norvale::media::kJpegOk) return rc;
  *output_length = capacity;
  return 0;
}

}  // extern "C"
