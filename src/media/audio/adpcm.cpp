/*
 * Codes 16-bit PCM as 4-bit IMA-ADPCM and back. The encoder picks each code against the predictor
 * and then runs the same step() the decoder uses, so both sides follow the same predictor and
 * index sequence from the zero state that each call resets.
 */
#include "media/audio/adpcm.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace norvale::media {
namespace {

constexpr std::array<std::int32_t, 89> gs_step_table = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

constexpr std::array<std::int32_t, 8> gs_index_adjust = {-1, -1, -1, -1, 2, 4, 6, 8};

// Applies one code to the state and returns the new predicted sample.
inline std::int32_t step(std::int32_t& predicted, std::int32_t& index, int code) {
  // At index 0 the step is 7; code 5 changes the prediction by 7*5/4 + 7/8 = 8 and raises the
  // index by 4.
  const std::int32_t st = gs_step_table[static_cast<std::size_t>(index)];
  const int magnitude = code & 7;
  const std::int32_t change = st * magnitude / 4 + st / 8;
  predicted = (code & 8) ? predicted - change : predicted + change;
  predicted = std::clamp<std::int32_t>(predicted, -32768, 32767);
  // The index is clamped to 0..88 so the next lookup stays inside the table's 89 entries.
  index = std::clamp<std::int32_t>(index + gs_index_adjust[static_cast<std::size_t>(magnitude)], 0, 88);
  return predicted;
}

}  // namespace

void CAdpcm::ADPCMEncode(const std::uint8_t* pcm, std::uint32_t length_bytes, std::uint8_t* out) {
  EncoderClr();
  const std::uint32_t samples = length_bytes / 2;
  std::int32_t& predicted = encoder_.predicted;
  std::int32_t& index = encoder_.index;
  for (std::uint32_t k = 0; k < samples; ++k) {
    const std::int32_t st = gs_step_table[static_cast<std::size_t>(index)];
    std::int16_t x;
    std::memcpy(&x, pcm + 2 * k, 2);
    const std::int32_t diff = x - predicted;
    // min(|diff| * 4 / step, 7) by three comparisons instead of a division.
    std::int32_t rest = (diff < 0 ? -diff : diff) * 4;
    std::int32_t magnitude = 0;
    if (rest >= 4 * st) {
      magnitude = 4;
      rest -= 4 * st;
    }
    if (rest >= 2 * st) {
      magnitude += 2;
      rest -= 2 * st;
    }
    if (rest >= st) magnitude += 1;
    const int code = static_cast<int>(magnitude) + (diff < 0 ? 8 : 0);
    step(predicted, index, code);
    // An even sample writes a fresh byte, so its low nibble starts at 0 and an odd sample count
    // leaves it 0.
    if (k % 2 == 0)
      out[k / 2] = static_cast<std::uint8_t>(code << 4);
    else
      out[k / 2] = static_cast<std::uint8_t>(out[k / 2] + code);
  }
}

void CAdpcm::ADPCMDecode(const std::uint8_t* in, std::uint32_t length, std::uint8_t* pcm) {
  DecoderClr();
  std::int32_t& predicted = decoder_.predicted;
  std::int32_t& index = decoder_.index;
  for (std::uint32_t i = 0; i < length; ++i) {
    // Each byte yields two samples, the high nibble first, and memcpy stores them at any alignment
    // of pcm.
    const std::int16_t pair[2] = {static_cast<std::int16_t>(step(predicted, index, in[i] >> 4)),
                                  static_cast<std::int16_t>(step(predicted, index, in[i] & 0x0F))};
    std::memcpy(pcm + 4 * i, pair, 4);
  }
}

}  // namespace norvale::media
