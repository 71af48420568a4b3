#include "media/pipeline/snapshot.h"

#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string_view>

#include "media/jpeg/jpeg_encoder.h"
#include "media/video/se_video.h"
#include "platform/atomic_file.h"

namespace norvale::media {

std::string currentDateStr() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d_%H%M%S", &local);
  return text;
}

bool capturePictureWithFrame(const YFVideoFrame& frame, const std::string& folder,
                             const SnapshotCallback& done) {
  if (folder.empty() || !frame.data || frame.width <= 0 || frame.high <= 0) return false;
  const auto& yuv = *frame.data;
  SnapshotImage image;
  image.width = frame.width;
  image.height = frame.high;
  image.rgb.resize(kSnapshotBufferBytes);
  std::uint64_t rgb_length = image.rgb.size();
  if (SEVideo_YUV420toRGB24(yuv.data(), yuv.size(), image.rgb.data(), &rgb_length, frame.width, frame.high) !=
      1)
    return false;
  image.rgb.resize(rgb_length);

  const std::size_t luma = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.high);
  const std::size_t chroma = luma / 4;
  // Most pictures fit 1.5 bytes a pixel; grainy ones grow the buffer.
  std::vector<std::uint8_t> jpeg(luma * 3 / 2 + 4096);
  if (YUV2Jpg(yuv.data(), yuv.data() + luma, yuv.data() + luma + chroma, frame.width, frame.high,
              kSnapshotJpegQuality, frame.width, jpeg) != kJpegOk)
    return false;

  const auto path = std::filesystem::path(folder) / (currentDateStr() + ".jpg");
  if (!platform::writeFileAtomically(
          path, std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size())))
    return false;
  image.path = path.string();
  if (done) done(image);
  return true;
}

void assembleAACHead(std::uint8_t* out, unsigned index, std::int32_t frame_length) {
  const auto length = static_cast<unsigned>(frame_length);
  out[0] = 0xFF;
  out[1] = 0xF9;
  out[2] = static_cast<std::uint8_t>(0x40 + (index << 2));
  out[3] = static_cast<std::uint8_t>(0x40 + (length >> 11));
  out[4] = static_cast<std::uint8_t>((length >> 3) & 0xFF);
  out[5] = static_cast<std::uint8_t>(((length & 7) << 5) + 0x1F);
  out[6] = 0xFC;
}

void rgb565_2_rgb24(std::uint8_t* out, std::uint16_t pixel) {
  out[0] = static_cast<std::uint8_t>(((pixel >> 11) & 0x1F) << 3);
  out[1] = static_cast<std::uint8_t>(((pixel >> 5) & 0x3F) << 2);
  out[2] = static_cast<std::uint8_t>((pixel & 0x1F) << 3);
}

void RGB565toRGB888(const std::uint8_t* src, std::uint8_t* dst, std::int32_t width, std::int32_t height) {
  if (!src || !dst || width <= 0 || height <= 0) return;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint16_t pixel;
    std::memcpy(&pixel, src + i * 2, 2);
    rgb565_2_rgb24(dst + i * 3, pixel);
  }
}

}  // namespace norvale::media
