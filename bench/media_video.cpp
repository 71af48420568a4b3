// deps: norvale::media
// Decoding a 1080p H.264 stream through SEVideo_ (I420 copy-out, and with
// RGB24 conversion) against libavcodec's bare decode of the same stream with
// the same thread settings; MP4 writing against a plain file write of the
// same bytes. The stream is made with the ffmpeg command-line tool at start.
// The RGB24 conversion of a picture this large is shared in bands between
// the calling thread and one helper thread, after the decode has returned,
// so decode, copy-out and conversion still follow one another per picture.
// FFmpeg's slice threads and that helper work beside the calling thread, so
// the decoding benchmarks count the whole process's CPU time (the "cpu"
// ratio; the goal for decode + I420 + RGB is at most 1.3).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "media/c_handle.h"
#include "media/camera_codec.h"
#include "media/mp4/se_mp4.h"
#include "media/video/h264_decoder.h"
#include "media/video/se_video.h"
#include "support/h264_stream.h"
#include "support/interleave.h"
#include "support/ratio_main.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const norvale::bench::H264Stream& stream() {
  static const norvale::bench::H264Stream s(50);
  return s;
}

// One pass of libavcodec's bare decode over the stream, on a new context.
void bareDecodePass() {
  const auto& s = stream();
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  ctx->thread_count = norvale::media::kMaxDecodeThreads;
  ctx->thread_type = FF_THREAD_SLICE;
  avcodec_open2(ctx, codec, nullptr);
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  for (const auto& au : s.units) {
    pkt->data = const_cast<std::uint8_t*>(au.data());
    pkt->size = static_cast<int>(au.size());
    avcodec_send_packet(ctx, pkt);
    if (avcodec_receive_frame(ctx, frame) == 0) benchmark::DoNotOptimize(frame->data[0][0]);
  }
  pkt->data = nullptr;
  pkt->size = 0;
  av_packet_free(&pkt);
  av_frame_free(&frame);
  avcodec_free_context(&ctx);
}

// One pass through a new SEVideo_ decoder: I420 copy-out, and RGB24 when asked.
void handlePass(bool rgb, Bytes& yuv, Bytes& out) {
  const auto& s = stream();
  norvale::media::SEVideoHandle h;
  SEVideo_Create(SEVIDEO_TYPE_H264, h.put());
  for (const auto& au : s.units) {
    std::uint64_t len = yuv.size();
    std::int32_t w = 0, hgt = 0;
    if (SEVideo_Decode2YUV(h.get(), au.data(), 0, au.size(), yuv.data(), 0, &len, &w, &hgt) == 1 && rgb) {
      std::uint64_t out_len = out.size();
      SEVideo_YUV420toRGB24(yuv.data(), len, out.data(), &out_len, w, hgt);
    }
    benchmark::DoNotOptimize(yuv.data());
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_Reference_BareDecode(benchmark::State& state) {
  for (auto _ : state) bareDecodePass();
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(stream().units.size()));
}

void decode_with_handle(benchmark::State& state, bool rgb) {
  Bytes yuv(5529728), out(1920 * 1080 * 3);
  for (auto _ : state) handlePass(rgb, yuv, out);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(stream().units.size()));
}

void BM_DecodeI420(benchmark::State& state) { decode_with_handle(state, false); }
void BM_DecodeI420Rgb24(benchmark::State& state) { decode_with_handle(state, true); }

// Decode + I420 + RGB24 against the bare decode in alternating rounds, by
// the process's CPU time: seven rounds, one in a brief pass.
void BM_DecodeI420Rgb24VsBare(benchmark::State& state) {
  Bytes yuv(5529728), out(1920 * 1080 * 3);
  const int rounds = std::getenv("NORVALE_BENCH_BRIEF") ? 1 : 7;
  norvale::bench::Interleaved cpu(norvale::bench::processCpuSeconds);
  for (auto _ : state)
    for (int i = 0; i < rounds; ++i)
      cpu.round(
          1, [&] { handlePass(true, yuv, out); }, bareDecodePass);
  state.counters["subject_cpu_ms"] = cpu.subject_s() * 1e3;
  state.counters["reference_cpu_ms"] = cpu.reference_s() * 1e3;
  norvale::bench::reportRatio("decode + I420 + RGB24 / bare decode, CPU time", cpu.ratio(),
                              cpu.note() + ", goal <= 1.3");
}

void BM_Reference_FileWrite(benchmark::State& state) {
  const auto& s = stream();
  const fs::path path = s.dir / "plain.bin";
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    for (const auto& au : s.units) std::fwrite(au.data(), 1, au.size(), f);
    std::fclose(f);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(s.bytes));
}

void BM_Mp4Write(benchmark::State& state) {
  const auto& s = stream();
  const fs::path path = s.dir / "rec.mp4";
  norvale::media::SEMP4Handle w;
  SEMP4_Create(w.put());
  for (auto _ : state) {
    SEMP4_OpenMp4File(w.get(), path.c_str(), 1920, 1080, norvale::media::kAVCodecH264, 0, 0, 0, 0);
    for (std::size_t i = 0; i < s.units.size(); ++i)
      SEMP4_AddVideoFrame(w.get(), s.units[i].data(), 0, static_cast<int>(s.units[i].size()),
                          static_cast<std::uint32_t>(40 * i), s.key[i] ? 1 : 0);
    SEMP4_CloseMp4File(w.get());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(s.bytes));
}

BENCHMARK(BM_Reference_BareDecode)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeI420)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeI420Rgb24)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeI420Rgb24VsBare)->Iterations(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_FileWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mp4Write)->Unit(benchmark::kMillisecond);

}  // namespace

NORVALE_BENCH_RATIOS({{"BM_DecodeI420", "BM_Reference_BareDecode"},
                      {"BM_DecodeI420Rgb24", "BM_Reference_BareDecode"},
                      {"BM_Mp4Write", "BM_Reference_FileWrite"}});
