#pragma once
// Block stage of the JPEG encoder: 8x8 samples in, quantised coefficients
// out. A plain form and an AVX2 form with exactly the same float operations
// in the same order, so both give the same coefficients; the AVX2 one is
// chosen at run time when the processor has it.
#include <cstddef>
#include <cstdint>

namespace norvale::media::jpeg {

// Reads one 8x8 block of samples `stride` bytes apart, runs the forward DCT
// and quantises with `divisors` (natural order, AAN scale folded in),
// rounding halves up. Writes the coefficients in natural order, AC clamped
// to +-1023 and DC to +-2047 (a real block's DC stays within +-1024), and
// returns a mask with bit k set when the AC coefficient at zig-zag position
// k is not zero (bit 0 is always clear). A "doubled" reader takes a 4x4
// region and repeats each sample over 2x2, as chroma at full resolution
// needs.
using BlockFn = std::uint64_t (*)(const std::uint8_t* src, std::ptrdiff_t stride, const float* divisors,
                                  std::int16_t* coefficients);

struct BlockKernels {
  BlockFn full = nullptr;
  BlockFn doubled = nullptr;
};

BlockKernels plain_kernels();
// False (and `out` untouched) where the processor or the build lacks AVX2.
bool avx2_kernels(BlockKernels& out);
// The fastest pair this processor runs.
const BlockKernels& best_kernels();

// The encoder behind YUV2Jpg with a chosen block stage (same contract).
int EncodeYuv420(const BlockKernels& kernels, const std::uint8_t* y, const std::uint8_t* u,
                 const std::uint8_t* v, int width, int height, int quality, int stride, std::uint8_t* output,
                 std::uint32_t* output_length);

}  // namespace norvale::media::jpeg
