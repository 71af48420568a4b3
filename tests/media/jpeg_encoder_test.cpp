// The JPEG encoder: byte layout, tables, bounds, and its files read back by
// libjpeg's djpeg and ImageMagick.
#include "media/jpeg/jpeg_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "audio_peer.h"
#include "media/jpeg/jpeg_block.h"
#include "media/jpeg/jpeg_tables.h"
#include "support/temp_dir.h"

namespace norvale::media {
namespace {

using test::Bytes;

// Planes sit back to back in one buffer: Y is width * height, U and V each (width / 2) * (height /
// 2), rounded down; at 100x62 U starts at 6200, V at 7750, and the buffer holds 9300 bytes.
struct Picture {
  int width = 0, height = 0;
  Bytes data;  // I420
  const std::uint8_t* y() const { return data.data(); }
  const std::uint8_t* u() const { return data.data() + width * height; }
  const std::uint8_t* v() const { return data.data() + width * height + (width / 2) * (height / 2); }
};

Picture flat(int w, int h, std::uint8_t value) {
  // 128 in every plane is mid-grey with neutral chroma, which the flat tests rely on.
  return {w, h, Bytes(static_cast<std::size_t>(w * h + 2 * (w / 2) * (h / 2)), value)};
}

Picture noise(int w, int h, unsigned seed) {
  Picture p = flat(w, h, 0);
  std::mt19937 rng(seed);
  // A fixed seed makes the same picture on each run; each byte takes the low eight bits of a draw.
  for (auto& b : p.data) b = static_cast<std::uint8_t>(rng());
  return p;
}

Bytes encode(const Picture& p, int quality, std::uint32_t capacity = 0, int* result = nullptr) {
  // The default of 16 bytes per pixel plus 4096 leaves room for every picture the tests encode
  // successfully; the stride passed is the width.
  if (capacity == 0) capacity = static_cast<std::uint32_t>(p.width * p.height * 16 + 4096);
  Bytes out(capacity);
  std::uint32_t len = capacity;
  const int r = YUV2Jpg(p.y(), p.u(), p.v(), p.width, p.height, quality, p.width, out.data(), &len);
  if (result) *result = r;
  // Any error gives an empty result, with the code kept in *result when asked; on success len is
  // the written size and the buffer is cut to it.
  if (r != kJpegOk) return {};
  out.resize(len);
  return out;
}

TEST(JpegEncoder, HeaderSegmentsAtQuality75) {
  const Picture p = flat(1280, 720, 128);
  const Bytes jpg = encode(p, 75);
  // Header layout, in bytes: SOI 2, APP0 18, two DQT of 69, SOF0 19, two DC DHT of 33, two AC DHT
  // of 183 and SOS 14 add up to 623.
  ASSERT_GT(jpg.size(), 623u);
  const Bytes head(jpg.begin(), jpg.begin() + 20);
  EXPECT_EQ(head, (Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',
                         0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00}));
  // DQT: luminance then chrominance, zig-zag order.
  EXPECT_EQ(Bytes(jpg.begin() + 20, jpg.begin() + 25), (Bytes{0xFF, 0xDB, 0x00, 0x43, 0x00}));
  // Scale 50 is 200 - 2 * 75; entries round half up, so 99 gives 49.5 and then 50, and 17 gives
  // 8.5 and then 9.
  EXPECT_EQ(jpg[25], 8);        // 16 at scale 50
  EXPECT_EQ(jpg[25 + 63], 50);  // 99 at scale 50
  EXPECT_EQ(Bytes(jpg.begin() + 89, jpg.begin() + 94), (Bytes{0xFF, 0xDB, 0x00, 0x43, 0x01}));
  EXPECT_EQ(jpg[94], 9);  // 17 at scale 50
  EXPECT_EQ(jpg[94 + 63], 50);
  // SOF0: 720 then 1280, three components sampled 1x1.
  EXPECT_EQ(Bytes(jpg.begin() + 158, jpg.begin() + 177),
            (Bytes{0xFF, 0xC0, 0x00, 0x11, 0x08, 0x02, 0xD0, 0x05, 0x00, 0x03, 0x01, 0x11, 0x00, 0x02, 0x11,
                   0x01, 0x03, 0x11, 0x01}));
  // DHT: four segments, 432 bytes, in DC Y, DC UV, AC Y, AC UV order.
  EXPECT_EQ(Bytes(jpg.begin() + 177, jpg.begin() + 182), (Bytes{0xFF, 0xC4, 0x00, 0x1F, 0x00}));
  EXPECT_EQ(Bytes(jpg.begin() + 210, jpg.begin() + 215), (Bytes{0xFF, 0xC4, 0x00, 0x1F, 0x01}));
  EXPECT_EQ(Bytes(jpg.begin() + 243, jpg.begin() + 248), (Bytes{0xFF, 0xC4, 0x00, 0xB5, 0x10}));
  EXPECT_EQ(Bytes(jpg.begin() + 426, jpg.begin() + 431), (Bytes{0xFF, 0xC4, 0x00, 0xB5, 0x11}));
  // Spectral selection 0 to 63 with no successive approximation: a single baseline scan, whose
  // entropy data starts at byte 623.
  EXPECT_EQ(Bytes(jpg.begin() + 609, jpg.begin() + 623),
            (Bytes{0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00}));
}

TEST(JpegEncoder, QualityIsClampedAndScalesTheTables) {
  struct Case {
    int quality;
    std::uint8_t first_luma, last_chroma;
  };
  const Case cases[] = {{0, 255, 255}, {-5, 255, 255}, {1, 255, 255}, {50, 16, 99},
                        {75, 8, 50},   {100, 1, 1},    {150, 1, 1}};
  const Picture p = flat(16, 16, 128);
  for (const auto& c : cases) {
    const Bytes jpg = encode(p, c.quality);
    ASSERT_FALSE(jpg.empty()) << c.quality;
    EXPECT_EQ(jpg[25], c.first_luma) << c.quality;
    EXPECT_EQ(jpg[94 + 63], c.last_chroma) << c.quality;
  }
}

TEST(JpegEncoder, FlatGreyCodesOnlyDcZeroAndEndOfBlock) {
  // Per MCU: Y DC "00", Y EOB "1010", Cb DC "00", EOB "00", Cr DC "00", EOB "00";
  // two MCUs are 28 bits, padded with four 1 bits.
  const Bytes jpg = encode(flat(16, 8, 128), 75);
  ASSERT_EQ(jpg.size(), 623u + 4 + 2);
  // The 28 bits 0010 1000 0000 00 twice, plus 1111, give 0x28 0x00 0xA0 0x0F before the EOI
  // marker.
  EXPECT_EQ(Bytes(jpg.begin() + 623, jpg.end()), (Bytes{0x28, 0x00, 0xA0, 0x0F, 0xFF, 0xD9}));
}

TEST(JpegEncoder, StuffsEveryFfByteAndEndsWithEoi) {
  const Bytes jpg = encode(noise(64, 48, 7), 90);
  ASSERT_GT(jpg.size(), 625u);
  EXPECT_EQ(jpg[jpg.size() - 2], 0xFF);
  EXPECT_EQ(jpg[jpg.size() - 1], 0xD9);
  int stuffed = 0;
  // Only entropy data is searched: from the end of the 623-byte header up to the final FF D9.
  for (std::size_t i = 623; i + 2 < jpg.size(); ++i) {
    if (jpg[i] != 0xFF) continue;
    ASSERT_EQ(jpg[i + 1], 0x00) << i;
    ++stuffed;
  }
  EXPECT_GT(stuffed, 0);
}

TEST(JpegEncoder, RefusesOutputThatDoesNotFit) {
  // Noise at quality 100 and full-resolution chroma needs more than the
  // 1.5 bytes per pixel that callers size for.
  const Picture p = noise(256, 128, 11);
  const Bytes whole = encode(p, 100);
  ASSERT_FALSE(whole.empty());
  // 256 * 128 * 3 / 2 = 49152 bytes.
  const auto one_and_half = static_cast<std::uint32_t>(256 * 128 * 3 / 2);
  ASSERT_GT(whole.size(), one_and_half);

  // Capacities of 1.5 bytes per pixel, one byte short of the real size, 100 and 0 must all fail
  // the same way.
  for (std::uint32_t capacity : {one_and_half, static_cast<std::uint32_t>(whole.size() - 1), 100u, 0u}) {
    Bytes out(capacity + 64, 0xEE);
    std::uint32_t len = capacity;
    EXPECT_EQ(YUV2Jpg(p.y(), p.u(), p.v(), 256, 128, 100, 256, out.data(), &len), kJpegOutputTooSmall)
        << capacity;
    // A failed call leaves len as it was and writes nothing past the capacity, which the 0xEE
    // guard bytes show.
    EXPECT_EQ(len, capacity);
    for (std::size_t i = capacity; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << capacity;
  }
  std::uint32_t exact = static_cast<std::uint32_t>(whole.size());
  Bytes out(exact);
  EXPECT_EQ(YUV2Jpg(p.y(), p.u(), p.v(), 256, 128, 100, 256, out.data(), &exact), kJpegOk);
  // Exactly the needed capacity is enough, and the bytes match the earlier run, so output is the
  // same for the same input.
  EXPECT_EQ(out, whole);
}

TEST(JpegEncoder, RejectsBadArguments) {
  const Picture p = flat(16, 16, 128);
  Bytes out(4096);
  struct Case {
    int width, height, stride;
  };
  // Zero width, zero height, width 1 (whose half-width chroma plane is 0 samples wide), a stride
  // below the width, and 70000, more than SOF0's 16-bit width field can hold.
  const Case cases[] = {{0, 16, 16}, {16, 0, 16}, {1, 16, 16}, {16, 16, 15}, {70000, 16, 70000}};
  for (const auto& c : cases) {
    std::uint32_t len = 4096;
    EXPECT_EQ(YUV2Jpg(p.y(), p.u(), p.v(), c.width, c.height, 75, c.stride, out.data(), &len),
              kJpegBadArgument);
    EXPECT_EQ(len, 4096u);
  }
  std::uint32_t len = 4096;
  EXPECT_EQ(YUV2Jpg(nullptr, p.u(), p.v(), 16, 16, 75, 16, out.data(), &len), kJpegBadArgument);
  EXPECT_EQ(YUV2Jpg(p.y(), p.u(), p.v(), 16, 16, 75, 16, nullptr, &len), kJpegBadArgument);
  EXPECT_EQ(YUV2Jpg(p.y(), p.u(), p.v(), 16, 16, 75, 16, out.data(), nullptr), kJpegBadArgument);
}

// ---- Block stage: the AVX2 form against the plain one ----

struct BlockResult {
  std::int16_t coefficients[64];  // natural order
  // Bit k set when the coefficient at zig-zag position k is nonzero, for k from 1; the check below
  // expects bit 0, the DC, to stay clear.
  std::uint64_t mask;             // by zig-zag position
};

BlockResult run_block(jpeg::BlockFn fn, const std::uint8_t* src, std::ptrdiff_t stride,
                      const float* divisors) {
  // Zeroing first makes any coefficient a kernel leaves unwritten show up as 0 in the comparison.
  BlockResult r{};
  r.mask = fn(src, stride, divisors, r.coefficients);
  return r;
}

TEST(JpegBlocks, Avx2GivesThePlainCoefficients) {
  jpeg::BlockKernels avx2;
  if (!jpeg::avx2_kernels(avx2)) GTEST_SKIP() << "processor without AVX2";
  const jpeg::BlockKernels plain = jpeg::plain_kernels();
  std::mt19937 rng(3);

  struct Divisors {
    const char* name;
    float value[64];
  };
  std::vector<Divisors> tables(3);
  tables[0].name = "magnifying: coefficients past +-1023 get clamped";
  tables[1].name = "coarse";
  // A flat block's DC lands exactly halfway between integers (64 * d * 1.5 / 64).
  tables[2].name = "halves";
  for (int i = 0; i < 64; ++i) {
    tables[0].value[i] = 4.0f;
    // Each entry is the reciprocal of eight times a step between 20 and 219.
    tables[1].value[i] = 1.0f / static_cast<float>(8 * (20 + rng() % 200));
    tables[2].value[i] = 1.5f / 64;
  }

  std::vector<Bytes> blocks;  // 8x8, stride 8
  // Flat blocks at levels 0, 127, 128, 129 and 255 are indices 0 to 4.
  for (int level : {0, 127, 128, 129, 255}) blocks.push_back(Bytes(64, static_cast<std::uint8_t>(level)));
  Bytes checker(64);
  // Row plus column parity decides each sample: a checkerboard of 0 and 255.
  for (int i = 0; i < 64; ++i) checker[static_cast<std::size_t>(i)] = ((i / 8 + i) % 2) ? 255 : 0;
  blocks.push_back(checker);
  for (int n = 0; n < 200; ++n) {
    Bytes b(64);
    // Odd blocks use the full byte range; even ones stay between 100 and 139.
    for (auto& x : b) x = static_cast<std::uint8_t>(n % 2 ? rng() : 100 + rng() % 40);
    blocks.push_back(b);
  }

  for (const auto& t : tables) {
    SCOPED_TRACE(t.name);
    for (std::size_t n = 0; n < blocks.size(); ++n) {
      for (bool doubled : {false, true}) {
        SCOPED_TRACE("block " + std::to_string(n) + (doubled ? " doubled" : " full"));
        const auto fn_plain = doubled ? plain.doubled : plain.full;
        const auto fn_avx2 = doubled ? avx2.doubled : avx2.full;
        const BlockResult a = run_block(fn_plain, blocks[n].data(), 8, t.value);
        const BlockResult b = run_block(fn_avx2, blocks[n].data(), 8, t.value);
        ASSERT_EQ(0, std::memcmp(a.coefficients, b.coefficients, sizeof a.coefficients));
        ASSERT_EQ(a.mask, b.mask);
        std::uint64_t expected_mask = 0;
        for (std::size_t k = 1; k < 64; ++k) {
          const int value = a.coefficients[jpeg::kNaturalOrder[k]];
          // Every AC coefficient must stay within plus or minus 1023 and match the mask position
          // by position.
          ASSERT_LE(std::abs(value), 1023);
          if (value != 0) expected_mask |= std::uint64_t{1} << k;
        }
        ASSERT_EQ(a.mask, expected_mask);
      }
    }
  }
  // The tie cases: d = +1 gives 1.5, up to 2; d = -1 gives -1.5, up to -1.
  EXPECT_EQ(run_block(plain.full, blocks[3].data(), 8, tables[2].value).coefficients[0], 2);
  // Level 127 gives d = -1 and -1.5, which rounds up to -1; level 129 gives 1.5 and rounds to 2,
  // so ties go towards positive infinity.
  EXPECT_EQ(run_block(plain.full, blocks[1].data(), 8, tables[2].value).coefficients[0], -1);
  // A full-scale checkerboard, magnified, exceeds the AC range.
  const BlockResult clamped = run_block(plain.full, checker.data(), 8, tables[0].value);
  EXPECT_TRUE(std::any_of(clamped.coefficients + 1, clamped.coefficients + 64,
                          [](int x) { return std::abs(x) == 1023; }));
  // The DC has its own limit: 64 * (-128) * 4 = -32768 is held at -2047.
  EXPECT_EQ(run_block(plain.full, blocks[0].data(), 8, tables[0].value).coefficients[0], -2047);
}

TEST(JpegBlocks, BothBlockStagesWriteTheSameFiles) {
  jpeg::BlockKernels avx2;
  if (!jpeg::avx2_kernels(avx2)) GTEST_SKIP() << "processor without AVX2";
  struct Case {
    int width, height, quality;
  };
  // Odd sides take the padded path; 100 pushes coefficients to the clamp.
  const Case cases[] = {{64, 48, 75}, {100, 62, 50}, {37, 21, 100}, {16, 8, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " q" + std::to_string(c.quality));
    const Picture p = noise(c.width, c.height, 17);
    const std::uint32_t capacity = static_cast<std::uint32_t>(c.width * c.height * 16 + 4096);
    Bytes a(capacity), b(capacity);
    std::uint32_t la = capacity, lb = capacity;
    ASSERT_EQ(jpeg::EncodeYuv420(jpeg::plain_kernels(), p.y(), p.u(), p.v(), c.width, c.height, c.quality,
                                 c.width, a.data(), &la),
              kJpegOk);
    ASSERT_EQ(
        jpeg::EncodeYuv420(avx2, p.y(), p.u(), p.v(), c.width, c.height, c.quality, c.width, b.data(), &lb),
        kJpegOk);
    a.resize(la);
    b.resize(lb);
    // The two files must match byte for byte, not just decode alike.
    EXPECT_EQ(a, b);
  }
}

// ---- Against libjpeg (djpeg) and ImageMagick ----

std::string capture(const std::string& cmd) {
  std::string out;
  FILE* f = popen(cmd.c_str(), "r");
  // A command that cannot be started gives an empty string; callers append 2>&1, so an error
  // message shows up as a mismatch.
  if (!f) return out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, f)) out += buf;
  pclose(f);
  return out;
}

// Reads a binary PGM (P5) written by djpeg.
bool read_pgm(const std::filesystem::path& path, int& w, int& h, Bytes& pixels) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> w >> h >> maxval;
  // Consumes the one whitespace byte after maxval, so the binary samples are read from their first
  // byte.
  in.get();
  if (magic != "P5" || maxval != 255 || w <= 0 || h <= 0) return false;
  pixels.resize(static_cast<std::size_t>(w * h));
  in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  // Fails when the file holds fewer samples than width * height.
  return static_cast<std::size_t>(in.gcount()) == pixels.size();
}

double psnr(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  double se = 0;
  // The operands are promoted to int before subtracting, so the difference keeps its sign and does
  // not wrap.
  for (std::size_t i = 0; i < n; ++i) se += (a[i] - b[i]) * (a[i] - b[i]);
  // Identical inputs give 99 dB instead of dividing by zero.
  if (se == 0) return 99.0;
  return 10 * std::log10(255.0 * 255.0 * static_cast<double>(n) / se);
}

Picture ffmpeg_picture(const std::filesystem::path& dir, int w, int h) {
  const auto file = dir / "src.yuv";
  Picture p{w, h, {}};
  if (!test::run_ffmpeg("-f lavfi -i testsrc2=size=" + std::to_string(w) + "x" + std::to_string(h) +
                        " -frames:v 1 -pix_fmt yuv420p -f rawvideo " + test::quoted(file)))
    return p;
  p.data = test::read_file(file);
  return p;
}

TEST(JpegPeer, LibjpegAndImageMagickReadOurFiles) {
  struct Case {
    int width, height, quality;
    double luma_psnr_floor;
  };
  // Sides that are not multiples of 8 take the padded path.
  const Case cases[] = {{320, 240, 25, 31.0},
                        {320, 240, 50, 34.0},
                        {320, 240, 75, 38.0},
                        {320, 240, 95, 48.0},
                        {100, 62, 75, 32.0}};
  norvale::test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " q" + std::to_string(c.quality));
    const Picture p = ffmpeg_picture(dir.path(), c.width, c.height);
    // Same layout as Picture: at 100x62 that is 6200 + 2 * 50 * 31 = 9300 bytes.
    ASSERT_EQ(p.data.size(),
              static_cast<std::size_t>(c.width * c.height + 2 * (c.width / 2) * (c.height / 2)));
    const Bytes jpg = encode(p, c.quality);
    ASSERT_FALSE(jpg.empty());
    const auto file = dir.path() / "ours.jpg";
    test::write_file(file, jpg.data(), jpg.size());

    const auto gray = dir.path() / "y.pgm";
    // djpeg decodes only the luma into a PGM, compared with the source Y plane.
    ASSERT_EQ(std::system(("djpeg -grayscale -pnm -outfile " + test::quoted(gray) + " " + test::quoted(file) +
                           " 2>&1")
                              .c_str()),
              0);
    int w = 0, h = 0;
    Bytes luma;
    ASSERT_TRUE(read_pgm(gray, w, h, luma));
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    const double db = psnr(p.y(), luma.data(), luma.size());
    std::printf("JPEG %dx%d q%d: luma PSNR %.1f dB, %zu bytes\n", c.width, c.height, c.quality, db,
                jpg.size());
    EXPECT_GT(db, c.luma_psnr_floor);

    const std::string info =
        capture("identify -format '%w %h %[jpeg:sampling-factor] %Q' " + test::quoted(file) + " 2>&1");
    // identify must report the size, 1x1 sampling for each component and a quality estimate equal
    // to the one requested.
    EXPECT_EQ(info, std::to_string(c.width) + " " + std::to_string(c.height) + " 1x1,1x1,1x1 " +
                        std::to_string(c.quality));

    // Chroma comes back at full resolution, each source sample repeated over 2x2.
    const auto yuv = dir.path() / "back.yuv";
    ASSERT_TRUE(
        test::run_ffmpeg("-i " + test::quoted(file) + " -pix_fmt yuvj444p -f rawvideo " + test::quoted(yuv)));
    const Bytes planes = test::read_file(yuv);
    ASSERT_EQ(planes.size(), static_cast<std::size_t>(c.width * c.height * 3));
    for (int plane = 1; plane <= 2; ++plane) {
      const std::uint8_t* src = plane == 1 ? p.u() : p.v();
      Bytes expected(static_cast<std::size_t>(c.width * c.height));
      for (int r = 0; r < c.height; ++r)
        for (int col = 0; col < c.width; ++col)
          expected[static_cast<std::size_t>(r * c.width + col)] =
              src[std::min(r / 2, c.height / 2 - 1) * (c.width / 2) + std::min(col / 2, c.width / 2 - 1)];
      const double chroma_db =
          psnr(expected.data(), planes.data() + plane * c.width * c.height, expected.size());
      // The chrominance table quantises more coarsely than the luminance one.
      EXPECT_GT(chroma_db, c.luma_psnr_floor - 3.0) << "plane " << plane;
    }
    // ImageMagick must also turn the file into a PNG without an error exit.
    EXPECT_EQ(
        std::system(("convert " + test::quoted(file) + " " + test::quoted(dir.path() / "back.png") + " 2>&1")
                        .c_str()),
        0);
  }
}

}  // namespace
}  // namespace norvale::media
