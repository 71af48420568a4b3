/*
 * Saves pictures to disk. capturePictureWithFrame encodes a decoded 4:2:0 frame to JPEG straight
 * from its planes, writes it atomically under a time-stamped name, and then hands the RGB image to
 * a callback. The cover path converts the frame to RGB and picks JPEG or PNG by the file's
 * extension. Both paths share toImage, which converts through SEVideo into a fixed-size buffer and
 * copies the result into a SnapshotImage. The file ends with small conversions: an AAC frame head
 * builder and RGB565 to RGB888 unpacking.
 */
#include "media/pipeline/snapshot.h"

#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string_view>

#include "foundation/path_component.h"
#include "media/audio/ffmpeg_ptr.h"
#include "media/jpeg/jpeg_encoder.h"
#include "media/jpeg/jpeg_from_rgb.h"
#include "media/video/se_video.h"
#include "platform/atomic_file.h"

namespace norvale::media {

namespace {

std::string localStamp(std::time_t when, const char* format) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[32];
  // strftime returns 0 when the text would not fit in 32 bytes, which gives an empty stamp.
  const std::size_t n = std::strftime(text, sizeof text, format, &local);
  return std::string(text, n);
}

// Every snapshot of the process, whatever its pipeline, names through one
// rule, so two within a second never share a name.
StampedFileNames& snapshotNames() {
  static StampedFileNames names;
  return names;
}

// The picture as packed RGB, within the snapshot conversion room.
std::optional<SnapshotImage> toImage(const YFVideoFrame& frame) {
  // A frame without bytes, or with no size, gives no image.
  if (!frame.data || frame.width <= 0 || frame.high <= 0) return std::nullopt;
  const auto& yuv = *frame.data;
  std::vector<std::uint8_t> rgb(kSnapshotBufferBytes);
  std::uint64_t rgb_length = rgb.size();
  if (SEVideo_YUV420toRGB24(yuv.data(), yuv.size(), rgb.data(), &rgb_length, frame.width, frame.high) != 1)
    return std::nullopt;
  return APICommon::RGB888toImage(rgb.data(), frame.width, frame.high);
}

bool endsWith(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// PNG through FFmpeg's encoder; empty on failure.
std::vector<std::uint8_t> encodePng(const SnapshotImage& image) {
  std::vector<std::uint8_t> out;
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
  CodecContextPtr ctx(codec ? avcodec_alloc_context3(codec) : nullptr);
  FramePtr picture(av_frame_alloc());
  PacketPtr packet(av_packet_alloc());
  if (!ctx || !picture || !packet) return out;
  ctx->width = image.width;
  ctx->height = image.height;
  ctx->pix_fmt = AV_PIX_FMT_RGB24;
  ctx->time_base = AVRational{1, 1};
  if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return out;
  picture->format = AV_PIX_FMT_RGB24;
  picture->width = image.width;
  picture->height = image.height;
  if (av_frame_get_buffer(picture.get(), 0) < 0) return out;
  const std::size_t row = static_cast<std::size_t>(image.width) * 3;
  // Copied row by row because the frame's lines may be padded past width * 3 bytes.
  for (int y = 0; y < image.height; ++y)
    std::memcpy(picture->data[0] + static_cast<std::ptrdiff_t>(y) * picture->linesize[0],
                image.rgb.data() + static_cast<std::size_t>(y) * row, row);
  // One frame goes in and one packet comes out; a failure at either step leaves the result empty.
  if (avcodec_send_frame(ctx.get(), picture.get()) < 0 || avcodec_receive_packet(ctx.get(), packet.get()) < 0)
    return out;
  out.assign(packet->data, packet->data + packet->size);
  return out;
}

std::vector<std::uint8_t> encodeJpeg(const SnapshotImage& image) {
  std::vector<std::uint8_t> rgbx(static_cast<std::size_t>(image.width) *
                                 static_cast<std::size_t>(image.height) * 4);
  // Each pixel gets a fourth byte, left at zero from the vector's initialisation.
  for (std::size_t i = 0, n = rgbx.size() / 4; i < n; ++i) std::memcpy(&rgbx[i * 4], &image.rgb[i * 3], 3);
  // A 640x480 image gives 1228800 / 8 + 4096 = 157696 bytes of room.
  std::vector<std::uint8_t> jpeg(rgbx.size() / 8 + 4096);
  if (RGBX2Jpg(rgbx.data(), image.width, image.height, image.width * 4, kSnapshotJpegQuality, jpeg) !=
      kJpegOk)
    jpeg.clear();
  return jpeg;
}

}  // namespace

std::string currentDateStr() { return localStamp(std::time(nullptr), "%Y-%m-%d_%H%M%S"); }

bool capturePictureWithFrame(const YFVideoFrame& frame, const std::string& folder,
                             const SnapshotCallback& done) {
  if (folder.empty()) return false;
  auto image = toImage(frame);
  if (!image) return false;
  const auto& yuv = *frame.data;
  // The Y plane is at 0, U at luma, and V at luma + chroma; 640x480 gives luma 307200 and chroma
  // 76800.
  const std::size_t luma = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.high);
  const std::size_t chroma = luma / 4;
  // Most pictures fit 1.5 bytes a pixel; grainy ones grow the buffer.
  std::vector<std::uint8_t> jpeg(luma * 3 / 2 + 4096);
  // The JPEG comes from the YUV planes directly; the RGB image from toImage goes only to the
  // callback.
  if (YUV2Jpg(yuv.data(), yuv.data() + luma, yuv.data() + luma + chroma, frame.width, frame.high,
              kSnapshotJpegQuality, frame.width, jpeg) != kJpegOk)
    return false;

  const std::time_t now = std::time(nullptr);
  // Both stamps come from one time read, so they name the same second.
  const std::string path = snapshotNames().next(folder, localStamp(now, "%Y-%m-%d_%H%M%S"), ".jpg",
                                                localStamp(now, "%Y%m%d%H%M%S"));
  if (!platform::writeFileAtomically(
          path, std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size())))
    return false;
  // The callback runs only after the file is written, with the image's path set.
  image->path = path;
  if (done) done(*image);
  return true;
}

bool captureCoverPictureWithFrame(const YFVideoFrame& frame, const std::string& path) {
  if (path.empty()) return false;
  const auto image = toImage(frame);
  // Fails without an image; otherwise saveCoverImageToDisk picks the format.
  return image && saveCoverImageToDisk(*image, path);
}

bool saveCoverImageToDisk(const SnapshotImage& image, const std::string& path) {
  // Rejects an image with fewer than width * height * 3 bytes, so the encoders never read past
  // them.
  if (path.empty() || image.width <= 0 || image.height <= 0 ||
      image.rgb.size() < static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3)
    return false;
  // The match is exact and case-sensitive: ".JPG" or ".jpeg" goes to PNG.
  const auto bytes = endsWith(path, ".jpg") ? encodeJpeg(image) : encodePng(image);
  if (bytes.empty()) return false;
  return platform::writeFileAtomically(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::optional<SnapshotImage> APICommon::RGB888toImage(const std::uint8_t* rgb, std::int64_t width,
                                                      std::int64_t height) {
  // The caller must supply width * height * 3 readable bytes at rgb; sizes above INT32_MAX are
  // refused so that they fit the image's fields.
  if (!rgb || width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return std::nullopt;
  SnapshotImage bitmap;
  bitmap.width = static_cast<std::int32_t>(width);
  bitmap.height = static_cast<std::int32_t>(height);
  bitmap.rgb.assign(rgb, rgb + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  return imageFromCGImageRef(bitmap);
}

SnapshotImage APICommon::imageFromCGImageRef(const SnapshotImage& bitmap) {
  SnapshotImage image;
  image.width = bitmap.width;
  image.height = bitmap.height;
  image.rgb = bitmap.rgb;
  return image;
}

void assembleAACHead(std::uint8_t* out, unsigned index, std::int32_t frame_length) {
  const auto length = static_cast<unsigned>(frame_length);
  out[0] = 0xFF;
  out[1] = 0xF9;
  out[2] = static_cast<std::uint8_t>(0x40 + (index << 2));
  // The frame length is spread over bytes 3 to 5: bits 11 and up go into byte 3, bits 3 to 10 into
  // byte 4, and bits 0 to 2 into the top of byte 5.
  out[3] = static_cast<std::uint8_t>(0x40 + (length >> 11));
  out[4] = static_cast<std::uint8_t>((length >> 3) & 0xFF);
  out[5] = static_cast<std::uint8_t>(((length & 7) << 5) + 0x1F);
  out[6] = 0xFC;
}

void rgb565_2_rgb24(std::uint8_t* out, std::uint16_t pixel) {
  // Each field is shifted to the top of its byte, so 0xFFFF gives 248, 252, 248.
  out[0] = static_cast<std::uint8_t>(((pixel >> 11) & 0x1F) << 3);
  out[1] = static_cast<std::uint8_t>(((pixel >> 5) & 0x3F) << 2);
  out[2] = static_cast<std::uint8_t>((pixel & 0x1F) << 3);
}

void RGB565toRGB888(const std::uint8_t* src, std::uint8_t* dst, std::int32_t width, std::int32_t height) {
  if (!src || !dst || width <= 0 || height <= 0) return;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint16_t pixel;
    // Two bytes are read in host byte order; src needs width * height * 2 bytes and dst needs
    // width * height * 3.
    std::memcpy(&pixel, src + i * 2, 2);
    rgb565_2_rgb24(dst + i * 3, pixel);
  }
}

}  // namespace norvale::media
