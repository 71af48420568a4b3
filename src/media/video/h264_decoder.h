#pragma once
// One H.264 or HEVC decoder over FFmpeg's send/receive interface, handing
// out tight I420 pictures. Behind the SEVideo_ handles; C++ callers that
// need each picture's own time stamp use decode() directly.
//
// Ownership: owns its FFmpeg context, packet, frame and RGB565 tables; the
// input bytes are never copied. Threads: one thread at a time per decoder;
// decoders are independent. FFmpeg decodes with at most kMaxDecodeThreads
// slice threads, so a picture is never held back for thread hand-off.
#include <cstddef>
#include <cstdint>
#include <span>

#include "media/video/yuv_convert.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace norvale::media {

inline constexpr int kMaxDecodeThreads = 2;

enum class DecodeResult {
  kPicture,    // a picture came out of this call
  kNoPicture,  // corrupt input, decoder not ready, or a picture still held back for reordering
};

class CH264Decoder {
 public:
  // codec_id is FFmpeg's: 27 (H.264) or 173 (HEVC).
  explicit CH264Decoder(int codec_id);
  ~CH264Decoder();
  CH264Decoder(const CH264Decoder&) = delete;
  CH264Decoder& operator=(const CH264Decoder&) = delete;

  bool ready() const { return ready_; }

  // Decodes one Annex B access unit carrying `timestamp`; on kPicture the
  // picture is available through width(), height(), picture_timestamp() and
  // the copy-out calls until the next decode. The picture's time stamp is the
  // one given with its own access unit, which may be an earlier call's.
  DecodeResult decode(std::span<const std::uint8_t> access_unit, std::int64_t timestamp);

  int width() const;
  int height() const;
  std::int64_t picture_timestamp() const { return picture_timestamp_; }
  // Bytes of the current picture as tight I420: width*height*3/2 (integer halves).
  std::size_t yuv_size() const;
  // Copies the current picture as tight I420; false when there is no
  // picture or `out` is smaller than yuv_size().
  bool GetYUVBuffer(std::span<std::uint8_t> out) const;
  // Converts the current picture to RGB565 (width*height*2 bytes).
  bool GetRGB565(std::span<std::uint8_t> out) const;
  // Converts a tight I420 picture to RGB565 with this decoder's tables.
  void YUV4202RGB565(const std::uint8_t* i420, std::uint8_t* out, int width, int height) const;

 private:
  bool receive();
  YuvPlanes planes() const;

  bool ready_ = false;
  bool has_picture_ = false;
  AVPacket* packet_ = nullptr;
  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  std::int64_t picture_timestamp_ = 0;
  Rgb565Tables tables_;
};

}  // namespace norvale::media
