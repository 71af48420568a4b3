#pragma once
// The fields of a device frame head that the player pipeline reads. The
// session layer owns the full framing; media keeps this small reader so that
// it does not depend on the session layer.
//
// Pure functions; any thread.
#include <cstdint>
#include <optional>
#include <span>

namespace norvale::media {

inline constexpr std::size_t kAVHeadSize = 48;

// Codec codes of the frame head.
inline constexpr int kAVCodecH264 = 2;
inline constexpr int kAVCodecH265 = 3;
inline constexpr int kAVCodecG711A = 258;
inline constexpr int kAVCodecAAC = 259;

struct AVHeadFields {
  int codec = 0;                    // unsigned 16-bit at byte 6
  std::uint64_t time_stamp_ms = 0;  // unsigned 64-bit at byte 16
  int frame_type = 0;               // byte 24; 0 = key frame
  int fps = 0;                      // byte 25
  bool key_frame() const { return frame_type == 0; }
};

// Reads a packet of head and payload. Empty when the packet is shorter than
// the head or does not start with "HH02" or "HH03" (legacy packets carry no
// head). Multi-byte fields are little-endian, as the devices send them.
std::optional<AVHeadFields> read_av_head(std::span<const std::uint8_t> packet);

// Writes a head for the given fields into out (48 bytes, magic "HH02", the
// payload length at byte 12); used by test peers and benchmarks.
void write_av_head(std::span<std::uint8_t, kAVHeadSize> out, const AVHeadFields& fields,
                   std::uint32_t payload_length);

}  // namespace norvale::media
