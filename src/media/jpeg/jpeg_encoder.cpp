#include "media/jpeg/jpeg_encoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include "media/jpeg/jpeg_tables.h"

namespace norvale::media {
namespace {

using namespace jpeg;

struct tagHUFFCODE {
  std::uint16_t code = 0;
  std::uint8_t length = 0;
};

struct tagJPEGINFO {
  float YDivisors[64];
  float UVDivisors[64];
  std::uint8_t YQT[64];   // zig-zag order
  std::uint8_t UVQT[64];  // zig-zag order
  tagHUFFCODE STD_DC_Y_HT[12];
  tagHUFFCODE STD_DC_UV_HT[12];
  tagHUFFCODE STD_AC_Y_HT[256];
  tagHUFFCODE STD_AC_UV_HT[256];
};

// Output with a bound: a write past the capacity is dropped and remembered.
class Writer {
 public:
  Writer(std::uint8_t* out, std::size_t capacity) : out_(out), capacity_(capacity) {}

  void byte(std::uint8_t b) {
    if (pos_ < capacity_)
      out_[pos_++] = b;
    else
      overflow_ = true;
  }
  void word(unsigned w) {
    byte(static_cast<std::uint8_t>(w >> 8));
    byte(static_cast<std::uint8_t>(w));
  }
  void bytes(const std::uint8_t* p, std::size_t n) {
    if (capacity_ - pos_ < n) {
      overflow_ = true;
      n = capacity_ - pos_;
    }
    std::memcpy(out_ + pos_, p, n);
    pos_ += n;
  }

  // Entropy-coded bits, most significant first; a 0xFF byte is followed by 0x00.
  void bits(std::uint32_t value, int count) {
    acc_ = (acc_ << count) | (value & ((1u << count) - 1));
    pending_ += count;
    while (pending_ >= 8) {
      pending_ -= 8;
      const auto b = static_cast<std::uint8_t>(acc_ >> pending_);
      byte(b);
      if (b == 0xFF) byte(0x00);
    }
  }
  void code(const tagHUFFCODE& h) { bits(h.code, h.length); }
  // Completes the last byte with 1 bits.
  void flush_bits() {
    if (pending_ > 0) bits((1u << (8 - pending_)) - 1, 8 - pending_);
  }

  std::size_t size() const { return pos_; }
  bool overflow() const { return overflow_; }

 private:
  std::uint8_t* out_;
  std::size_t capacity_;
  std::size_t pos_ = 0;
  bool overflow_ = false;
  std::uint64_t acc_ = 0;
  int pending_ = 0;
};

int QualityScaling(int quality) {
  quality = std::clamp(quality, 1, 100);
  return quality < 50 ? 5000 / quality : 200 - quality * 2;
}

void SetQuantTable(const std::array<std::uint8_t, 64>& base, int scale, std::uint8_t* zigzag) {
  for (int i = 0; i < 64; ++i) {
    const int t = std::clamp((base[static_cast<std::size_t>(i)] * scale + 50) / 100, 1, 255);
    zigzag[FZBT[static_cast<std::size_t>(i)]] = static_cast<std::uint8_t>(t);
  }
}

void InitQTForAANDCT(const std::uint8_t* zigzag, float* divisors) {
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      const int i = r * 8 + c;
      divisors[i] = static_cast<float>(
          1.0 / (zigzag[FZBT[static_cast<std::size_t>(i)]] * aanScaleFactor[static_cast<std::size_t>(r)] *
                 aanScaleFactor[static_cast<std::size_t>(c)] * 8.0));
    }
}

template <std::size_t N>
void BuildSTDHuffTab(const std::array<std::uint8_t, 17>& counts, const std::array<std::uint8_t, N>& values,
                     tagHUFFCODE* table) {
  unsigned code = 0;
  std::size_t k = 0;
  for (int length = 1; length <= 16; ++length) {
    for (int j = 0; j < counts[static_cast<std::size_t>(length)]; ++j, ++k) {
      table[values[k]].code = static_cast<std::uint16_t>(code);
      table[values[k]].length = static_cast<std::uint8_t>(length);
      ++code;
    }
    code <<= 1;
  }
}

void WriteAPP0(Writer& w) {
  static constexpr std::uint8_t app0[] = {0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',  0x00,
                                          0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
  w.bytes(app0, sizeof app0);
}

void WriteDQT(Writer& w, const tagJPEGINFO& info) {
  w.word(0xFFDB);
  w.word(0x0043);
  w.byte(0x00);
  w.bytes(info.YQT, 64);
  w.word(0xFFDB);
  w.word(0x0043);
  w.byte(0x01);
  w.bytes(info.UVQT, 64);
}

void WriteSOF(Writer& w, int width, int height) {
  w.word(0xFFC0);
  w.word(0x0011);
  w.byte(0x08);
  w.word(static_cast<unsigned>(height));
  w.word(static_cast<unsigned>(width));
  static constexpr std::uint8_t components[] = {0x03, 0x01, 0x11, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01};
  w.bytes(components, sizeof components);
}

template <std::size_t N>
void WriteHuffSegment(Writer& w, std::uint8_t table_id, const std::array<std::uint8_t, 17>& counts,
                      const std::array<std::uint8_t, N>& values) {
  w.word(0xFFC4);
  w.word(static_cast<unsigned>(2 + 1 + 16 + N));
  w.byte(table_id);
  w.bytes(counts.data() + 1, 16);
  w.bytes(values.data(), N);
}

void WriteDHT(Writer& w) {
  WriteHuffSegment(w, 0x00, STD_DC_Y_NRCODES, STD_DC_Y_VALUES);
  WriteHuffSegment(w, 0x01, STD_DC_UV_NRCODES, STD_DC_UV_VALUES);
  WriteHuffSegment(w, 0x10, STD_AC_Y_NRCODES, STD_AC_Y_VALUES);
  WriteHuffSegment(w, 0x11, STD_AC_UV_NRCODES, STD_AC_UV_VALUES);
}

void WriteSOS(Writer& w) {
  static constexpr std::uint8_t sos[] = {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00,
                                         0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00};
  w.bytes(sos, sizeof sos);
}

// Float AAN forward DCT of 8 values `Step` apart, in place.
template <int Step>
inline void fdct8(float* d) {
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

void FDCT(float* block) {
  for (int r = 0; r < 8; ++r) fdct8<1>(block + r * 8);
  for (int c = 0; c < 8; ++c) fdct8<8>(block + c);
}

inline int category(int v) { return std::bit_width(static_cast<unsigned>(v < 0 ? -v : v)); }

// Amplitude bits of a value of category s.
inline std::uint32_t amplitude(int v, int s) {
  return static_cast<std::uint32_t>(v >= 0 ? v : v + (1 << s) - 1);
}

void ProcessDU(Writer& w, float* block, const float* divisors, const tagHUFFCODE* dc, const tagHUFFCODE* ac,
               int& previous_dc) {
  FDCT(block);
  int coef[64];
  for (int i = 0; i < 64; ++i) {
    const float product = block[i] * divisors[i];
    coef[FZBT[static_cast<std::size_t>(i)]] =
        static_cast<int>(static_cast<double>(product) + 16384.5) - 16384;
  }
  // Keep every symbol inside the baseline tables (DC difference 11 bits, AC 10).
  for (int i = 1; i < 64; ++i) coef[i] = std::clamp(coef[i], -1023, 1023);
  const int diff = std::clamp(coef[0] - previous_dc, -2047, 2047);
  previous_dc += diff;
  const int dc_cat = category(diff);
  w.code(dc[dc_cat]);
  if (dc_cat) w.bits(amplitude(diff, dc_cat), dc_cat);

  int last = 63;
  while (last > 0 && coef[last] == 0) --last;
  int run = 0;
  for (int i = 1; i <= last; ++i) {
    const int v = coef[i];
    if (v == 0 && run < 15) {
      ++run;
      continue;
    }
    const int cat = category(v);
    if (cat == 0) {
      w.code(ac[0xF0]);  // sixteen zeros
    } else {
      w.code(ac[run * 16 + cat]);
      w.bits(amplitude(v, cat), cat);
    }
    run = 0;
  }
  if (last < 63) w.code(ac[0x00]);
}

}  // namespace

int YUV2Jpg(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v, int width, int height,
            int quality, int stride, std::uint8_t* output, std::uint32_t* output_length) {
  if (!y || !u || !v || !output || !output_length) return kJpegBadArgument;
  if (width < 2 || height < 2 || width > 65535 || height > 65535 || stride < width) return kJpegBadArgument;

  std::unique_ptr<tagJPEGINFO> info(new (std::nothrow) tagJPEGINFO{});
  if (!info) return kJpegNoMemory;
  const int scale = QualityScaling(quality);
  SetQuantTable(std_Y_QT, scale, info->YQT);
  SetQuantTable(std_UV_QT, scale, info->UVQT);
  InitQTForAANDCT(info->YQT, info->YDivisors);
  InitQTForAANDCT(info->UVQT, info->UVDivisors);
  BuildSTDHuffTab(STD_DC_Y_NRCODES, STD_DC_Y_VALUES, info->STD_DC_Y_HT);
  BuildSTDHuffTab(STD_DC_UV_NRCODES, STD_DC_UV_VALUES, info->STD_DC_UV_HT);
  BuildSTDHuffTab(STD_AC_Y_NRCODES, STD_AC_Y_VALUES, info->STD_AC_Y_HT);
  BuildSTDHuffTab(STD_AC_UV_NRCODES, STD_AC_UV_VALUES, info->STD_AC_UV_HT);

  Writer w(output, *output_length);
  w.word(0xFFD8);
  WriteAPP0(w);
  WriteDQT(w, *info);
  WriteSOF(w, width, height);
  WriteDHT(w);
  WriteSOS(w);

  const int chroma_stride = stride / 2;
  const int last_chroma_row = height / 2 - 1;
  const int last_chroma_col = width / 2 - 1;
  int dc_y = 0, dc_u = 0, dc_v = 0;
  float by[64], bu[64], bv[64];
  for (int top = 0; top < height && !w.overflow(); top += 8) {
    for (int left = 0; left < width; left += 8) {
      if (top + 8 <= height && left + 8 <= width && top + 8 <= 2 * (last_chroma_row + 1) &&
          left + 8 <= 2 * (last_chroma_col + 1)) {
        // Interior block: no edge to repeat.
        for (int r = 0; r < 8; ++r) {
          const std::uint8_t* yrow = y + static_cast<std::ptrdiff_t>(top + r) * stride + left;
          const std::ptrdiff_t coff = static_cast<std::ptrdiff_t>((top + r) / 2) * chroma_stride + left / 2;
          for (int c = 0; c < 8; ++c) {
            by[r * 8 + c] = static_cast<float>(yrow[c] - 128);
            bu[r * 8 + c] = static_cast<float>(u[coff + c / 2] - 128);
            bv[r * 8 + c] = static_cast<float>(v[coff + c / 2] - 128);
          }
        }
      } else {
        for (int r = 0; r < 8; ++r) {
          // Rows and columns past the picture repeat its last one.
          const int row = std::min(top + r, height - 1);
          const std::uint8_t* yrow = y + static_cast<std::ptrdiff_t>(row) * stride;
          const int crow_index = std::min(row / 2, last_chroma_row);
          const std::uint8_t* urow = u + static_cast<std::ptrdiff_t>(crow_index) * chroma_stride;
          const std::uint8_t* vrow = v + static_cast<std::ptrdiff_t>(crow_index) * chroma_stride;
          for (int c = 0; c < 8; ++c) {
            const int col = std::min(left + c, width - 1);
            const int ccol = std::min(col / 2, last_chroma_col);
            by[r * 8 + c] = static_cast<float>(yrow[col] - 128);
            bu[r * 8 + c] = static_cast<float>(urow[ccol] - 128);
            bv[r * 8 + c] = static_cast<float>(vrow[ccol] - 128);
          }
        }
      }
      ProcessDU(w, by, info->YDivisors, info->STD_DC_Y_HT, info->STD_AC_Y_HT, dc_y);
      ProcessDU(w, bu, info->UVDivisors, info->STD_DC_UV_HT, info->STD_AC_UV_HT, dc_u);
      ProcessDU(w, bv, info->UVDivisors, info->STD_DC_UV_HT, info->STD_AC_UV_HT, dc_v);
    }
  }
  w.flush_bits();
  w.word(0xFFD9);
  if (w.overflow()) return kJpegOutputTooSmall;
  *output_length = static_cast<std::uint32_t>(w.size());
  return kJpegOk;
}

}  // namespace norvale::media
