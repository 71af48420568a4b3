// deps: norvale::media
// Four 1080p25 H.264 streams through four player pipelines pinned to two
// cores, fed at the camera's pace. Figures, each a ratio: the pipelines' CPU
// time over wall time, their CPU time over that of four bare SEVideo_
// decoders decoding the same frames on the same cores, pictures handed to
// the view over pictures sent, and the 99th percentile of the time from a
// frame's intake to its picture's hand-over over one frame interval (goal
// at most 1). The reference runs first so that its figure is there when the
// pipelines report. The stream is made with the ffmpeg command-line tool at
// start.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include "media/c_handle.h"
#include "media/pipeline/av_head.h"
#include "media/pipeline/yf_handle_av_data.h"
#include "media/video/se_video.h"
#include "support/h264_stream.h"
#include "support/interleave.h"
#include "support/ratio_main.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using SteadyClock = std::chrono::steady_clock;

constexpr int kStreams = 4;
constexpr int kFrames = 75;  // 3 s at 25 fps
constexpr int kFrameMs = 40;

// The test stream's access units, each also framed with its head as a
// camera sends it.
struct Stream {
  Stream() {
    for (std::size_t i = 0; i < units.size(); ++i) {
      const Bytes& au = units[i];
      Bytes packet(norvale::media::kAVHeadSize + au.size());
      norvale::media::AVHead h;
      h.codec = norvale::media::kAVCodecH264;
      h.timestamp_ms = i * kFrameMs;
      h.frameType = h264.key[i] ? 0 : 1;
      h.frameRate = 25;
      h.payloadSize = static_cast<std::int32_t>(au.size());
      norvale::media::writeAVHead(
          std::span<std::uint8_t, norvale::media::kAVHeadSize>(packet.data(), norvale::media::kAVHeadSize),
          h);
      std::copy(au.begin(), au.end(), packet.begin() + norvale::media::kAVHeadSize);
      packets.push_back(std::move(packet));
    }
  }
  norvale::bench::H264Stream h264{kFrames};
  const std::vector<Bytes>& units = h264.units;
  std::vector<Bytes> packets;
};

const Stream& stream() {
  static const Stream s;
  return s;
}

double process_cpu_s() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Counts hand-overs and their times, by picture order.
class TimingView final : public norvale::media::YFHandleAVDataOutput {
 public:
  void YFVideoDataOutputWithData(const norvale::media::ByteBuffer&, std::int64_t, std::int32_t,
                                 std::int32_t) override {
    std::lock_guard lock(mutex);
    handed.push_back(SteadyClock::now());
  }
  std::mutex mutex;
  std::vector<SteadyClock::time_point> handed;
};

// Restricts the calling thread (and the threads it starts) to two cores.
class TwoCores {
 public:
  TwoCores() {
    sched_getaffinity(0, sizeof saved_, &saved_);
    cpu_set_t two;
    CPU_ZERO(&two);
    int n = 0;
    for (int c = 0; c < CPU_SETSIZE && n < 2; ++c)
      if (CPU_ISSET(c, &saved_)) {
        CPU_SET(c, &two);
        ++n;
      }
    sched_setaffinity(0, sizeof two, &two);
  }
  ~TwoCores() { sched_setaffinity(0, sizeof saved_, &saved_); }

 private:
  cpu_set_t saved_;
};

// The CPU the four bare decoders of the reference used for the same frames.
double& referenceCpuS() {
  static double s = 0;
  return s;
}

// One round: four pipelines play the stream once. Figures of the round.
struct Round {
  double cpu_s = 0, wall_s = 0;
  std::int64_t sent = 0, shown = 0;
  std::vector<double> delays_ms;
};

Round playRound(const Stream& s) {
  Round r;
  TwoCores pin;
  std::vector<std::unique_ptr<norvale::media::YFHandleAVData>> pipelines;
  std::vector<std::shared_ptr<TimingView>> views;
  for (int i = 0; i < kStreams; ++i) {
    pipelines.push_back(std::make_unique<norvale::media::YFHandleAVData>());
    views.push_back(std::make_shared<TimingView>());
    pipelines.back()->setDelegate(views.back());
    pipelines.back()->startPlayVideo();
  }
  std::vector<SteadyClock::time_point> intake(s.packets.size());
  const double cpu0 = process_cpu_s();
  const auto start = SteadyClock::now();
  // One feeder plays the device session's receive thread for all four.
  for (std::size_t f = 0; f < s.packets.size(); ++f) {
    std::this_thread::sleep_until(start + std::chrono::milliseconds(kFrameMs * static_cast<int>(f)));
    intake[f] = SteadyClock::now();
    for (auto& p : pipelines)
      p->handleAVDataWithSNCode("BENCH", s.packets[f].data(),
                                static_cast<std::uint32_t>(s.packets[f].size()));
  }
  // The last pictures get up to one second to come out.
  for (int wait = 0; wait < 100; ++wait) {
    bool all = true;
    for (auto& v : views) {
      std::lock_guard lock(v->mutex);
      all = all && v->handed.size() >= s.packets.size();
    }
    if (all) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const auto end = SteadyClock::now();
  r.cpu_s = process_cpu_s() - cpu0;
  r.wall_s = std::chrono::duration<double>(end - start).count();
  for (auto& p : pipelines) p->stopPlayVideo();
  for (auto& v : views) {
    std::lock_guard lock(v->mutex);
    r.sent += static_cast<std::int64_t>(s.packets.size());
    r.shown += static_cast<std::int64_t>(v->handed.size());
    for (std::size_t f = 0; f < v->handed.size() && f < intake.size(); ++f)
      r.delays_ms.push_back(std::chrono::duration<double, std::milli>(v->handed[f] - intake[f]).count());
  }
  return r;
}

double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

// "median of 5 rounds, 0.900..1.500"
std::string spread(const std::vector<double>& v) {
  char text[96];
  std::snprintf(text, sizeof text, "median of %zu rounds, %.3f..%.3f", v.size(),
                v.empty() ? 0 : *std::min_element(v.begin(), v.end()),
                v.empty() ? 0 : *std::max_element(v.begin(), v.end()));
  return text;
}

// Five rounds (one in a brief pass); each figure is the median of the
// rounds' figures, printed with its smallest and largest.
void BM_FourPipelines(benchmark::State& state) {
  setenv("ALSOFT_DRIVERS", "null", 0);
  const Stream& s = stream();
  const int rounds = std::getenv("NORVALE_BENCH_BRIEF") ? 1 : 5;
  std::vector<double> cores, vs_ref, shown, p99, p50;
  for (auto _ : state) {
    double wall = 0;
    for (int i = 0; i < rounds; ++i) {
      const Round r = playRound(s);
      wall += r.wall_s;
      cores.push_back(r.cpu_s / r.wall_s);
      if (referenceCpuS() > 0) vs_ref.push_back(r.cpu_s / referenceCpuS());
      shown.push_back(r.sent ? static_cast<double>(r.shown) / static_cast<double>(r.sent) : 0);
      p99.push_back(quantile(r.delays_ms, 0.99) / kFrameMs);
      p50.push_back(quantile(r.delays_ms, 0.50));
    }
    state.SetIterationTime(wall);
  }
  using norvale::bench::median;
  using norvale::bench::reportRatio;
  state.counters["cpu_per_wall"] = median(cores);
  state.counters["shown_per_sent"] = median(shown);
  state.counters["delay_p50_ms"] = median(p50);
  state.counters["delay_p99_ms"] = median(p99) * kFrameMs;
  char what[96];
  std::snprintf(what, sizeof what, "pipelines' CPU time / wall time, %d x 1080p25 on two cores", kStreams);
  reportRatio(what, median(cores), spread(cores) + "; 2 is both cores busy");
  if (!vs_ref.empty())
    reportRatio("pipelines' CPU time / bare decoders' CPU time", median(vs_ref),
                spread(vs_ref) + "; same frames, the decoders flat out");
  reportRatio("pictures shown / pictures sent", median(shown), spread(shown) + "; goal 1");
  char note[64];
  std::snprintf(note, sizeof note, "; p50 %.1f ms; goal <= 1", median(p50));
  reportRatio("intake-to-hand-over delay p99 / frame interval", median(p99), spread(p99) + note);
}

// The same frames through four bare decoders, back to back, on the same two
// cores: the CPU the decoding itself needs.
void BM_Reference_FourDecoders(benchmark::State& state) {
  const Stream& s = stream();
  Bytes yuv(norvale::media::kVideoBufferBytes);
  TwoCores pin;
  const double cpu0 = process_cpu_s();
  for (auto _ : state) {
    for (int i = 0; i < kStreams; ++i) {
      norvale::media::SEVideoHandle h;
      SEVideo_Create(SEVIDEO_TYPE_H264, h.put());
      for (const auto& au : s.units) {
        std::uint64_t len = yuv.size();
        std::int32_t w = 0, hgt = 0;
        benchmark::DoNotOptimize(
            SEVideo_Decode2YUV(h.get(), au.data(), 0, au.size(), yuv.data(), 0, &len, &w, &hgt));
      }
    }
  }
  referenceCpuS() = (process_cpu_s() - cpu0) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Reference_FourDecoders)->Iterations(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FourPipelines)
    ->Iterations(1)
    ->UseManualTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

NORVALE_BENCH_RATIOS({});
