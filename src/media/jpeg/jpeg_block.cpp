/*
 * Turns one 8x8 sample block into quantized DCT coefficients plus a mask of the nonzero ones.
 * block_plain level-shifts the samples, runs the float fdct8 over rows and then columns,
 * multiplies by per-coefficient divisors, rounds and clamps. The Doubled variant reads a 4x4
 * source area and repeats each pixel as a 2x2 square. best_kernels starts from the plain pair and
 * passes it through avx2_kernels once per process.
 */
#include "media/jpeg/jpeg_block.h"

#include <algorithm>

#include "media/jpeg/jpeg_tables.h"

namespace norvale::media::jpeg {
namespace {

// Float AAN forward DCT of 8 values `Step` apart, in place.
template <int Step>
inline void fdct8(float* d) {
  // Outputs are not normalised here; the only scaling applied afterwards comes from the divisors
  // multiplied in block_plain.
  const float tmp0 = d[0] + d[7 * Step], tmp7 = d[0] - d[7 * Step];
  const float tmp1 = d[Step] + d[6 * Step], tmp6 = d[Step] - d[6 * Step];
  const float tmp2 = d[2 * Step] + d[5 * Step], tmp5 = d[2 * Step] - d[5 * Step];
  const float tmp3 = d[3 * Step] + d[4 * Step], tmp4 = d[3 * Step] - d[4 * Step];

  float tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
  float tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
  d[0] = tmp10 + tmp11;
  d[4 * Step] = tmp10 - tmp11;
  const float z1 = (tmp12 + tmp13) * 0.707106781f;
  d[2 * Step] = tmp13 + z1;
  d[6 * Step] = tmp13 - z1;

  tmp10 = tmp4 + tmp5;
  tmp11 = tmp5 + tmp6;
  tmp12 = tmp6 + tmp7;
  const float z5 = (tmp10 - tmp12) * 0.382683433f;
  const float z2 = 0.5411961f * tmp10 + z5;
  const float z4 = 1.306562965f * tmp12 + z5;
  const float z3 = tmp11 * 0.707106781f;
  const float z11 = tmp7 + z3, z13 = tmp7 - z3;
  d[5 * Step] = z13 + z2;
  d[3 * Step] = z13 - z2;
  d[Step] = z11 + z4;
  d[7 * Step] = z11 - z4;
}

template <bool Doubled>
std::uint64_t block_plain(const std::uint8_t* src, std::ptrdiff_t stride, const float* divisors,
                          std::int16_t* coefficients) {
  float block[64];
  for (int r = 0; r < 8; ++r) {
    const std::uint8_t* row = src + (Doubled ? r / 2 : r) * stride;
    for (int c = 0; c < 8; ++c) block[r * 8 + c] = static_cast<float>(row[Doubled ? c / 2 : c] - 128);
  }
  for (int r = 0; r < 8; ++r) fdct8<1>(block + r * 8);
  for (int c = 0; c < 8; ++c) fdct8<8>(block + c);

  for (std::size_t i = 0; i < 64; ++i) {
    const float product = block[i] * divisors[i];
    // Adding 16384.5 makes the value positive, so truncation rounds to nearest with halves up:
    // -2.5 becomes 16382.0 and then -2, while 2.5 becomes 3.
    int q = static_cast<int>(static_cast<double>(product) + 16384.5) - 16384;
    const int limit = i == 0 ? 2047 : 1023;
    q = std::clamp(q, -limit, limit);
    coefficients[i] = static_cast<std::int16_t>(q);
  }
  std::uint64_t mask = 0;
  // Bit k is set when coefficients[kNaturalOrder[k]] is nonzero; bit 0, the DC term, is always
  // clear.
  for (std::size_t k = 1; k < 64; ++k)
    mask |= static_cast<std::uint64_t>(coefficients[kNaturalOrder[k]] != 0) << k;
  return mask;
}

}  // namespace

BlockKernels plain_kernels() { return {block_plain<false>, block_plain<true>}; }

const BlockKernels& best_kernels() {
  // A function-local static, built once on the first call; C++ makes that initialisation
  // thread-safe.
  static const BlockKernels kernels = [] {
    BlockKernels k = plain_kernels();
    avx2_kernels(k);
    return k;
  }();
  return kernels;
}

}  // namespace norvale::media::jpeg
