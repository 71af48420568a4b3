#include "media/video/yuv_convert.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "media/cpu_features.h"
#include "media/video/yuv_convert_avx2.h"

namespace norvale::media {

std::int32_t g_crv_tab[256];
std::int32_t g_cbu_tab[256];
std::int32_t g_cgu_tab[256];
std::int32_t g_cgv_tab[256];
std::int32_t g_tab_76309[256];
std::uint8_t g_clp[1024];
bool g_bInitYUV420toRGB24 = false;

void InitYUV420toRGB24() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int i = 0; i < 256; ++i) {
      g_crv_tab[i] = 104597 * (i - 128);
      g_cbu_tab[i] = 132201 * (i - 128);
      g_cgu_tab[i] = 25675 * (i - 128);
      g_cgv_tab[i] = 53279 * (i - 128);
      g_tab_76309[i] = 76309 * (i - 16);
    }
    for (int i = 0; i < 1024; ++i) {
      const int v = i - 384;
      g_clp[i] = static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
    g_bInitYUV420toRGB24 = true;
  });
}

namespace {

// Half a unit so that the 16.16 products round instead of truncating
// (Y 235 then reaches 255).
constexpr std::int32_t kRound = 1 << 15;

inline void put_rgb(std::uint8_t* o, std::int32_t yy, std::int32_t cr, std::int32_t cg, std::int32_t cb) {
  const std::uint8_t* clp = g_clp + 384;
  o[0] = clp[(yy + cr) >> 16];
  o[1] = clp[(yy - cg) >> 16];
  o[2] = clp[(yy + cb) >> 16];
}

// One output row pair (or single row when y1 is null) sharing one chroma row.
void rgb24_rows(const std::uint8_t* y0, const std::uint8_t* y1, const std::uint8_t* u, const std::uint8_t* v,
                int chroma_w, std::uint8_t* o0, std::uint8_t* o1, int width, bool simd) {
  int x = 0;
  if (simd && u && v) x = rgb24_rows_avx2(y0, y1, u, v, o0, o1, width);
  for (int cx = x / 2; x + 1 < width; ++cx, x += 2) {
    const int ci = cx < chroma_w ? cx : chroma_w - 1;
    const int ub = u ? u[ci] : 128;
    const int vb = v ? v[ci] : 128;
    const std::int32_t cr = g_crv_tab[vb] + kRound;
    const std::int32_t cg = g_cgu_tab[ub] + g_cgv_tab[vb] - kRound;
    const std::int32_t cb = g_cbu_tab[ub] + kRound;
    put_rgb(o0 + x * 3, g_tab_76309[y0[x]], cr, cg, cb);
    put_rgb(o0 + x * 3 + 3, g_tab_76309[y0[x + 1]], cr, cg, cb);
    if (y1) {
      put_rgb(o1 + x * 3, g_tab_76309[y1[x]], cr, cg, cb);
      put_rgb(o1 + x * 3 + 3, g_tab_76309[y1[x + 1]], cr, cg, cb);
    }
  }
  if (x < width) {  // odd width: the last column reuses the last chroma sample
    const int ci = chroma_w - 1;
    const int ub = u && ci >= 0 ? u[ci] : 128;
    const int vb = v && ci >= 0 ? v[ci] : 128;
    const std::int32_t cr = g_crv_tab[vb] + kRound;
    const std::int32_t cg = g_cgu_tab[ub] + g_cgv_tab[vb] - kRound;
    const std::int32_t cb = g_cbu_tab[ub] + kRound;
    put_rgb(o0 + x * 3, g_tab_76309[y0[x]], cr, cg, cb);
    if (y1) put_rgb(o1 + x * 3, g_tab_76309[y1[x]], cr, cg, cb);
  }
}

// Rows [first, last) of the picture; first is even so each row pair shares
// one chroma row.
void rgb24_band(const YuvPlanes& in, std::uint8_t* out, int width, int height, int first, int last,
                bool simd) {
  const int chroma_w = width / 2;
  const int chroma_h = height / 2;
  const bool has_chroma = chroma_w > 0 && chroma_h > 0;
  const std::size_t row = static_cast<std::size_t>(width) * 3;
  for (int y = first; y < last; y += 2) {
    const int cy = y / 2 < chroma_h ? y / 2 : chroma_h - 1;
    const std::uint8_t* u = has_chroma ? in.u + static_cast<std::ptrdiff_t>(cy) * in.uv_stride : nullptr;
    const std::uint8_t* v = has_chroma ? in.v + static_cast<std::ptrdiff_t>(cy) * in.uv_stride : nullptr;
    const std::uint8_t* y0 = in.y + static_cast<std::ptrdiff_t>(y) * in.y_stride;
    const std::uint8_t* y1 = y + 1 < height ? y0 + in.y_stride : nullptr;
    std::uint8_t* o0 = out + static_cast<std::size_t>(y) * row;
    rgb24_rows(y0, y1, u, v, has_chroma ? chroma_w : 0, o0, o0 + row, width, simd);
  }
}

// One process-wide thread that helps convert large pictures: the caller and
// the helper take bands of rows in turn until none is left. The conversion
// is memory- and arithmetic-bound while the caller's decoder threads sit
// idle. A helper that has not woken by the time the caller ran out of bands
// is not waited for, and a caller that finds the helper taken (a picture on
// another thread) converts alone, so nobody waits on work they could do.
class BandHelper {
 public:
  static BandHelper& instance() {
    static BandHelper helper;
    return helper;
  }

  ~BandHelper() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  // Calls band(i) once for each i in [0, bands), some of them on the helper;
  // returns when all are done. False (nothing run) when the helper is taken.
  bool run(int bands, const std::function<void(int)>& band) {
    std::unique_lock owner(owner_, std::try_to_lock);
    if (!owner.owns_lock()) return false;
    next_.store(0, std::memory_order_relaxed);
    Job job{bands, &band};
    {
      std::lock_guard lock(mutex_);
      if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
      job_ = &job;
      taken_ = false;
    }
    wake_.notify_all();
    take_bands(job);
    std::unique_lock lock(mutex_);
    if (!taken_) {
      job_ = nullptr;  // the helper never started: nothing of it to wait for
      return true;
    }
    wake_.wait(lock, [this] { return job_ == nullptr; });  // the helper ends the job it took
    return true;
  }

 private:
  struct Job {
    int bands;
    const std::function<void(int)>* band;
  };

  BandHelper() = default;

  void take_bands(const Job& job) {
    for (int i = next_.fetch_add(1, std::memory_order_relaxed); i < job.bands;
         i = next_.fetch_add(1, std::memory_order_relaxed))
      (*job.band)(i);
  }

  void loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || (job_ && !taken_); });
      if (stop_) return;
      const Job* job = job_;
      taken_ = true;
      lock.unlock();
      take_bands(*job);
      lock.lock();
      job_ = nullptr;
      wake_.notify_all();
    }
  }

  std::mutex owner_;  // held by the one caller whose picture is being shared
  std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<int> next_{0};
  const Job* job_ = nullptr;
  bool taken_ = false;
  bool stop_ = false;
  std::thread thread_;
};

// Below this a hand-over costs more than the help is worth.
constexpr long kSharePixels = 1L << 18;
constexpr int kBandRows = 16;

}  // namespace

void yuv420torgb24_c(const YuvPlanes& in, std::uint8_t* out, int width, int height, Rgb24Path path) {
  InitYUV420toRGB24();
  const bool fast = path == Rgb24Path::kFastest;
  const bool simd = fast && cpu_has_avx2();
  if (fast && static_cast<long>(width) * height >= kSharePixels) {
    const std::function<void(int)> band = [&](int i) {
      const int first = i * kBandRows;
      rgb24_band(in, out, width, height, first, std::min(first + kBandRows, height), simd);
    };
    if (BandHelper::instance().run((height + kBandRows - 1) / kBandRows, band)) return;
  }
  rgb24_band(in, out, width, height, 0, height, simd);
}

Rgb565Tables::Rgb565Tables() {
  for (int c = 0; c < 256; ++c) {
    const double d = c - 128;
    cb_b_[static_cast<std::size_t>(c)] = static_cast<std::int32_t>(d * 1.772);
    cb_g_[static_cast<std::size_t>(c)] = static_cast<std::int32_t>(d * 0.34414);
    cr_g_[static_cast<std::size_t>(c)] = static_cast<std::int32_t>(d * 0.71414);
    cr_r_[static_cast<std::size_t>(c)] = static_cast<std::int32_t>(d * 1.402);
  }
  for (int i = 0; i < 768; ++i) {
    const int x = i - 256;
    const auto idx = static_cast<std::size_t>(i);
    if (x < 0) {
      r_[idx] = g_[idx] = b_[idx] = 0;
    } else if (x <= 255) {
      r_[idx] = static_cast<std::uint16_t>((x << 8) & 0xF800);
      g_[idx] = static_cast<std::uint16_t>((x << 3) & 0x07E0);
      b_[idx] = static_cast<std::uint16_t>(x >> 3);
    } else {
      r_[idx] = 0xF800;
      g_[idx] = 0x07E0;
      b_[idx] = 0x001F;
    }
  }
}

void Rgb565Tables::DisplayYUV_16(const YuvPlanes& in, std::uint8_t* out, int width, int height) const {
  const int chroma_w = width / 2;
  const int chroma_h = height / 2;
  const bool has_chroma = chroma_w > 0 && chroma_h > 0;
  for (int y = 0; y < height; ++y) {
    const int cy = y / 2 < chroma_h ? y / 2 : chroma_h - 1;
    const std::uint8_t* yr = in.y + static_cast<std::ptrdiff_t>(y) * in.y_stride;
    const std::uint8_t* ur = has_chroma ? in.u + static_cast<std::ptrdiff_t>(cy) * in.uv_stride : nullptr;
    const std::uint8_t* vr = has_chroma ? in.v + static_cast<std::ptrdiff_t>(cy) * in.uv_stride : nullptr;
    std::uint8_t* o = out + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 2;
    for (int x = 0; x < width; ++x) {
      const int cx = x / 2 < chroma_w ? x / 2 : chroma_w - 1;
      const auto ub = static_cast<std::size_t>(ur ? ur[cx] : 128);
      const auto vb = static_cast<std::size_t>(vr ? vr[cx] : 128);
      const std::uint16_t p = pixel(yr[x], cr_r_[vb], cb_g_[ub] + cr_g_[vb], cb_b_[ub]);
      o[x * 2] = static_cast<std::uint8_t>(p & 0xFF);
      o[x * 2 + 1] = static_cast<std::uint8_t>(p >> 8);
    }
  }
}

}  // namespace norvale::media
