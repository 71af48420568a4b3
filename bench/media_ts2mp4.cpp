// deps: norvale::media
// TS-to-MP4 conversion of a 60 s 1080p H.264 + AAC transport stream made by
// ffmpeg, against `ffmpeg -c copy` of the same file into MP4 (the process
// start included: that is what the command costs). Goal: at most 1.5x.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "media/camera_codec.h"
#include "media/mp4/se_mp4.h"
#include "support/ratio_main.h"

namespace {

namespace fs = std::filesystem;

fs::path work_dir() {
  const fs::path dir = fs::temp_directory_path() / "norvale_bench_ts2mp4";
  fs::create_directories(dir);
  return dir;
}

// Made once and kept between runs: the encode takes far longer than the conversion.
const fs::path& source() {
  static const fs::path ts = [] {
    const fs::path p = work_dir() / "hd60.ts";
    if (!fs::exists(p)) {
      const fs::path tmp = work_dir() / "hd60.ts.tmp";
      const std::string cmd =
          "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 -f lavfi -i "
          "sine=sample_rate=48000 -t 60 -pix_fmt yuv420p -c:v libx264 -preset ultrafast -bf 0 -g 50 -b:v 4M "
          "-ac 1 -c:a aac -b:a 64k -f mpegts '" +
          tmp.string() + "'";
      if (std::system(cmd.c_str()) != 0) std::abort();
      fs::rename(tmp, p);
    }
    return p;
  }();
  return ts;
}

void BM_Reference_FfmpegCopy(benchmark::State& state) {
  const fs::path out = work_dir() / "copy.mp4";
  const std::string cmd =
      "ffmpeg -nostdin -v error -y -i '" + source().string() + "' -c copy -f mp4 '" + out.string() + "'";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("ffmpeg failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(source())));
}

void BM_TS2MP4(benchmark::State& state) {
  const fs::path out = work_dir() / "ours.mp4";
  for (auto _ : state) {
    if (TS2MP4(source().c_str(), norvale::media::kAVCodecH264, norvale::media::kAVCodecAAC, 48000, 1,
               out.c_str(), 0) != 0)
      state.SkipWithError("conversion failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(source())));
}

}  // namespace

// Wall time: the reference runs in a child process.
BENCHMARK(BM_Reference_FfmpegCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TS2MP4)->Unit(benchmark::kMillisecond)->UseRealTime();
NORVALE_BENCH_RATIOS({{"BM_TS2MP4", "BM_Reference_FfmpegCopy"}});
