#pragma once
// Snapshots of rendered pictures: a JPEG file named by the local time in a
// folder, and the picture as packed RGB for the caller. Also the RGB565
// helpers and the ADTS head the recording puts in front of audio frames.
//
// Pure functions over caller data; any thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "media/pipeline/frame_records.h"

namespace norvale::media {

// Room of the RGB conversion: a 2560x1440 picture at 3 bytes and 256 spare.
inline constexpr std::uint64_t kSnapshotBufferBytes = 11059456;
inline constexpr int kSnapshotJpegQuality = 85;

struct SnapshotImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> rgb;  // width * height * 3, R G B
  std::string path;               // the file written
};
using SnapshotCallback = std::function<void(const SnapshotImage&)>;

// The current local time as "yyyy-MM-dd_HHmmss".
std::string currentDateStr();

// Converts the picture and writes it into `folder` as <currentDateStr>.jpg,
// or, when that name is taken in this second, with "-2", "-3", ... before
// the extension (the naming rule of every stamped file), so a second
// snapshot never replaces the first. On success calls `done` (when set)
// with the image. False, with no file and no call, when the folder text is
// empty, the picture is larger than the conversion room or malformed, or the
// write fails.
bool capturePictureWithFrame(const YFVideoFrame& frame, const std::string& folder,
                             const SnapshotCallback& done);

// Cover images: the picture written to exactly `path`, replacing what was
// there (JPEG when the path ends in ".jpg", PNG otherwise). False, with no
// file, for an empty path, a picture larger than the conversion room or
// malformed, or a failed write.
bool captureCoverPictureWithFrame(const YFVideoFrame& frame, const std::string& path);
bool saveCoverImageToDisk(const SnapshotImage& image, const std::string& path);

// Packed RGB bytes as an image.
class APICommon {
 public:
  // A copy of width * height * 3 bytes (R, G, B); none when a side is not
  // positive or `rgb` is missing.
  static std::optional<SnapshotImage> RGB888toImage(const std::uint8_t* rgb, std::int64_t width,
                                                    std::int64_t height);
  // An image of the bitmap's own pixel size holding the bitmap's pixels.
  static SnapshotImage imageFromCGImageRef(const SnapshotImage& bitmap);
};

// Writes the 7-byte ADTS head of a mono AAC LC frame of `frame_length`
// bytes (head included) at sampling index `index`.
void assembleAACHead(std::uint8_t* out, unsigned index, std::int32_t frame_length);

void rgb565_2_rgb24(std::uint8_t* out, std::uint16_t pixel);
void RGB565toRGB888(const std::uint8_t* src, std::uint8_t* dst, std::int32_t width, std::int32_t height);

}  // namespace norvale::media
