#pragma once
// The 48-byte audio/video frame head `tagAVHead` in front of every audio or
// video frame from a camera and of every talk frame to one. Multi-byte
// fields are little-endian; the sub-device id is NUL-padded.
//
//   0 magic "HH02"   4 mark     6 codec (CameraCodec)   8 audio rate, bits, channels
//  12 payload size  16 time stamp (ms)  24 frame type (0 key)  25 frame rate
//  26 sub-device id (18 bytes)  44 reserved
//
// Playback frames ("HH03") carry a head of the same size; the pipeline reads
// them at the same offsets.
//
// Pure functions; any thread.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "media/camera_codec.h"

namespace norvale::media {

inline constexpr std::size_t kAVHeadSize = 48;
inline constexpr std::uint32_t kMagicAV = 0x32304848;        // "HH02"
inline constexpr std::uint32_t kMagicPlayback = 0x33304848;  // "HH03"
inline constexpr std::uint8_t kClientMark = 127;
inline constexpr std::size_t kSubDevIdSize = 18;

struct AVHead {  // tagAVHead
  std::uint8_t mark = kClientMark;
  std::uint16_t codec = kAVCodecNone;
  std::uint16_t sampleRate = 0;  // audio form of the parameter union
  std::uint8_t dataBits = 0;
  std::uint8_t channels = 0;
  std::int32_t payloadSize = 0;
  std::uint64_t timestamp_ms = 0;
  std::uint8_t frameType = 0;  // 0 key frame
  std::uint8_t frameRate = 0;
  std::string subDevId;

  bool isKeyFrame() const { return frameType == 0; }
};

// Writes "HH02" and every field of `head`.
void writeAVHead(std::span<std::uint8_t, kAVHeadSize> out, const AVHead& head);
// An "HH02" head; none when `in` is shorter than a head or has another magic.
std::optional<AVHead> readAVHead(std::span<const std::uint8_t> in);
// The head of a packet the pipeline takes: "HH02" or "HH03"; none otherwise
// (legacy packets carry no head).
std::optional<AVHead> readFrameHead(std::span<const std::uint8_t> packet);

}  // namespace norvale::media
