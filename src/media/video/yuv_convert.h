#pragma once
// Table-driven colour conversions from planar YUV 4:2:0 to packed RGB24
// (BT.601 limited range) and RGB565 (full-range luma).
//
// The RGB24 tables are process-wide and built once, thread-safely, on first
// use. Rgb565Tables is per owner. Both converters write exactly width*3 or
// width*2 bytes per row and handle odd sizes by reusing the last chroma
// sample of a row or column; nothing outside the output is written.
#include <array>
#include <cstdint>

namespace norvale::media {

// 16.16 fixed-point BT.601 products, indexed by a byte value.
extern std::int32_t g_crv_tab[256];
extern std::int32_t g_cbu_tab[256];
extern std::int32_t g_cgu_tab[256];
extern std::int32_t g_cgv_tab[256];
extern std::int32_t g_tab_76309[256];
// 384 zeros, 0..255, 384 times 255: read at 384 + v for v in -384..639.
extern std::uint8_t g_clp[1024];
extern bool g_bInitYUV420toRGB24;

// Builds the tables above exactly once; safe to call from several threads.
void InitYUV420toRGB24();

// A tight I420 picture as the decoder writes it, odd sizes included: the
// Y plane, then Cb and Cr planes of (width/2) x (height/2) samples. The one
// rule for the size of a picture wherever one is read; all zero unless
// both sides are positive.
struct I420Layout {
  std::uint64_t luma = 0;    // bytes of the Y plane, the offset of Cb
  std::uint64_t chroma = 0;  // bytes of one chroma plane
  int chroma_width = 0;
  int chroma_height = 0;
  std::uint64_t cr() const { return luma + chroma; }
  std::uint64_t total() const { return luma + 2 * chroma; }
};

constexpr I420Layout i420Layout(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  I420Layout p;
  p.chroma_width = width / 2;
  p.chroma_height = height / 2;
  p.luma = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  p.chroma = static_cast<std::uint64_t>(p.chroma_width) * static_cast<std::uint64_t>(p.chroma_height);
  return p;
}

struct YuvPlanes {
  const std::uint8_t* y;
  const std::uint8_t* u;
  const std::uint8_t* v;
  int y_stride;
  int uv_stride;
};

enum class Rgb24Path {
  kFastest,  // vector code where the processor has it; large pictures in two bands on two threads
  kPlain,    // table code on the calling thread only; the same bytes
};

// Converts a width x height picture into `out` (rows of width*3 bytes, R G B).
// Chroma planes hold (width/2) x (height/2) samples; when one of those is 0
// the chroma is taken as neutral (128). Any thread may call; the fastest
// path shares one helper thread between callers and, when another caller
// holds it, converts on the calling thread alone.
void yuv420torgb24_c(const YuvPlanes& in, std::uint8_t* out, int width, int height,
                     Rgb24Path path = Rgb24Path::kFastest);

// The RGB565 tables of one decoder: block A (chroma products) and block B
// (565 field tables indexable from -256 to 511).
class Rgb565Tables {
 public:
  Rgb565Tables();
  // Writes width*height 16-bit little-endian pixels (R 15..11, G 10..5,
  // B 4..0); two pixels form one 32-bit word, the left one in the low half.
  void DisplayYUV_16(const YuvPlanes& in, std::uint8_t* out, int width, int height) const;

 private:
  std::uint16_t pixel(int y, int cr_r, int cg, int cb_b) const {
    return static_cast<std::uint16_t>(r_[256 + y + cr_r] | g_[256 + y - cg] | b_[256 + y + cb_b]);
  }
  std::array<std::int32_t, 256> cb_b_{}, cb_g_{}, cr_g_{}, cr_r_{};
  std::array<std::uint16_t, 768> r_{}, g_{}, b_{};
};

}  // namespace norvale::media
