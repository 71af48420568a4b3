#pragma once
// The camera's 32-byte device-parameter record `tagMSG_DEV_PARAM_SET`
// (message 149): the sizes of its three video streams (index 0 is the one a
// local recording uses) and its audio format. Little-endian on the wire.
//
// Pure functions; any thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace norvale::media {

struct tagMSG_DEV_PARAM_SET {
  std::uint16_t v_nWidth[3] = {0, 0, 0};
  std::uint16_t v_nHeight[3] = {0, 0, 0};
  std::uint16_t a_nSampleRate = 0;
  std::uint8_t a_nDataBit = 0;
  std::uint8_t a_nChn = 0;
  std::uint8_t reserve[16] = {};
};
inline constexpr std::size_t kDevParamSize = 32;
static_assert(sizeof(tagMSG_DEV_PARAM_SET) == kDevParamSize);

std::array<std::uint8_t, kDevParamSize> writeDevParam(const tagMSG_DEV_PARAM_SET& record);
// None when `in` is shorter than the 16 bytes before the reserved part.
std::optional<tagMSG_DEV_PARAM_SET> readDevParam(std::span<const std::uint8_t> in);

}  // namespace norvale::media
