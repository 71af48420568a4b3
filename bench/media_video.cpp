// deps: norvale::media
// Decoding a 1080p H.264 stream through SEVideo_ (I420 copy-out, and with
// RGB24 conversion) against libavcodec's bare decode of the same stream with
// the same thread settings; MP4 writing against a plain file write of the
// same bytes. The stream is made with the ffmpeg command-line tool at start.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "media/bitstream/nal_scan.h"
#include "media/mp4/se_mp4.h"
#include "media/video/h264_decoder.h"
#include "media/video/se_video.h"
#include "support/ratio_main.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct Stream {
  ~Stream() {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
  fs::path dir;
  std::vector<Bytes> units;
  std::vector<bool> key;
  std::size_t bytes = 0;
};

// Access units: a new one starts at SPS/PPS/AUD/SEI after a picture or at a
// first slice (first_mb_in_slice 0).
const Stream& stream() {
  static const Stream s = [] {
    Stream st;
    char tmpl[] = "/tmp/bench_media_video_XXXXXX";
    st.dir = mkdtemp(tmpl);
    const fs::path file = st.dir / "hd.h264";
    const std::string cmd =
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v 50 -pix_fmt yuv420p "
        "-c:v libx264 -preset veryfast -bf 0 -g 25 -f h264 '" + file.string() + "'";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "ffmpeg failed\n");
    std::ifstream in(file, std::ios::binary);
    const Bytes all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::size_t au_start = 0;
    bool picture = false, key = false;
    auto flush = [&](std::size_t end) {
      st.units.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(au_start),
                            all.begin() + static_cast<std::ptrdiff_t>(end));
      st.key.push_back(key);
      au_start = end;
      picture = key = false;
    };
    for (const auto& u : norvale::media::split_annexb(all)) {
      if (u.payload + 1 >= u.end) continue;
      const int t = norvale::media::h264_nal_type(all[u.payload]);
      const bool vcl = t >= 1 && t <= 5;
      if (picture && ((t >= 6 && t <= 9) || (vcl && (all[u.payload + 1] & 0x80)))) flush(u.start);
      picture = picture || vcl;
      key = key || t == 5;
    }
    if (au_start < all.size()) flush(all.size());
    st.bytes = all.size();
    return st;
  }();
  return s;
}

void BM_Reference_BareDecode(benchmark::State& state) {
  const Stream& s = stream();
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  for (auto _ : state) {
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
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(s.units.size()));
}

void decode_with_handle(benchmark::State& state, bool rgb) {
  const Stream& s = stream();
  Bytes yuv(5529728), out(1920 * 1080 * 3);
  for (auto _ : state) {
    void* h = nullptr;
    SEVideo_Create(SEVIDEO_TYPE_H264, &h);
    for (const auto& au : s.units) {
      std::uint64_t len = yuv.size();
      std::int32_t w = 0, hgt = 0;
      if (SEVideo_Decode2YUV(h, au.data(), 0, au.size(), yuv.data(), 0, &len, &w, &hgt) == 1 && rgb) {
        std::uint64_t out_len = out.size();
        SEVideo_YUV420toRGB24(yuv.data(), len, out.data(), &out_len, w, hgt);
      }
      benchmark::DoNotOptimize(yuv.data());
      benchmark::DoNotOptimize(out.data());
    }
    SEVideo_Destroy(&h);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(s.units.size()));
}

void BM_DecodeI420(benchmark::State& state) { decode_with_handle(state, false); }
void BM_DecodeI420Rgb24(benchmark::State& state) { decode_with_handle(state, true); }

void BM_Reference_FileWrite(benchmark::State& state) {
  const Stream& s = stream();
  const fs::path path = s.dir / "plain.bin";
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    for (const auto& au : s.units) std::fwrite(au.data(), 1, au.size(), f);
    std::fclose(f);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(s.bytes));
}

void BM_Mp4Write(benchmark::State& state) {
  const Stream& s = stream();
  const fs::path path = s.dir / "rec.mp4";
  void* w = nullptr;
  SEMP4_Create(&w);
  for (auto _ : state) {
    SEMP4_OpenMp4File(w, path.c_str(), 1920, 1080, 2, 0, 0, 0, 0);
    for (std::size_t i = 0; i < s.units.size(); ++i)
      SEMP4_AddVideoFrame(w, s.units[i].data(), 0, static_cast<int>(s.units[i].size()),
                          static_cast<std::uint32_t>(40 * i), s.key[i] ? 1 : 0);
    SEMP4_CloseMp4File(w);
  }
  SEMP4_Destroy(&w);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(s.bytes));
}

BENCHMARK(BM_Reference_BareDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeI420)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeI420Rgb24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_FileWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mp4Write)->Unit(benchmark::kMillisecond);

}  // namespace

NORVALE_BENCH_RATIOS({{"BM_DecodeI420", "BM_Reference_BareDecode"},
                      {"BM_DecodeI420Rgb24", "BM_Reference_BareDecode"},
                      {"BM_Mp4Write", "BM_Reference_FileWrite"}});
