/*
 * Turns a planar YUV 4:2:0 picture into a baseline JPEG byte stream. Encode checks the arguments
 * and builds, in one heap-allocated tagJPEGINFO, the quality-scaled quantisation tables, their
 * reciprocal divisors for the block stage and the Huffman code tables. It writes the header
 * segments through a Writer, then walks the picture in 8x8 steps: each step gives one Y, one U and
 * one V block to the chosen kernels and Huffman-codes the three through a BitSink. The DC
 * predictors and the BitSink's pending bits carry from one step to the next. The Writer either
 * bounds a caller's fixed buffer or grows a vector, and an overflow stops the walk and becomes
 * kJpegOutputTooSmall.
 */
#include "media/jpeg/jpeg_encoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include "media/jpeg/jpeg_block.h"
#include "media/jpeg/jpeg_tables.h"

namespace norvale::media {
namespace jpeg {
namespace {

// Code value right-aligned in its low `length` bits; length 0 marks a symbol the table does not
// define.
struct tagHUFFCODE {
  std::uint16_t code = 0;
  std::uint8_t length = 0;
};

struct tagJPEGINFO {
  // Reciprocal divisors in natural order with the AAN scale folded in, for the block kernels; YQT
  // and UVQT are the tables written to DQT.
  float YDivisors[64];
  float UVDivisors[64];
  std::uint8_t YQT[64];   // zig-zag order
  std::uint8_t UVQT[64];  // zig-zag order
  // Indexed by symbol: DC by category 0..11, AC by run * 16 + category.
  tagHUFFCODE STD_DC_Y_HT[12];
  tagHUFFCODE STD_DC_UV_HT[12];
  tagHUFFCODE STD_AC_Y_HT[256];
  tagHUFFCODE STD_AC_UV_HT[256];
};

// Output with a bound: a write past the capacity is dropped and remembered.
class Writer {
 public:
  Writer(std::uint8_t* out, std::size_t capacity) : out_(out), capacity_(capacity) {}
  // Writes into `grow`, enlarging it as the picture needs, up to what a
  // 32-bit length can give.
  explicit Writer(std::vector<std::uint8_t>& grow)
      : out_(grow.data()), capacity_(grow.size()), grow_(&grow) {}

  // Makes room for n more bytes; false when the output cannot take them.
  // Growing moves the output, so cursors are taken after this.
  bool reserve(std::size_t n) {
    if (capacity_ - pos_ >= n) return true;
    // A fixed buffer cannot grow, and a vector cannot pass kMaxGrown, the largest length a 32-bit
    // count can report.
    if (!grow_ || kMaxGrown - pos_ < n) return false;
    // Doubles, but at least to pos_ + n and never past the cap: capacity 1000, pos_ 900 and n 1536
    // give max(2000, 2436) = 2436.
    const std::size_t want = std::min(std::max(capacity_ * 2, pos_ + n), kMaxGrown);
    grow_->resize(want);
    out_ = grow_->data();
    capacity_ = want;
    return true;
  }

  // A dropped byte only sets overflow_ and pos_ does not move, so the output keeps the prefix
  // written before.
  void byte(std::uint8_t b) {
    if (reserve(1))
      out_[pos_++] = b;
    else
      overflow_ = true;
  }
  void word(unsigned w) {
    byte(static_cast<std::uint8_t>(w >> 8));
    byte(static_cast<std::uint8_t>(w));
  }
  void bytes(const std::uint8_t* p, std::size_t n) {
    if (!reserve(n)) {
      overflow_ = true;
      // Copies as much as fits, so the output ends in a truncated prefix while the overflow is
      // remembered.
      n = capacity_ - pos_;
    }
    std::memcpy(out_ + pos_, p, n);
    pos_ += n;
  }

  // Raw access for the entropy coder, which reserves first.
  std::uint8_t* cursor() { return out_ + pos_; }
  // Only after a successful reserve of at least n bytes, since advance does not check the
  // capacity.
  void advance(std::size_t n) { pos_ += n; }

  std::size_t size() const { return pos_; }
  bool overflow() const { return overflow_; }

 private:
  static constexpr std::size_t kMaxGrown = UINT32_MAX;

  std::uint8_t* out_;
  std::size_t capacity_;
  std::size_t pos_ = 0;
  bool overflow_ = false;
  std::vector<std::uint8_t>* grow_ = nullptr;
};

// Maps quality to a percentage of the base tables: 50 gives 100 (the tables as they are), 75 gives
// 50, 10 gives 500, and 100 gives 0, which SetQuantTable lifts to 1.
int QualityScaling(int quality) {
  quality = std::clamp(quality, 1, 100);
  return quality < 50 ? 5000 / quality : 200 - quality * 2;
}

void SetQuantTable(const std::array<std::uint8_t, 64>& base, int scale, std::uint8_t* zigzag) {
  for (int i = 0; i < 64; ++i) {
    // Scales with rounding to nearest: base 16 at scale 50 is (800 + 50) / 100 = 8. The clamp
    // keeps each entry in 1..255, as an 8-bit DQT table needs, and keeps a zero out of the
    // divisors.
    const int t = std::clamp((base[static_cast<std::size_t>(i)] * scale + 50) / 100, 1, 255);
    // Stored at the zig-zag position FZBT gives for natural index i, the order in which DQT is
    // written.
    zigzag[FZBT[static_cast<std::size_t>(i)]] = static_cast<std::uint8_t>(t);
  }
}

void InitQTForAANDCT(const std::uint8_t* zigzag, float* divisors) {
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      const int i = r * 8 + c;
      // Looks the entry up again through FZBT and takes the reciprocal of quantiser times both AAN
      // factors times 8, so the kernel quantises with one multiply.
      divisors[i] = static_cast<float>(
          1.0 / (zigzag[FZBT[static_cast<std::size_t>(i)]] * aanScaleFactor[static_cast<std::size_t>(r)] *
                 aanScaleFactor[static_cast<std::size_t>(c)] * 8.0));
    }
}

template <std::size_t N>
void BuildSTDHuffTab(const std::array<std::uint8_t, 17>& counts, const std::array<std::uint8_t, N>& values,
                     tagHUFFCODE* table) {
  // Canonical codes are consecutive within a length and shifted left for the next length: one code
  // of length 2 and two of length 3 give 00, then 010 and 011. counts[0] is not read.
  unsigned code = 0;
  std::size_t k = 0;
  for (int length = 1; length <= 16; ++length) {
    for (int j = 0; j < counts[static_cast<std::size_t>(length)]; ++j, ++k) {
      // Indexed by symbol value, so a symbol absent from values keeps length 0.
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
  // Length 0x43 = 67 covers the two length bytes, the precision/id byte and 64 entries; id 0 is
  // luma, id 1 chroma, both 8-bit.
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
  // Height goes before width, and Encode limits both to 65535 so they fit these 16-bit fields.
  w.word(static_cast<unsigned>(height));
  w.word(static_cast<unsigned>(width));
  // Three components with ids 1, 2 and 3, each sampled 1x1; Y uses quantisation table 0 and the
  // two chroma components table 1.
  static constexpr std::uint8_t components[] = {0x03, 0x01, 0x11, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01};
  w.bytes(components, sizeof components);
}

template <std::size_t N>
void WriteHuffSegment(Writer& w, std::uint8_t table_id, const std::array<std::uint8_t, 17>& counts,
                      const std::array<std::uint8_t, N>& values) {
  w.word(0xFFC4);
  // The segment length counts itself, the class/id byte, the 16 counts and the N symbol values.
  w.word(static_cast<unsigned>(2 + 1 + 16 + N));
  w.byte(table_id);
  // counts[1..16] give the number of codes of each length, and index 0 is skipped.
  w.bytes(counts.data() + 1, 16);
  w.bytes(values.data(), N);
}

void WriteDHT(Writer& w) {
  // High nibble 0 is DC and 1 is AC; low nibble 0 is luma and 1 chroma, matching the ids SOS
  // names.
  WriteHuffSegment(w, 0x00, STD_DC_Y_NRCODES, STD_DC_Y_VALUES);
  WriteHuffSegment(w, 0x01, STD_DC_UV_NRCODES, STD_DC_UV_VALUES);
  WriteHuffSegment(w, 0x10, STD_AC_Y_NRCODES, STD_AC_Y_VALUES);
  WriteHuffSegment(w, 0x11, STD_AC_UV_NRCODES, STD_AC_UV_VALUES);
}

void WriteSOS(Writer& w) {
  static constexpr std::uint8_t sos[] = {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00,
                                         0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00};
  // Components 1..3 with DC/AC tables 0/0, 1/1 and 1/1, spectral range 0..63 and no successive
  // approximation.
  w.bytes(sos, sizeof sos);
}

// Entropy-coded bits written straight to memory the caller has checked
// holds them; a 0xFF byte is followed by 0x00.
class BitSink {
 public:
  std::uint8_t* at = nullptr;

  // Up to 27 bits, most significant first.
  void put(std::uint32_t value, int count) {
    // Bits above the low pending_ ones are already written and never read again. With pending_
    // below 32 on entry and count at most 27, at most 58 bits are held, which fits the 64-bit
    // accumulator.
    acc_ = (acc_ << count) | value;
    pending_ += count;
    if (pending_ >= 32) {
      pending_ -= 32;
      const auto word = static_cast<std::uint32_t>(acc_ >> pending_);
      // A byte of `word` is 0xFF exactly when that byte of ~word is zero.
      if (((~word - 0x01010101u) & word & 0x80808080u) == 0) {
        // With no 0xFF byte the four bytes go out in one store; otherwise they go byte by byte so
        // emit can stuff.
        const std::uint32_t be =
            (word >> 24) | ((word >> 8) & 0xFF00u) | ((word << 8) & 0xFF0000u) | (word << 24);
        std::memcpy(at, &be, 4);
        at += 4;
      } else {
        for (int shift = 24; shift >= 0; shift -= 8) emit(static_cast<std::uint8_t>(word >> shift));
      }
    }
  }
  // Completes the last byte with 1 bits and writes every whole byte held.
  void flush() {
    // Pads with 1 bits to a byte boundary: with 11 bits held, five 1 bits make 16, and the loop
    // writes two bytes.
    if (pending_ % 8) put((1u << (8 - pending_ % 8)) - 1, 8 - pending_ % 8);
    while (pending_ >= 8) {
      pending_ -= 8;
      emit(static_cast<std::uint8_t>(acc_ >> pending_));
    }
  }

 private:
  void emit(std::uint8_t b) {
    *at++ = b;
    // A 0xFF data byte gets a 0x00 after it, so a decoder does not read it as a marker.
    if (b == 0xFF) *at++ = 0x00;
  }

  std::uint64_t acc_ = 0;
  int pending_ = 0;  // low bits of acc_ not yet written
};

// Per block at most 64 symbols of 27 bits, every byte possibly stuffed:
// under 440 bytes, so three blocks and the held bits stay below this.
constexpr std::size_t kMcuMaxBytes = 1536;

// Number of bits in |v|: 5 is category 3, and 0 is category 0.
inline int category(int v) { return std::bit_width(static_cast<unsigned>(v < 0 ? -v : v)); }

// Amplitude bits of a value of category s.
inline std::uint32_t amplitude(int v, int s) {
  // A negative value is sent as v + 2^s - 1, its ones' complement in s bits: -3 with s = 2 gives
  // 0, bits 00.
  return static_cast<std::uint32_t>(v >= 0 ? v : v + (1 << s) - 1);
}

// `coefficients` in natural order, `nonzero` by zig-zag position.
void CodeBlock(BitSink& out, const std::int16_t* coefficients, std::uint64_t nonzero, const tagHUFFCODE* dc,
               const tagHUFFCODE* ac, int& previous_dc) {
  // The clamp keeps the category within the 12 DC codes, and the predictor moves by the clamped
  // amount, so it tracks what a decoder reconstructs.
  const int diff = std::clamp(coefficients[0] - previous_dc, -2047, 2047);
  previous_dc += diff;
  const int dc_cat = category(diff);
  out.put((static_cast<std::uint32_t>(dc[dc_cat].code) << dc_cat) | amplitude(diff, dc_cat),
          dc[dc_cat].length + dc_cat);

  int previous = 0;
  while (nonzero) {
    // k is the next non-zero zig-zag position, and clearing the lowest set bit moves on to the
    // following one.
    const int k = std::countr_zero(nonzero);
    nonzero &= nonzero - 1;
    int run = k - previous - 1;
    previous = k;
    // Runs of 16 or more zeros go out as ZRL symbols first: positions 1 and 20 give run 0, then
    // run 18, which is coded as one 0xF0 and run 2.
    for (; run >= 16; run -= 16) out.put(ac[0xF0].code, ac[0xF0].length);  // sixteen zeros
    const int v = coefficients[kNaturalOrder[static_cast<std::size_t>(k)]];
    const int cat = category(v);
    const tagHUFFCODE& h = ac[run * 16 + cat];
    out.put((static_cast<std::uint32_t>(h.code) << cat) | amplitude(v, cat), h.length + cat);
  }
  // EOB only when the last non-zero coefficient lies before position 63; an empty mask leaves
  // previous at 0 and codes just EOB.
  if (previous < 63) out.put(ac[0x00].code, ac[0x00].length);
}

}  // namespace

namespace {

int Encode(const BlockKernels& kernels, const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v,
           int width, int height, int quality, int stride, Writer& w) {
  if (!y || !u || !v) return kJpegBadArgument;
  // Sides up to 65535 fit the 16-bit fields of SOF.
  if (width < 2 || height < 2 || width > 65535 || height > 65535 || stride < width) return kJpegBadArgument;

  // The nothrow allocation turns a failure into kJpegNoMemory instead of an exception.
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

  w.word(0xFFD8);
  WriteAPP0(w);
  WriteDQT(w, *info);
  WriteSOF(w, width, height);
  WriteDHT(w);
  WriteSOS(w);

  // Chroma planes use half the luma stride and half the rows and columns, each rounded down.
  const std::ptrdiff_t chroma_stride = stride / 2;
  const int chroma_rows = height / 2;
  const int chroma_cols = width / 2;
  int dc_y = 0, dc_u = 0, dc_v = 0;
  alignas(32) std::int16_t zy[64], zu[64], zv[64];
  std::uint8_t edge_y[64], edge_u[64], edge_v[64];
  // Near the end of the output an MCU is coded here first, then copied
  // with the bound checked.
  std::uint8_t tail[kMcuMaxBytes];
  BitSink bits;
  for (int top = 0; top < height && !w.overflow(); top += 8) {
    for (int left = 0; left < width && !w.overflow(); left += 8) {
      std::uint64_t my = 0, mu = 0, mv = 0;
      // Interior when the 8x8 luma block and the 4x4 chroma region both lie inside their planes,
      // so the kernels read the planes directly.
      if (top + 8 <= height && left + 8 <= width && top / 2 + 4 <= chroma_rows &&
          left / 2 + 4 <= chroma_cols) {
        // Interior block: no edge to repeat.
        const std::ptrdiff_t coff = (top / 2) * chroma_stride + left / 2;
        my = kernels.full(y + static_cast<std::ptrdiff_t>(top) * stride + left, stride, info->YDivisors, zy);
        // The doubled kernel spreads the 4x4 chroma region at (top / 2, left / 2) over a full 8x8
        // block.
        mu = kernels.doubled(u + coff, chroma_stride, info->UVDivisors, zu);
        mv = kernels.doubled(v + coff, chroma_stride, info->UVDivisors, zv);
      } else {
        for (int r = 0; r < 8; ++r) {
          // Rows and columns past the picture repeat its last one.
          const int row = std::min(top + r, height - 1);
          const std::uint8_t* yrow = y + static_cast<std::ptrdiff_t>(row) * stride;
          // Chroma rows and columns come from the clamped luma ones, halved and clamped again,
          // because an odd side leaves the last luma row or column without its own chroma: with
          // width 9, col 8 maps to chroma column 4, clamped to 3.
          const std::ptrdiff_t crow = std::min(row / 2, chroma_rows - 1) * chroma_stride;
          for (int c = 0; c < 8; ++c) {
            const int col = std::min(left + c, width - 1);
            const int ccol = std::min(col / 2, chroma_cols - 1);
            edge_y[r * 8 + c] = yrow[col];
            edge_u[r * 8 + c] = u[crow + ccol];
            edge_v[r * 8 + c] = v[crow + ccol];
          }
        }
        // Edge blocks are gathered already expanded, so all three use the full kernel with stride
        // 8.
        my = kernels.full(edge_y, 8, info->YDivisors, zy);
        mu = kernels.full(edge_u, 8, info->UVDivisors, zu);
        mv = kernels.full(edge_v, 8, info->UVDivisors, zv);
      }
      // With 1536 bytes free the MCU is coded straight into the output; otherwise it goes into
      // tail and is copied with the bound, so an overflow leaves a prefix.
      const bool direct = w.reserve(kMcuMaxBytes);
      bits.at = direct ? w.cursor() : tail;
      CodeBlock(bits, zy, my, info->STD_DC_Y_HT, info->STD_AC_Y_HT, dc_y);
      CodeBlock(bits, zu, mu, info->STD_DC_UV_HT, info->STD_AC_UV_HT, dc_u);
      CodeBlock(bits, zv, mv, info->STD_DC_UV_HT, info->STD_AC_UV_HT, dc_v);
      if (direct)
        w.advance(static_cast<std::size_t>(bits.at - w.cursor()));
      else
        w.bytes(tail, static_cast<std::size_t>(bits.at - tail));
    }
  }
  // The bits still pending after the last MCU are flushed through tail before EOI.
  bits.at = tail;
  bits.flush();
  w.bytes(tail, static_cast<std::size_t>(bits.at - tail));
  w.word(0xFFD9);
  // After an overflow the later writes are dropped, and the result reports it.
  return w.overflow() ? kJpegOutputTooSmall : kJpegOk;
}

}  // namespace

int EncodeYuv420(const BlockKernels& kernels, const std::uint8_t* y, const std::uint8_t* u,
                 const std::uint8_t* v, int width, int height, int quality, int stride, std::uint8_t* output,
                 std::uint32_t* output_length) {
  // The length is read as the capacity only after both pointers are checked.
  if (!output || !output_length) return kJpegBadArgument;
  Writer w(output, *output_length);
  const int coded = Encode(kernels, y, u, v, width, height, quality, stride, w);
  // On any failure *output_length keeps the capacity passed in.
  if (coded == kJpegOk) *output_length = static_cast<std::uint32_t>(w.size());
  return coded;
}

}  // namespace jpeg

int YUV2Jpg(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v, int width, int height,
            int quality, int stride, std::uint8_t* output, std::uint32_t* output_length) {
  // best_kernels picks the block stage at run time.
  return jpeg::EncodeYuv420(jpeg::best_kernels(), y, u, v, width, height, quality, stride, output,
                            output_length);
}

int YUV2Jpg(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v, int width, int height,
            int quality, int stride, std::vector<std::uint8_t>& output) {
  // The writer starts from the vector's current size and grows it as needed.
  jpeg::Writer w(output);
  const int coded = jpeg::Encode(jpeg::best_kernels(), y, u, v, width, height, quality, stride, w);
  // Cuts the vector to the bytes written, since growth can leave it larger.
  if (coded == kJpegOk) output.resize(w.size());
  return coded;
}

}  // namespace norvale::media
