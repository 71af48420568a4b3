#include "media/video/yuv_convert_avx2.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define NORVALE_HAVE_X86 1
#endif

namespace norvale::media {

#ifdef NORVALE_HAVE_X86

namespace {

// Helpers are always inlined: a call would pass the vectors through memory.
#define NORVALE_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

// The 16.16 sums are kept exact in 16-bit lanes: 76309*(y-16) is split as
// 65536*(d + hi(10773*d)) + lo(10773*d), each chroma term as 65536*H + L,
// and (sum >> 16) is then the high parts plus the carry out of lo + L. This
// gives the table code's bytes with sixteen pixels per vector.
constexpr int kLumaRest = 76309 - 65536;

// A chroma term 65536*H + L of 16 samples or pixels: the high part, and
// the low part as a signed bound: lo + L carries when lo > ~L unsigned,
// which is a signed compare once both sides have their top bit flipped.
struct Term {
  __m256i high, bound;
};

// c*e + 32768 for one sample of e in -128..127, with c = 131072 + rest:
// rest*e splits into its high half and low half lo, adding 32768 carries
// when lo's top bit is set and leaves lo with that bit flipped.
NORVALE_AVX2_INLINE Term term_one(__m256i e, int rest) {
  const __m256i k = _mm256_set1_epi16(static_cast<short>(rest));
  const __m256i lo = _mm256_mullo_epi16(e, k);
  const __m256i high = _mm256_sub_epi16(_mm256_add_epi16(_mm256_add_epi16(e, e), _mm256_mulhi_epi16(e, k)),
                                        _mm256_srai_epi16(lo, 15));
  // L = lo ^ 0x8000, so its bound L ^ 0x7FFF is ~lo.
  return {high, _mm256_xor_si256(lo, _mm256_set1_epi16(-1))};
}

// 32768 - 25675*eu - 53279*ev, with -53279 = -65536 + 12257: two low halves
// and the rounding half make two carries.
NORVALE_AVX2_INLINE Term term_green(__m256i eu, __m256i ev) {
  const __m256i ku = _mm256_set1_epi16(-25675);
  const __m256i kv = _mm256_set1_epi16(12257);
  const __m256i lu = _mm256_mullo_epi16(eu, ku);
  const __m256i sum = _mm256_add_epi16(lu, _mm256_mullo_epi16(ev, kv));
  // sum >= lu unsigned: no carry (-1), else 0; the carry is 1 + that.
  const __m256i no_carry = _mm256_cmpeq_epi16(_mm256_max_epu16(sum, lu), sum);
  __m256i high =
      _mm256_sub_epi16(_mm256_add_epi16(_mm256_mulhi_epi16(eu, ku), _mm256_mulhi_epi16(ev, kv)), ev);
  high = _mm256_add_epi16(high, _mm256_add_epi16(no_carry, _mm256_set1_epi16(1)));
  high = _mm256_sub_epi16(high, _mm256_srai_epi16(sum, 15));
  return {high, _mm256_xor_si256(sum, _mm256_set1_epi16(-1))};
}

// Doubles 16 samples into pixel terms: first for pixels 0-15, second 16-31.
// With the 64-bit quarters reordered 0,2,1,3, in-lane unpacking gives
// pixel order.
NORVALE_AVX2_INLINE void double_up(const Term& s, Term& first, Term& second) {
  const __m256i h = _mm256_permute4x64_epi64(s.high, 0xD8);
  const __m256i b = _mm256_permute4x64_epi64(s.bound, 0xD8);
  first = {_mm256_unpacklo_epi16(h, h), _mm256_unpacklo_epi16(b, b)};
  second = {_mm256_unpackhi_epi16(h, h), _mm256_unpackhi_epi16(b, b)};
}

NORVALE_AVX2_INLINE __m256i channel(__m256i a, __m256i lo_flipped, const Term& t) {
  return _mm256_sub_epi16(_mm256_add_epi16(a, t.high), _mm256_cmpgt_epi16(lo_flipped, t.bound));
}

struct Rgb16 {
  __m256i r, g, b;
};

NORVALE_AVX2_INLINE Rgb16 row16(const std::uint8_t* y, const Term& tr, const Term& tg, const Term& tb) {
  const __m256i krest = _mm256_set1_epi16(kLumaRest);
  const __m256i d = _mm256_sub_epi16(
      _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y))), _mm256_set1_epi16(16));
  const __m256i a = _mm256_add_epi16(d, _mm256_mulhi_epi16(d, krest));
  const __m256i lo = _mm256_xor_si256(_mm256_mullo_epi16(d, krest), _mm256_set1_epi16(-0x8000));
  return {channel(a, lo, tr), channel(a, lo, tg), channel(a, lo, tb)};
}

// Writes 16 pixels from p0 (pixels 0-3 | 8-11) and p1 (4-7 | 12-15), 12
// bytes per lane. Each 16-byte store's last four bytes are overwritten by
// the next one; the last is masked when nothing may follow the block.
NORVALE_AVX2_INLINE void store48(std::uint8_t* out, __m256i p0, __m256i p1, bool last) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(p0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), _mm256_castsi256_si128(p1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 24), _mm256_extracti128_si256(p0, 1));
  if (last)
    _mm_maskstore_epi32(reinterpret_cast<int*>(out + 36), _mm_setr_epi32(-1, -1, -1, 0),
                        _mm256_extracti128_si256(p1, 1));
  else
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 36), _mm256_extracti128_si256(p1, 1));
}

// Converts 16 pixels of both rows with one chroma term per channel.
NORVALE_AVX2_INLINE void block16(const std::uint8_t* y0, const std::uint8_t* y1, std::uint8_t* o0,
                                 std::uint8_t* o1, const Term& tr, const Term& tg, const Term& tb,
                                 bool last) {
  const __m256i squeeze = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4,
                                           5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m256i zero = _mm256_setzero_si256();
  const Rgb16 a = row16(y0, tr, tg, tb);
  const Rgb16 b = row16(y1 ? y1 : y0, tr, tg, tb);
  // Lanes after packing: first row 0-7, second row 0-7 | first 8-15, second 8-15.
  const __m256i R = _mm256_packus_epi16(a.r, b.r);
  const __m256i G = _mm256_packus_epi16(a.g, b.g);
  const __m256i B = _mm256_packus_epi16(a.b, b.b);
  const __m256i rg0 = _mm256_unpacklo_epi8(R, G);
  const __m256i rg1 = _mm256_unpackhi_epi8(R, G);
  const __m256i b0 = _mm256_unpacklo_epi8(B, zero);
  const __m256i b1 = _mm256_unpackhi_epi8(B, zero);
  store48(o0, _mm256_shuffle_epi8(_mm256_unpacklo_epi16(rg0, b0), squeeze),
          _mm256_shuffle_epi8(_mm256_unpackhi_epi16(rg0, b0), squeeze), last);
  if (y1)
    store48(o1, _mm256_shuffle_epi8(_mm256_unpacklo_epi16(rg1, b1), squeeze),
            _mm256_shuffle_epi8(_mm256_unpackhi_epi16(rg1, b1), squeeze), last);
}

// Chroma terms of 16 samples (the upper 8 are unused when only 8 are read).
struct Chroma {
  Term r[2], g[2], b[2];
};

NORVALE_AVX2_INLINE Chroma chroma(__m128i u, __m128i v) {
  const __m256i k128 = _mm256_set1_epi16(128);
  const __m256i eu = _mm256_sub_epi16(_mm256_cvtepu8_epi16(u), k128);
  const __m256i ev = _mm256_sub_epi16(_mm256_cvtepu8_epi16(v), k128);
  Chroma c;
  double_up(term_one(ev, 104597 - 131072), c.r[0], c.r[1]);
  double_up(term_green(eu, ev), c.g[0], c.g[1]);
  double_up(term_one(eu, 132201 - 131072), c.b[0], c.b[1]);
  return c;
}

}  // namespace

__attribute__((target("avx2"))) int rgb24_rows_avx2(const std::uint8_t* y0, const std::uint8_t* y1,
                                                    const std::uint8_t* u, const std::uint8_t* v,
                                                    std::uint8_t* o0, std::uint8_t* o1, int width) {
  // A block is stored masked when fewer than two pixels follow it in the row.
  auto last = [width](int end) { return end + 2 > width; };
  int x = 0;
  for (; x + 32 <= width; x += 32) {
    const Chroma c = chroma(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u + x / 2)),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + x / 2)));
    block16(y0 + x, y1 ? y1 + x : nullptr, o0 + 3 * x, o1 + 3 * x, c.r[0], c.g[0], c.b[0], false);
    block16(y0 + x + 16, y1 ? y1 + x + 16 : nullptr, o0 + 3 * x + 48, o1 + 3 * x + 48, c.r[1], c.g[1], c.b[1],
            last(x + 32));
  }
  if (x + 16 <= width) {
    const Chroma c = chroma(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + x / 2)),
                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + x / 2)));
    block16(y0 + x, y1 ? y1 + x : nullptr, o0 + 3 * x, o1 + 3 * x, c.r[0], c.g[0], c.b[0], last(x + 16));
    x += 16;
  }
  return x;
}

#else

int rgb24_rows_avx2(const std::uint8_t*, const std::uint8_t*, const std::uint8_t*, const std::uint8_t*,
                    std::uint8_t*, std::uint8_t*, int) {
  return 0;
}

#endif

}  // namespace norvale::media
