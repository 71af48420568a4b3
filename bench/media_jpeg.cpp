// deps: norvale::media jpeg
// Our JPEG encoder on a 1920x1080 picture against libjpeg-turbo at the same
// quality (75): with the same full-resolution chroma (the same coefficients
// to code), and with its usual 4:2:0 from the same planes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "media/jpeg/jpeg_encoder.h"
#include "support/ratio_main.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kQuality = 75;

struct Picture {
  std::vector<std::uint8_t> y, u, v;
  std::vector<std::uint8_t> ycc444;  // interleaved, chroma repeated, for the 4:4:4 reference
};

// A camera-like scene: gradients, edges and a little sensor noise.
const Picture& picture() {
  static const Picture p = [] {
    Picture pic;
    pic.y.resize(kWidth * kHeight);
    pic.u.resize(kWidth / 2 * kHeight / 2);
    pic.v.resize(pic.u.size());
    std::mt19937 rng(5);
    for (int r = 0; r < kHeight; ++r)
      for (int c = 0; c < kWidth; ++c) {
        int value = (c * 200 / kWidth) + ((r / 60 + c / 80) % 2) * 40 + static_cast<int>(rng() % 9);
        pic.y[static_cast<std::size_t>(r * kWidth + c)] = static_cast<std::uint8_t>(value);
      }
    for (int r = 0; r < kHeight / 2; ++r)
      for (int c = 0; c < kWidth / 2; ++c) {
        pic.u[static_cast<std::size_t>(r * kWidth / 2 + c)] =
            static_cast<std::uint8_t>(96 + (c * 64) / (kWidth / 2));
        pic.v[static_cast<std::size_t>(r * kWidth / 2 + c)] =
            static_cast<std::uint8_t>(160 - (r * 64) / (kHeight / 2));
      }
    pic.ycc444.resize(static_cast<std::size_t>(kWidth * kHeight * 3));
    for (int r = 0; r < kHeight; ++r)
      for (int c = 0; c < kWidth; ++c) {
        auto* px = &pic.ycc444[static_cast<std::size_t>((r * kWidth + c) * 3)];
        px[0] = pic.y[static_cast<std::size_t>(r * kWidth + c)];
        px[1] = pic.u[static_cast<std::size_t>(r / 2 * kWidth / 2 + c / 2)];
        px[2] = pic.v[static_cast<std::size_t>(r / 2 * kWidth / 2 + c / 2)];
      }
    return pic;
  }();
  return p;
}

void BM_Jpeg_Ours(benchmark::State& state) {
  const Picture& p = picture();
  std::vector<std::uint8_t> out(kWidth * kHeight * 3 / 2);
  std::uint32_t len = 0;
  for (auto _ : state) {
    len = static_cast<std::uint32_t>(out.size());
    if (norvale::media::YUV2Jpg(p.y.data(), p.u.data(), p.v.data(), kWidth, kHeight, kQuality, kWidth,
                                out.data(), &len) != 0)
      return state.SkipWithError("encode failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = len;
}

// One libjpeg-turbo compression of YCbCr at our size and quality into
// memory: `configure` adjusts the defaults, `feed` hands over the next rows.
// The bytes written.
template <class Configure, class Feed>
unsigned long TurboCompress(Configure configure, Feed feed) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* mem = nullptr;
  unsigned long len = 0;
  jpeg_mem_dest(&cinfo, &mem, &len);
  cinfo.image_width = kWidth;
  cinfo.image_height = kHeight;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_YCbCr;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, kQuality, TRUE);
  configure(cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) feed(cinfo);
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  benchmark::DoNotOptimize(mem);
  std::free(mem);
  return len;
}

// libjpeg-turbo: YCbCr in, every component sampled 1x1 like ours.
void BM_Jpeg_Turbo444(benchmark::State& state) {
  const Picture& p = picture();
  unsigned long len = 0;
  for (auto _ : state) {
    len = TurboCompress(
        [](jpeg_compress_struct& cinfo) {
          for (int i = 0; i < 3; ++i) cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
        },
        [&p](jpeg_compress_struct& cinfo) {
          JSAMPROW row =
              const_cast<JSAMPROW>(&p.ycc444[static_cast<std::size_t>(cinfo.next_scanline) * kWidth * 3]);
          jpeg_write_scanlines(&cinfo, &row, 1);
        });
  }
  state.counters["bytes"] = static_cast<double>(len);
}

// libjpeg-turbo from the same I420 planes as raw data, 4:2:0.
void BM_Jpeg_Turbo420(benchmark::State& state) {
  const Picture& p = picture();
  unsigned long len = 0;
  std::vector<JSAMPROW> yrows(16), urows(8), vrows(8);
  for (auto _ : state) {
    len = TurboCompress(
        [](jpeg_compress_struct& cinfo) {
          cinfo.raw_data_in = TRUE;
          cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = 2;
        },
        [&](jpeg_compress_struct& cinfo) {
          // The last band runs past the picture (1080 is not a multiple of
          // 16): its extra rows repeat the last real one.
          for (int i = 0; i < 16; ++i) {
            const std::size_t row =
                std::min<std::size_t>(cinfo.next_scanline + static_cast<std::size_t>(i), kHeight - 1);
            yrows[static_cast<std::size_t>(i)] = const_cast<JSAMPROW>(&p.y[row * kWidth]);
          }
          for (int i = 0; i < 8; ++i) {
            const std::size_t row =
                std::min<std::size_t>(cinfo.next_scanline / 2 + static_cast<std::size_t>(i), kHeight / 2 - 1);
            urows[static_cast<std::size_t>(i)] = const_cast<JSAMPROW>(&p.u[row * kWidth / 2]);
            vrows[static_cast<std::size_t>(i)] = const_cast<JSAMPROW>(&p.v[row * kWidth / 2]);
          }
          JSAMPARRAY planes[3] = {yrows.data(), urows.data(), vrows.data()};
          jpeg_write_raw_data(&cinfo, planes, 16);
        });
  }
  state.counters["bytes"] = static_cast<double>(len);
}

}  // namespace

BENCHMARK(BM_Jpeg_Turbo444)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jpeg_Turbo420)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jpeg_Ours)->Unit(benchmark::kMillisecond);

NORVALE_BENCH_RATIOS({{"BM_Jpeg_Ours", "BM_Jpeg_Turbo444"}, {"BM_Jpeg_Ours", "BM_Jpeg_Turbo420"}});
