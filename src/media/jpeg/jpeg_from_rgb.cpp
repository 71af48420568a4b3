/*
 * Converts packed four-byte RGB pixels into three planes, luma at full size and chroma halved in
 * each direction, with 16.16 fixed-point weights and rounding, then passes them to the growing
 * YUV2Jpg. The planes are temporary vectors, and a failed allocation becomes kJpegNoMemory.
 */
#include "media/jpeg/jpeg_from_rgb.h"

#include <cstddef>
#include <new>

#include "media/jpeg/jpeg_encoder.h"

namespace norvale::media {
namespace {

// 16.16 BT.601 full-range weights (JFIF).
constexpr int kYr = 19595, kYg = 38470, kYb = 7471;
// Each chroma weight set sums to zero, so a grey pixel gives 128; the luma weights sum to 65536,
// so white stays 255.
constexpr int kUr = -11059, kUg = -21709, kUb = 32768;
constexpr int kVr = 32768, kVg = -27439, kVb = -5329;

std::uint8_t clampByte(int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace

int RGBX2Jpg(const std::uint8_t* rgbx, int width, int height, int stride, int quality,
             std::vector<std::uint8_t>& output) {
  // stride is widened before comparing with 4 * width, so the product is computed in long long.
  if (!rgbx || width < 2 || height < 2 || width > 65535 || height > 65535 ||
      static_cast<long long>(stride) < 4LL * width)
    return kJpegBadArgument;
  // An even luma stride gives the chroma planes their stride / 2.
  const int y_stride = width + (width & 1);
  const int c_stride = y_stride / 2;
  const int c_rows = height / 2;
  std::vector<std::uint8_t> y, u, v;
  try {
    y.resize(static_cast<std::size_t>(y_stride) * height);
    u.resize(static_cast<std::size_t>(c_stride) * c_rows);
    v.resize(u.size());
  } catch (const std::bad_alloc&) {
    return kJpegNoMemory;
  }
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* px = rgbx + static_cast<std::ptrdiff_t>(row) * stride;
    std::uint8_t* out = y.data() + static_cast<std::ptrdiff_t>(row) * y_stride;
    for (int col = 0; col < width; ++col, px += 4)
      out[col] = clampByte((kYr * px[0] + kYg * px[1] + kYb * px[2] + 32768) >> 16);
  }
  for (int crow = 0; crow < c_rows; ++crow) {
    const std::uint8_t* top = rgbx + static_cast<std::ptrdiff_t>(2 * crow) * stride;
    const std::uint8_t* bottom = top + stride;
    for (int ccol = 0; ccol < width / 2; ++ccol) {
      // Pixels 2 * ccol and 2 * ccol + 1 start 8 bytes apart; an odd last column or row adds no
      // chroma sample.
      const std::uint8_t* a = top + 8 * ccol;
      const std::uint8_t* b = bottom + 8 * ccol;
      const int r = a[0] + a[4] + b[0] + b[4];
      const int g = a[1] + a[5] + b[1] + b[5];
      const int bl = a[2] + a[6] + b[2] + b[6];
      // Sums of four pixels: the weights' 16 bits plus 2 for the average.
      const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(crow) * c_stride + ccol;
      // For pure red in all four pixels, r = 1020, U = 128 + ((-11059 * 1020 + 131072) >> 18) =
      // 128 - 43 = 85, and V = 128 + 128 = 256, clamped to 255.
      u[at] = clampByte(128 + ((kUr * r + kUg * g + kUb * bl + (1 << 17)) >> 18));
      v[at] = clampByte(128 + ((kVr * r + kVg * g + kVb * bl + (1 << 17)) >> 18));
    }
  }
  return YUV2Jpg(y.data(), u.data(), v.data(), width, height, quality, y_stride, output);
}

}  // namespace norvale::media
