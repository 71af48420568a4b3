#include "media/pipeline/av_head.h"

#include <algorithm>

namespace norvale::media {
namespace {

std::uint64_t read_le(const std::uint8_t* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

void write_le(std::uint8_t* p, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

std::optional<AVHeadFields> read_av_head(std::span<const std::uint8_t> packet) {
  if (packet.size() < kAVHeadSize) return std::nullopt;
  if (packet[0] != 'H' || packet[1] != 'H' || packet[2] != '0' || (packet[3] != '2' && packet[3] != '3'))
    return std::nullopt;
  AVHeadFields f;
  f.codec = static_cast<int>(read_le(packet.data() + 6, 2));
  f.time_stamp_ms = read_le(packet.data() + 16, 8);
  f.frame_type = packet[24];
  f.fps = packet[25];
  return f;
}

void write_av_head(std::span<std::uint8_t, kAVHeadSize> out, const AVHeadFields& fields,
                   std::uint32_t payload_length) {
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  out[0] = 'H';
  out[1] = 'H';
  out[2] = '0';
  out[3] = '2';
  out[4] = 127;
  write_le(out.data() + 6, static_cast<std::uint64_t>(fields.codec), 2);
  write_le(out.data() + 12, payload_length, 4);
  write_le(out.data() + 16, fields.time_stamp_ms, 8);
  out[24] = static_cast<std::uint8_t>(fields.frame_type);
  out[25] = static_cast<std::uint8_t>(fields.fps);
}

}  // namespace norvale::media
