/*
 * Packs and unpacks the 32-byte device-parameter record at fixed offsets: widths at 0, 2 and 4,
 * heights at 6, 8 and 10, sample rate at 12, bit depth at 14, channels at 15, and reserved bytes
 * from 16.
 */
#include "media/pipeline/dev_param.h"

#include "media/pipeline/wire_fields.h"

namespace norvale::media {
namespace {

// Length of the fixed fields; readDevParam needs at least this much input.
constexpr std::size_t kUsedBytes = 16;

}  // namespace

std::array<std::uint8_t, kDevParamSize> writeDevParam(const tagMSG_DEV_PARAM_SET& p) {
  std::array<std::uint8_t, kDevParamSize> out{};
  for (int i = 0; i < 3; ++i) {
    writeU16(out.data() + 2 * i, p.v_nWidth[i]);
    writeU16(out.data() + 6 + 2 * i, p.v_nHeight[i]);
  }
  writeU16(out.data() + 12, p.a_nSampleRate);
  out[14] = p.a_nDataBit;
  out[15] = p.a_nChn;
  for (std::size_t i = 0; i < sizeof p.reserve; ++i) out[kUsedBytes + i] = p.reserve[i];
  return out;
}

std::optional<tagMSG_DEV_PARAM_SET> readDevParam(std::span<const std::uint8_t> in) {
  if (in.size() < kUsedBytes) return std::nullopt;
  tagMSG_DEV_PARAM_SET p;
  for (int i = 0; i < 3; ++i) {
    p.v_nWidth[i] = readU16(in.data() + 2 * i);
    p.v_nHeight[i] = readU16(in.data() + 6 + 2 * i);
  }
  p.a_nSampleRate = readU16(in.data() + 12);
  p.a_nDataBit = in[14];
  p.a_nChn = in[15];
  // Stops at the input's end, so a 20-byte input fills reserve[0..3] and the rest stays zero.
  for (std::size_t i = 0; i < sizeof p.reserve && kUsedBytes + i < in.size(); ++i)
    p.reserve[i] = in[kUsedBytes + i];
  return p;
}

}  // namespace norvale::media
