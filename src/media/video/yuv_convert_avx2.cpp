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

// The 16.16 sums are kept exact in 16-bit lanes: 76309*(y-16) is split as
// 65536*(d + hi(10773*d)) + lo(10773*d), each chroma term as 65536*H + L,
// and (sum >> 16) is then the high parts plus the carry out of lo + L. This
// gives the table code's bytes with sixteen pixels per vector.
constexpr int kLumaRest = 76309 - 65536;

// One chroma term per pixel of 16: the high part, and the low part as a
// signed bound: lo + L carries when lo > ~L unsigned, which is a signed
// compare once both sides have their top bit flipped.
struct Term {
  __m256i high, bound;
};

// Splits 8 chroma sums (int32, in sample order) and doubles every sample:
// packing a vector with itself leaves samples 0-3 | 4-7 at the bottom of
// each lane, which in-lane unpacking doubles into pixels 0-7 | 8-15.
__attribute__((target("avx2"))) inline Term split_term(__m256i s) {
  const __m256i h = _mm256_srai_epi32(s, 16);
  const __m256i n = _mm256_and_si256(_mm256_xor_si256(s, _mm256_set1_epi32(0x7FFF)), _mm256_set1_epi32(0xFFFF));
  const __m256i h16 = _mm256_packs_epi32(h, h);
  const __m256i n16 = _mm256_packus_epi32(n, n);
  return {_mm256_unpacklo_epi16(h16, h16), _mm256_unpacklo_epi16(n16, n16)};
}

// lo_flipped is lo with its top bit flipped; a carry compares as -1.
__attribute__((target("avx2"))) inline __m256i channel(__m256i a, __m256i lo_flipped, const Term& t) {
  return _mm256_sub_epi16(_mm256_add_epi16(a, t.high), _mm256_cmpgt_epi16(lo_flipped, t.bound));
}

struct Rgb16 {
  __m256i r, g, b;
};

__attribute__((target("avx2"))) inline Rgb16 row16(const std::uint8_t* y, const Term& tr, const Term& tg,
                                                   const Term& tb) {
  const __m256i krest = _mm256_set1_epi16(kLumaRest);
  const __m256i d = _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y))),
                                     _mm256_set1_epi16(16));
  const __m256i a = _mm256_add_epi16(d, _mm256_mulhi_epi16(d, krest));
  const __m256i lo = _mm256_xor_si256(_mm256_mullo_epi16(d, krest), _mm256_set1_epi16(-0x8000));
  return {channel(a, lo, tr), channel(a, lo, tg), channel(a, lo, tb)};
}

// Writes 16 pixels from p0 (pixels 0-3 | 8-11) and p1 (4-7 | 12-15), 12
// bytes per lane. Each 16-byte store's last four bytes are overwritten by
// the next one; the last is masked when nothing may follow the block.
__attribute__((target("avx2"))) inline void store48(std::uint8_t* out, __m256i p0, __m256i p1, bool last) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(p0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), _mm256_castsi256_si128(p1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 24), _mm256_extracti128_si256(p0, 1));
  if (last)
    _mm_maskstore_epi32(reinterpret_cast<int*>(out + 36), _mm_setr_epi32(-1, -1, -1, 0),
                        _mm256_extracti128_si256(p1, 1));
  else
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 36), _mm256_extracti128_si256(p1, 1));
}

}  // namespace

__attribute__((target("avx2"))) int rgb24_rows_avx2(const std::uint8_t* y0, const std::uint8_t* y1,
                                                    const std::uint8_t* u, const std::uint8_t* v, std::uint8_t* o0,
                                                    std::uint8_t* o1, int width) {
  const __m256i k128 = _mm256_set1_epi32(128);
  const __m256i round = _mm256_set1_epi32(1 << 15);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i squeeze =
      _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13,
                       14, -1, -1, -1, -1);
  const std::uint8_t* second = y1 ? y1 : y0;
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m256i uu = _mm256_sub_epi32(
        _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + x / 2))), k128);
    const __m256i vv = _mm256_sub_epi32(
        _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + x / 2))), k128);
    const Term tr = split_term(_mm256_add_epi32(_mm256_mullo_epi32(vv, _mm256_set1_epi32(104597)), round));
    const Term tg =
        split_term(_mm256_sub_epi32(round, _mm256_add_epi32(_mm256_mullo_epi32(uu, _mm256_set1_epi32(25675)),
                                                            _mm256_mullo_epi32(vv, _mm256_set1_epi32(53279)))));
    const Term tb = split_term(_mm256_add_epi32(_mm256_mullo_epi32(uu, _mm256_set1_epi32(132201)), round));
    const Rgb16 a = row16(y0 + x, tr, tg, tb);
    const Rgb16 b = row16(second + x, tr, tg, tb);
    // Lanes after packing: first row 0-7, second row 0-7 | first 8-15, second 8-15.
    const __m256i R = _mm256_packus_epi16(a.r, b.r);
    const __m256i G = _mm256_packus_epi16(a.g, b.g);
    const __m256i B = _mm256_packus_epi16(a.b, b.b);
    const __m256i rg0 = _mm256_unpacklo_epi8(R, G);
    const __m256i rg1 = _mm256_unpackhi_epi8(R, G);
    const __m256i b0 = _mm256_unpacklo_epi8(B, zero);
    const __m256i b1 = _mm256_unpackhi_epi8(B, zero);
    const bool last = x + 16 + 2 > width;
    store48(o0 + 3 * x, _mm256_shuffle_epi8(_mm256_unpacklo_epi16(rg0, b0), squeeze),
            _mm256_shuffle_epi8(_mm256_unpackhi_epi16(rg0, b0), squeeze), last);
    if (y1)
      store48(o1 + 3 * x, _mm256_shuffle_epi8(_mm256_unpacklo_epi16(rg1, b1), squeeze),
              _mm256_shuffle_epi8(_mm256_unpackhi_epi16(rg1, b1), squeeze), last);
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
