/*
 * Writes and reads the fixed kAVHeadSize-byte media head: magic at 0, mark at 4, codec at 6,
 * sample rate at 8, data bits and channels at 10 and 11, payload size at 12, timestamp at 16,
 * frame type and rate at 24 and 25, subDevId at 26. writeAVHead always writes kMagicAV; readAVHead
 * accepts only it, readFrameHead also kMagicPlayback, and both check length before sharing parse.
 */
#include "media/pipeline/av_head.h"

#include <algorithm>

#include "media/pipeline/wire_fields.h"

namespace norvale::media {
namespace {

AVHead parse(std::span<const std::uint8_t> in) {
  AVHead h;
  h.mark = in[4];
  h.codec = readU16(in.data() + 6);
  h.sampleRate = readU16(in.data() + 8);
  h.dataBits = in[10];
  h.channels = in[11];
  h.payloadSize = static_cast<std::int32_t>(readU32(in.data() + 12));
  h.timestamp_ms = readU64(in.data() + 16);
  h.frameType = in[24];
  h.frameRate = in[25];
  h.subDevId = readFixedText(in.data() + 26, kSubDevIdSize);
  return h;
}

}  // namespace

void writeAVHead(std::span<std::uint8_t, kAVHeadSize> out, const AVHead& h) {
  // Zero-filling first leaves byte 5 and any byte not written below at 0.
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  writeU32(out.data(), kMagicAV);
  out[4] = h.mark;
  writeU16(out.data() + 6, h.codec);
  writeU16(out.data() + 8, h.sampleRate);
  out[10] = h.dataBits;
  out[11] = h.channels;
  writeU32(out.data() + 12, static_cast<std::uint32_t>(h.payloadSize));
  writeU64(out.data() + 16, h.timestamp_ms);
  out[24] = h.frameType;
  out[25] = h.frameRate;
  writeFixedText(out.data() + 26, kSubDevIdSize, h.subDevId);
}

std::optional<AVHead> readAVHead(std::span<const std::uint8_t> in) {
  if (in.size() < kAVHeadSize || readU32(in.data()) != kMagicAV) return std::nullopt;
  return parse(in);
}

std::optional<AVHead> readFrameHead(std::span<const std::uint8_t> packet) {
  if (packet.size() < kAVHeadSize) return std::nullopt;
  const std::uint32_t magic = readU32(packet.data());
  if (magic != kMagicAV && magic != kMagicPlayback) return std::nullopt;
  return parse(packet);
}

}  // namespace norvale::media
