#pragma once
// JPEG files of packed RGB pictures (image helpers, covers): the picture is
// turned into full-range BT.601 YUV 4:2:0, as JFIF readers expect, chroma
// averaged over 2x2 pixels, and coded by YUV2Jpg.
//
// Pure function over caller data; any thread.
#include <cstdint>
#include <vector>

namespace norvale::media {

// `rgbx`: `height` rows of `stride` bytes, four bytes a pixel in the order
// R, G, B and one byte that is not read. `quality` 1..100 (clamped).
// Results as YUV2Jpg: kJpegOk with `output` holding the file, or
// kJpegBadArgument (no pixels, a side below 2, a stride below width * 4),
// kJpegNoMemory, kJpegOutputTooSmall.
int RGBX2Jpg(const std::uint8_t* rgbx, int width, int height, int stride, int quality,
             std::vector<std::uint8_t>& output);

}  // namespace norvale::media
