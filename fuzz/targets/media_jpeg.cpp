// deps: norvale::media
// The JPEG encoder with picture size, stride, quality and output capacity
// taken from the input: whatever they are, it writes inside the output and
// either fits or says it does not.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/jpeg/jpeg_encoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const int width = 1 + data[0] % 80;
  const int height = 1 + data[1] % 80;
  const int stride = width + data[2] % 5;
  const int quality = static_cast<int8_t>(data[3]);
  const uint32_t capacity = (static_cast<uint32_t>(data[4]) << 8 | data[5]) * 4;
  const size_t luma = static_cast<size_t>(stride) * static_cast<size_t>(height);
  const size_t chroma = static_cast<size_t>(stride / 2) * static_cast<size_t>(height / 2);
  // The planes exactly as large as the layout says, filled from the input.
  std::vector<uint8_t> y(luma), u(chroma), v(chroma);
  size_t k = 6;
  for (auto* plane : {&y, &u, &v})
    for (auto& b : *plane) b = size > 6 ? data[6 + (k++ % (size - 6))] : 0;
  std::vector<uint8_t> out(capacity);
  uint32_t len = capacity;
  const int r =
      norvale::media::YUV2Jpg(y.data(), u.data(), v.data(), width, height, quality, stride, out.data(), &len);
  if (r == norvale::media::kJpegOk) {
    if (len > capacity || len < 4 || out[0] != 0xFF || out[1] != 0xD8 || out[len - 2] != 0xFF ||
        out[len - 1] != 0xD9)
      __builtin_trap();
  } else if (len != capacity) {
    __builtin_trap();
  }
  return 0;
}
