/*
 * Provides the AVX2 form of the block stage. Eight rows of samples are widened to floats with a
 * 128 level shift, then transformed rows first and columns second by transposing around an
 * eight-lane copy of the plain DCT. The result is quantised by multiplying with reciprocal
 * divisors, rounded half up, clamped, packed to 16-bit natural-order coefficients and summarised
 * as a zig-zag bit mask of non-zero AC terms. block_full and block_doubled differ only in how they
 * fill the eight rows, and both go through transform. avx2_kernels hands the pair out only when
 * cpu_has_avx2 reports it, and a build without x86 always returns false.
 */
#include <cstddef>
#include <cstring>

#include "media/cpu_features.h"
#include "media/jpeg/jpeg_block.h"
#include "media/jpeg/jpeg_tables.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define NORVALE_JPEG_X86 1
#endif

namespace norvale::media::jpeg {

#ifdef NORVALE_JPEG_X86

namespace {

// The attribute lets these functions use AVX2 instructions without compiling the whole file for
// AVX2, so the rest runs on any processor; they are reached only through avx2_kernels after the
// processor check.
#define NORVALE_AVX2 __attribute__((target("avx2")))

// Unpack interleaves pairs of rows, shuffle gathers four-element column pieces within each 128-bit
// half, and permute2f128 joins the low halves (0x20) into rows 0..3 and the high halves (0x31)
// into rows 4..7, so afterwards m[c] lane r holds what was m[r] lane c.
NORVALE_AVX2 inline void transpose8(__m256 (&m)[8]) {
  const __m256 t0 = _mm256_unpacklo_ps(m[0], m[1]), t1 = _mm256_unpackhi_ps(m[0], m[1]);
  const __m256 t2 = _mm256_unpacklo_ps(m[2], m[3]), t3 = _mm256_unpackhi_ps(m[2], m[3]);
  const __m256 t4 = _mm256_unpacklo_ps(m[4], m[5]), t5 = _mm256_unpackhi_ps(m[4], m[5]);
  const __m256 t6 = _mm256_unpacklo_ps(m[6], m[7]), t7 = _mm256_unpackhi_ps(m[6], m[7]);
  const __m256 s0 = _mm256_shuffle_ps(t0, t2, 0x44), s1 = _mm256_shuffle_ps(t0, t2, 0xEE);
  const __m256 s2 = _mm256_shuffle_ps(t1, t3, 0x44), s3 = _mm256_shuffle_ps(t1, t3, 0xEE);
  const __m256 s4 = _mm256_shuffle_ps(t4, t6, 0x44), s5 = _mm256_shuffle_ps(t4, t6, 0xEE);
  const __m256 s6 = _mm256_shuffle_ps(t5, t7, 0x44), s7 = _mm256_shuffle_ps(t5, t7, 0xEE);
  m[0] = _mm256_permute2f128_ps(s0, s4, 0x20);
  m[1] = _mm256_permute2f128_ps(s1, s5, 0x20);
  m[2] = _mm256_permute2f128_ps(s2, s6, 0x20);
  m[3] = _mm256_permute2f128_ps(s3, s7, 0x20);
  m[4] = _mm256_permute2f128_ps(s0, s4, 0x31);
  m[5] = _mm256_permute2f128_ps(s1, s5, 0x31);
  m[6] = _mm256_permute2f128_ps(s2, s6, 0x31);
  m[7] = _mm256_permute2f128_ps(s3, s7, 0x31);
}

// The plain fdct8 on eight lanes at once: d[k] holds element k of eight
// independent vectors. Same operations, same order, no fused multiply-add.
NORVALE_AVX2 inline void fdct8(__m256 (&d)[8]) {
  const __m256 tmp0 = _mm256_add_ps(d[0], d[7]), tmp7 = _mm256_sub_ps(d[0], d[7]);
  const __m256 tmp1 = _mm256_add_ps(d[1], d[6]), tmp6 = _mm256_sub_ps(d[1], d[6]);
  const __m256 tmp2 = _mm256_add_ps(d[2], d[5]), tmp5 = _mm256_sub_ps(d[2], d[5]);
  const __m256 tmp3 = _mm256_add_ps(d[3], d[4]), tmp4 = _mm256_sub_ps(d[3], d[4]);

  __m256 tmp10 = _mm256_add_ps(tmp0, tmp3), tmp13 = _mm256_sub_ps(tmp0, tmp3);
  __m256 tmp11 = _mm256_add_ps(tmp1, tmp2), tmp12 = _mm256_sub_ps(tmp1, tmp2);
  d[0] = _mm256_add_ps(tmp10, tmp11);
  d[4] = _mm256_sub_ps(tmp10, tmp11);
  const __m256 z1 = _mm256_mul_ps(_mm256_add_ps(tmp12, tmp13), _mm256_set1_ps(0.707106781f));
  d[2] = _mm256_add_ps(tmp13, z1);
  d[6] = _mm256_sub_ps(tmp13, z1);

  tmp10 = _mm256_add_ps(tmp4, tmp5);
  tmp11 = _mm256_add_ps(tmp5, tmp6);
  tmp12 = _mm256_add_ps(tmp6, tmp7);
  const __m256 z5 = _mm256_mul_ps(_mm256_sub_ps(tmp10, tmp12), _mm256_set1_ps(0.382683433f));
  const __m256 z2 = _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(0.5411961f), tmp10), z5);
  const __m256 z4 = _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(1.306562965f), tmp12), z5);
  const __m256 z3 = _mm256_mul_ps(tmp11, _mm256_set1_ps(0.707106781f));
  const __m256 z11 = _mm256_add_ps(tmp7, z3), z13 = _mm256_sub_ps(tmp7, z3);
  d[5] = _mm256_add_ps(z13, z2);
  d[3] = _mm256_sub_ps(z13, z2);
  d[1] = _mm256_add_ps(z11, z4);
  d[7] = _mm256_sub_ps(z11, z4);
}

// Widens eight unsigned samples to 32-bit integers, subtracts 128 so 0..255 becomes -128..127, and
// converts to float.
NORVALE_AVX2 inline __m256 to_float(__m128i bytes8) {
  return _mm256_cvtepi32_ps(_mm256_sub_epi32(_mm256_cvtepu8_epi32(bytes8), _mm256_set1_epi32(128)));
}

// Zig-zag positions of the set bits of one row's byte of a natural-order mask.
struct ZigzagBits {
  // Indexed by row and by that row's eight-bit non-zero pattern, each entry is the OR of the
  // zig-zag bits of its set columns, so a 64-bit natural-order mask is converted with eight
  // lookups instead of 64 tests.
  std::uint64_t row[8][256];
};
constexpr ZigzagBits make_zigzag_bits() {
  ZigzagBits t{};
  for (std::size_t r = 0; r < 8; ++r)
    for (std::size_t b = 0; b < 256; ++b)
      for (std::size_t c = 0; c < 8; ++c)
        if (b >> c & 1) t.row[r][b] |= std::uint64_t{1} << FZBT[r * 8 + c];
  return t;
}
// Built at compile time: 8 x 256 entries of 8 bytes, 16 KiB.
constexpr ZigzagBits kZigzagBits = make_zigzag_bits();

// Rows of samples in m[0..7] to quantised coefficients.
NORVALE_AVX2 std::uint64_t transform(__m256 (&m)[8], const float* divisors, std::int16_t* coefficients) {
  // Rows first, then columns, as the plain form does.
  transpose8(m);
  // After the first transpose, lane j of m[k] is element k of row j, so this pass transforms all
  // rows at once; the second transpose and pass do the columns, leaving m[r] as coefficient row r.
  fdct8(m);
  transpose8(m);
  fdct8(m);

  const __m256 half = _mm256_set1_ps(0.5f);
  const __m256i ac_limit = _mm256_set1_epi32(1023);
  const __m256i row0_limit = _mm256_setr_epi32(2047, 1023, 1023, 1023, 1023, 1023, 1023, 1023);
  __m256i q[8];
  for (int r = 0; r < 8; ++r) {
    // divisors holds reciprocals, so quantising is a multiply, and divisor row r lines up with
    // coefficient row r.
    const __m256 product = _mm256_mul_ps(m[r], _mm256_loadu_ps(divisors + r * 8));
    // floor(product + 0.5): nearest-even, then ties that went down go up.
    __m256i n = _mm256_cvtps_epi32(product);
    const __m256 rest = _mm256_sub_ps(product, _mm256_cvtepi32_ps(n));
    // The compare mask is -1 where product was exactly halfway and went down to the even value,
    // and subtracting it adds one. For 2.5 the conversion gives 2, rest is 0.5, result 3; for -2.5
    // it gives -2, rest is -0.5, unchanged, which equals floor(-2.0).
    n = _mm256_sub_epi32(n, _mm256_castps_si256(_mm256_cmp_ps(rest, half, _CMP_EQ_OQ)));
    // Only lane 0 of row 0 is the DC term, so only it gets the wider limit.
    const __m256i limit = r == 0 ? row0_limit : ac_limit;
    q[r] = _mm256_max_epi32(_mm256_min_epi32(n, limit), _mm256_sub_epi32(_mm256_setzero_si256(), limit));
  }
  // packs works within 128-bit lanes; the permutes put the rows back in order.
  __m256i rows[4];
  for (int r = 0; r < 8; r += 2) {
    rows[r / 2] = _mm256_permute4x64_epi64(_mm256_packs_epi32(q[r], q[r + 1]), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(coefficients + r * 8), rows[r / 2]);
  }
  std::uint64_t nonzero = 0;
  for (int h = 0; h < 2; ++h) {
    // Saturation keeps non-zero values non-zero.
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packs_epi16(rows[2 * h], rows[2 * h + 1]), 0xD8);
    // Bit i of the movemask is set when natural coefficient 32 * h + i is zero, and inverting it
    // gives the non-zero bits for those 32 positions.
    const auto zero =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_setzero_si256())));
    nonzero |= static_cast<std::uint64_t>(~zero) << (32 * h);
  }
  std::uint64_t mask = 0;
  // Each byte of nonzero is one row's eight columns, and the table turns it into zig-zag
  // positions.
  for (std::size_t r = 0; r < 8; ++r) mask |= kZigzagBits.row[r][(nonzero >> (8 * r)) & 0xFF];
  // Bit 0 is the DC term, which is coded apart from the AC run mask.
  return mask & ~std::uint64_t{1};
}

NORVALE_AVX2 std::uint64_t block_full(const std::uint8_t* src, std::ptrdiff_t stride, const float* divisors,
                                      std::int16_t* coefficients) {
  __m256 m[8];
  for (int r = 0; r < 8; ++r)
    m[r] = to_float(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + r * stride)));
  return transform(m, divisors, coefficients);
}

NORVALE_AVX2 std::uint64_t block_doubled(const std::uint8_t* src, std::ptrdiff_t stride,
                                         const float* divisors, std::int16_t* coefficients) {
  __m256 m[8];
  for (int r = 0; r < 4; ++r) {
    std::int32_t four;
    std::memcpy(&four, src + r * stride, 4);
    const __m128i x = _mm_cvtsi32_si128(four);
    // Unpacking x with itself doubles each byte (a b c d becomes a a b b c c d d), and the same
    // row fills two consecutive block rows, giving the 2x2 repetition of a 4x4 region.
    m[2 * r] = m[2 * r + 1] = to_float(_mm_unpacklo_epi8(x, x));
  }
  return transform(m, divisors, coefficients);
}

}  // namespace

bool avx2_kernels(BlockKernels& out) {
  // out is left unchanged here, so a caller that filled it with the plain pair keeps that pair.
  if (!cpu_has_avx2()) return false;
  out = {block_full, block_doubled};
  return true;
}

#else

bool avx2_kernels(BlockKernels&) { return false; }

#endif

}  // namespace norvale::media::jpeg
