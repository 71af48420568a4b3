#include "media/video/yuv_convert_avx2.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define NORVALE_HAVE_X86 1
#endif

namespace norvale::media {

#ifdef NORVALE_HAVE_X86

bool cpu_has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

namespace {

// Packs two vectors of 8 int32 into 16 bytes with 0..255 saturation.
__attribute__((target("avx2"))) inline __m128i pack_u8(__m256i lo, __m256i hi) {
  const __m256i s16 = _mm256_permute4x64_epi64(_mm256_packs_epi32(lo, hi), 0xD8);
  return _mm_packus_epi16(_mm256_castsi256_si128(s16), _mm256_extracti128_si256(s16, 1));
}

// Shuffle masks for R, G and B: output byte k of block j is pixel
// (16j+k)/3, channel (16j+k)%3; -128 leaves a byte zero.
struct ShuffleMasks {
  alignas(16) std::int8_t m[3][3][16];
};
constexpr ShuffleMasks make_masks() {
  ShuffleMasks t{};
  for (int j = 0; j < 3; ++j)
    for (int k = 0; k < 16; ++k)
      for (int ch = 0; ch < 3; ++ch) {
        const int at = 16 * j + k;
        t.m[j][ch][k] = static_cast<std::int8_t>(at % 3 == ch ? at / 3 : -128);
      }
  return t;
}
constexpr ShuffleMasks kMasks = make_masks();

struct Chroma {
  __m256i cr[2], cg[2], cb[2];  // per pixel: columns 0-7 and 8-15
};

__attribute__((target("avx2"))) inline void row16(const std::uint8_t* y, const Chroma& c, std::uint8_t* out) {
  const __m128i yb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y));
  const __m256i k16 = _mm256_set1_epi32(16);
  const __m256i ky = _mm256_set1_epi32(76309);
  __m256i yy[2];
  yy[0] = _mm256_mullo_epi32(_mm256_sub_epi32(_mm256_cvtepu8_epi32(yb), k16), ky);
  yy[1] = _mm256_mullo_epi32(_mm256_sub_epi32(_mm256_cvtepu8_epi32(_mm_srli_si128(yb, 8)), k16), ky);
  __m256i r[2], g[2], b[2];
  for (int h = 0; h < 2; ++h) {
    r[h] = _mm256_srai_epi32(_mm256_add_epi32(yy[h], c.cr[h]), 16);
    g[h] = _mm256_srai_epi32(_mm256_sub_epi32(yy[h], c.cg[h]), 16);
    b[h] = _mm256_srai_epi32(_mm256_add_epi32(yy[h], c.cb[h]), 16);
  }
  const __m128i R = pack_u8(r[0], r[1]);
  const __m128i G = pack_u8(g[0], g[1]);
  const __m128i B = pack_u8(b[0], b[1]);
  for (int j = 0; j < 3; ++j) {
    const __m128i part = _mm_or_si128(
        _mm_or_si128(_mm_shuffle_epi8(R, _mm_load_si128(reinterpret_cast<const __m128i*>(kMasks.m[j][0]))),
                     _mm_shuffle_epi8(G, _mm_load_si128(reinterpret_cast<const __m128i*>(kMasks.m[j][1])))),
        _mm_shuffle_epi8(B, _mm_load_si128(reinterpret_cast<const __m128i*>(kMasks.m[j][2]))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * j), part);
  }
}

}  // namespace

__attribute__((target("avx2"))) int rgb24_rows_avx2(const std::uint8_t* y0, const std::uint8_t* y1,
                                                    const std::uint8_t* u, const std::uint8_t* v, std::uint8_t* o0,
                                                    std::uint8_t* o1, int width) {
  const __m256i k128 = _mm256_set1_epi32(128);
  const __m256i round = _mm256_set1_epi32(1 << 15);
  const __m256i lo_idx = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
  const __m256i hi_idx = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    const int cx = x / 2;
    const __m256i uu =
        _mm256_sub_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + cx))), k128);
    const __m256i vv =
        _mm256_sub_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + cx))), k128);
    const __m256i cr = _mm256_add_epi32(_mm256_mullo_epi32(vv, _mm256_set1_epi32(104597)), round);
    const __m256i cg = _mm256_sub_epi32(_mm256_add_epi32(_mm256_mullo_epi32(uu, _mm256_set1_epi32(25675)),
                                                         _mm256_mullo_epi32(vv, _mm256_set1_epi32(53279))),
                                        round);
    const __m256i cb = _mm256_add_epi32(_mm256_mullo_epi32(uu, _mm256_set1_epi32(132201)), round);
    Chroma c;
    c.cr[0] = _mm256_permutevar8x32_epi32(cr, lo_idx);
    c.cr[1] = _mm256_permutevar8x32_epi32(cr, hi_idx);
    c.cg[0] = _mm256_permutevar8x32_epi32(cg, lo_idx);
    c.cg[1] = _mm256_permutevar8x32_epi32(cg, hi_idx);
    c.cb[0] = _mm256_permutevar8x32_epi32(cb, lo_idx);
    c.cb[1] = _mm256_permutevar8x32_epi32(cb, hi_idx);
    row16(y0 + x, c, o0 + 3 * x);
    if (y1) row16(y1 + x, c, o1 + 3 * x);
  }
  return x;
}

#else

bool cpu_has_avx2() { return false; }
int rgb24_rows_avx2(const std::uint8_t*, const std::uint8_t*, const std::uint8_t*, const std::uint8_t*,
                    std::uint8_t*, std::uint8_t*, int) {
  return 0;
}

#endif

}  // namespace norvale::media
