// deps: norvale::media
// Our G.711 A-law, IMA-ADPCM and G.726 coders against libavcodec's
// pcm_alaw, adpcm_ima_ssi (the same headerless, high-nibble-first layout)
// and g726 at 32 kbit/s (the same first-code-in-the-high-nibble packing) on
// the same 8 kHz speech-band samples: one second, or for G.726 the three
// whole 2048-sample frames libavcodec's encoder takes of it.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "media/audio/adpcm.h"
#include "media/audio/codec_g726.h"
#include "media/audio/g711.h"
#include "support/ratio_main.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

namespace {

using norvale::media::CAdpcm;

// One second of audio at 8 kHz. The G.711 and IMA benchmarks code exactly this many samples per
// iteration.
constexpr int kSamples = 8000;

// The signal is a 180 Hz tone of amplitude 9000 under a 4 Hz envelope swinging between 0.2 and
// 1.0, plus a 900 Hz tone of amplitude 3000. The peak is at most 9000 + 3000 = 12000, inside the
// int16 range, so the cast cannot overflow. It is built once and shared by every benchmark.
const std::vector<std::int16_t>& samples() {
  static const std::vector<std::int16_t> s = [] {
    std::vector<std::int16_t> v(kSamples);
    for (int i = 0; i < kSamples; ++i) {
      // Sample index converted to seconds, so i = 4000 gives t = 0.5.
      const double t = i / 8000.0;
      v[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(
          9000 * std::sin(2 * M_PI * 180 * t) * (0.6 + 0.4 * std::sin(2 * M_PI * 4 * t)) +
          3000 * std::sin(2 * M_PI * 900 * t));
    }
    return v;
  }();
  return s;
}

// Our coders take raw bytes. The same buffer is seen as 2 bytes per sample in host order, hence
// the byte counts of kSamples * 2 = 16000 passed below.
const std::uint8_t* pcm_bytes() { return reinterpret_cast<const std::uint8_t*>(samples().data()); }

// One libavcodec coder with a reusable frame and packet.
class AvCoder {
 public:
  // `bit_rate` and `bits_per_code` for the coders that need them (G.726).
  AvCoder(AVCodecID id, bool encoder, std::int64_t bit_rate = 0, int bits_per_code = 0) {
    // When libavcodec lacks the coder, codec is null. ok() then reports false and the benchmark is
    // skipped.
    const AVCodec* codec = encoder ? avcodec_find_encoder(id) : avcodec_find_decoder(id);
    ctx_ = avcodec_alloc_context3(codec);
    // Zero for bit rate and bits per code when the caller gives none; only the G.726 benchmarks
    // pass them.
    ctx_->bit_rate = bit_rate;
    ctx_->bits_per_coded_sample = bits_per_code;
    ctx_->sample_rate = 8000;
    ctx_->sample_fmt = AV_SAMPLE_FMT_S16;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    av_channel_layout_copy(&ctx_->ch_layout, &mono);
    // Needs both a found coder and a successful open. The frame and packet are allocated either
    // way, so the destructor always has them to free.
    ok_ = codec && avcodec_open2(ctx_, codec, nullptr) == 0;
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
  }
  ~AvCoder() {
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&ctx_);
  }
  bool ok() const { return ok_; }
  // A coder that reports no fixed frame size gets the whole second as one frame. A fixed-size
  // coder is fed frames of its own size.
  int frame_size() const { return ctx_->frame_size > 0 ? ctx_->frame_size : kSamples; }

  // Encodes every sample in frames of the coder's size; returns the bytes made.
  std::size_t encode(const std::int16_t* pcm, int count) {
    std::size_t bytes = 0;
    const int step = frame_size();
    // Only whole frames are encoded and a shorter tail is dropped. With 2048-sample frames over
    // 8000 samples, frames start at 0, 2048 and 4096, and 1856 samples are left out.
    for (int pos = 0; pos + step <= count; pos += step) {
      frame_->nb_samples = step;
      frame_->format = AV_SAMPLE_FMT_S16;
      frame_->sample_rate = 8000;
      av_channel_layout_copy(&frame_->ch_layout, &ctx_->ch_layout);
      // The frame borrows the caller's samples without copying, at 2 bytes per sample per line.
      frame_->data[0] = reinterpret_cast<std::uint8_t*>(const_cast<std::int16_t*>(pcm + pos));
      frame_->linesize[0] = step * 2;
      // For packed mono audio the extended data pointer must be the frame's own data array.
      frame_->extended_data = frame_->data;
      // A rejected frame ends encoding; the bytes counted so far are returned.
      if (avcodec_send_frame(ctx_, frame_) < 0) break;
      // Each sent frame may yield several packets, so all of them are drained before the next
      // frame.
      while (avcodec_receive_packet(ctx_, packet_) == 0) {
        bytes += static_cast<std::size_t>(packet_->size);
        av_packet_unref(packet_);
      }
    }
    // Drops the borrowed pointer so the reused frame does not keep referring to the caller's
    // buffer.
    frame_->data[0] = nullptr;
    return bytes;
  }

  // Decodes one packet of coded bytes; returns the samples made.
  std::size_t decode(const std::vector<std::uint8_t>& coded) {
    std::size_t out = 0;
    packet_->data = const_cast<std::uint8_t*>(coded.data());
    // Callers allocate AV_INPUT_BUFFER_PADDING_SIZE spare bytes after the codes, which libavcodec
    // requires. They are left out of the packet size: 8000 + padding gives a packet of 8000 bytes.
    packet_->size = static_cast<int>(coded.size() - AV_INPUT_BUFFER_PADDING_SIZE);
    // If the packet is refused, no frames are read and 0 samples are returned.
    if (avcodec_send_packet(ctx_, packet_) == 0) {
      while (avcodec_receive_frame(ctx_, frame_) == 0) {
        out += static_cast<std::size_t>(frame_->nb_samples);
        av_frame_unref(frame_);
      }
    }
    return out;
  }

 private:
  AVCodecContext* ctx_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  bool ok_ = false;
};

void BM_G711Encode_Ours(benchmark::State& state) {
  // G.711 makes one code byte per sample, so 8000 bytes hold the second.
  std::vector<std::uint8_t> out(kSamples);
  std::uint32_t n = 0;
  for (auto _ : state) {
    norvale::media::g711a_Encode(pcm_bytes(), kSamples * 2, out.data(), &n);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}

void BM_G711Encode_Libavcodec(benchmark::State& state) {
  // The coder is opened outside the timed loop, so only encoding is measured.
  AvCoder coder(AV_CODEC_ID_PCM_ALAW, true);
  if (!coder.ok()) return state.SkipWithError("pcm_alaw encoder unavailable");
  for (auto _ : state) benchmark::DoNotOptimize(coder.encode(samples().data(), kSamples));
  state.SetItemsProcessed(state.iterations() * kSamples);
}

void BM_G711Decode_Ours(benchmark::State& state) {
  std::vector<std::uint8_t> codes(kSamples);
  std::uint32_t n = 0;
  // The codes are made once by our encoder before timing. Both G.711 decode benchmarks decode
  // these bytes.
  norvale::media::g711a_Encode(pcm_bytes(), kSamples * 2, codes.data(), &n);
  std::vector<std::uint8_t> out(kSamples * 2);
  for (auto _ : state) {
    norvale::media::g711a_Decode(codes.data(), kSamples, out.data(), &n);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}

void BM_G711Decode_Libavcodec(benchmark::State& state) {
  AvCoder coder(AV_CODEC_ID_PCM_ALAW, false);
  if (!coder.ok()) return state.SkipWithError("pcm_alaw decoder unavailable");
  // The padding sits after the 8000 codes; decode() subtracts it again.
  std::vector<std::uint8_t> codes(kSamples + AV_INPUT_BUFFER_PADDING_SIZE);
  std::uint32_t n = 0;
  norvale::media::g711a_Encode(pcm_bytes(), kSamples * 2, codes.data(), &n);
  for (auto _ : state) benchmark::DoNotOptimize(coder.decode(codes));
  state.SetItemsProcessed(state.iterations() * kSamples);
}

void BM_ImaEncode_Ours(benchmark::State& state) {
  CAdpcm codec;
  // IMA-ADPCM packs two 4-bit codes per byte, so 8000 samples fit in 4000 bytes.
  std::vector<std::uint8_t> out(kSamples / 2);
  for (auto _ : state) {
    codec.ADPCMEncode(pcm_bytes(), kSamples * 2, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}

void BM_ImaEncode_Libavcodec(benchmark::State& state) {
  AvCoder coder(AV_CODEC_ID_ADPCM_IMA_SSI, true);
  if (!coder.ok()) return state.SkipWithError("adpcm_ima_ssi encoder unavailable");
  for (auto _ : state) benchmark::DoNotOptimize(coder.encode(samples().data(), kSamples));
  state.SetItemsProcessed(state.iterations() * kSamples);
}

void BM_ImaDecode_Ours(benchmark::State& state) {
  CAdpcm codec;
  std::vector<std::uint8_t> coded(kSamples / 2);
  codec.ADPCMEncode(pcm_bytes(), kSamples * 2, coded.data());
  std::vector<std::uint8_t> out(kSamples * 2);
  for (auto _ : state) {
    // 4000 code bytes expand back to 8000 samples of 2 bytes each.
    codec.ADPCMDecode(coded.data(), kSamples / 2, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}

void BM_ImaDecode_Libavcodec(benchmark::State& state) {
  AvCoder coder(AV_CODEC_ID_ADPCM_IMA_SSI, false);
  if (!coder.ok()) return state.SkipWithError("adpcm_ima_ssi decoder unavailable");
  CAdpcm codec;
  // 4000 codes plus the padding libavcodec's decoder needs.
  std::vector<std::uint8_t> coded(kSamples / 2 + AV_INPUT_BUFFER_PADDING_SIZE);
  codec.ADPCMEncode(pcm_bytes(), kSamples * 2, coded.data());
  for (auto _ : state) benchmark::DoNotOptimize(coder.decode(coded));
  state.SetItemsProcessed(state.iterations() * kSamples);
}

// Three whole 2048-sample frames, or 6144 samples. The encoder's frame loop then drops nothing.
constexpr int kG726Samples = 3 * 2048;

// Our G.726 coder at 32 kbit/s on 16-bit samples; one state kept across calls.
class G726 {
 public:
  // 32 kbit/s coding of linear 16-bit input. The benchmarks treat a handle still null after this
  // as a failed creation.
  G726() {
    norvale::media::g726_state_create(norvale::media::G726_32, norvale::media::AUDIO_ENCODING_LINEAR, &h_);
  }
  ~G726() { norvale::media::g726_state_destroy(&h_); }
  // Copying is disabled so each handle is destroyed exactly once.
  G726(const G726&) = delete;
  G726& operator=(const G726&) = delete;
  norvale::media::g726_handle* get() { return h_; }

 private:
  norvale::media::g726_handle* h_ = nullptr;
};

// 6144 samples at 4 bits each give 3072 code bytes, padded for libavcodec. Both G.726 decode
// benchmarks decode these same bytes.
std::vector<std::uint8_t> g726Codes() {
  G726 coder;
  std::vector<std::uint8_t> codes(kG726Samples / 2 + AV_INPUT_BUFFER_PADDING_SIZE);
  std::uint32_t n = 0;
  // The input is passed in bytes: 6144 samples times 2 gives 12288.
  norvale::media::g726_encode(coder.get(), pcm_bytes(), kG726Samples * 2, codes.data(), &n);
  return codes;
}

void BM_G726Encode_Ours(benchmark::State& state) {
  G726 coder;
  if (!coder.get()) return state.SkipWithError("no G.726 state");
  std::vector<std::uint8_t> out(kG726Samples / 2);
  std::uint32_t n = 0;
  for (auto _ : state) {
    norvale::media::g726_encode(coder.get(), pcm_bytes(), kG726Samples * 2, out.data(), &n);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kG726Samples);
}

void BM_G726Encode_Libavcodec(benchmark::State& state) {
  // At 32000 bit/s on 8 kHz input each sample gets a 4-bit code.
  AvCoder coder(AV_CODEC_ID_ADPCM_G726, true, 32000);
  if (!coder.ok()) return state.SkipWithError("g726 encoder unavailable");
  // The same work as ours: every sample, four bits each.
  if (coder.encode(samples().data(), kG726Samples) != kG726Samples / 2)
    return state.SkipWithError("g726 encoder took other frames");
  // Each iteration sends the same three frames through the coder kept open across iterations.
  for (auto _ : state) benchmark::DoNotOptimize(coder.encode(samples().data(), kG726Samples));
  state.SetItemsProcessed(state.iterations() * kG726Samples);
}

void BM_G726Decode_Ours(benchmark::State& state) {
  G726 coder;
  if (!coder.get()) return state.SkipWithError("no G.726 state");
  const auto codes = g726Codes();
  std::vector<std::uint8_t> out(kG726Samples * 2);
  std::uint32_t n = 0;
  for (auto _ : state) {
    // 3072 code bytes decode into 6144 samples, or 12288 bytes of output.
    norvale::media::g726_decode(coder.get(), codes.data(), kG726Samples / 2, out.data(), &n);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kG726Samples);
}

void BM_G726Decode_Libavcodec(benchmark::State& state) {
  // Four bits per code is given explicitly alongside the 32 kbit/s rate.
  AvCoder coder(AV_CODEC_ID_ADPCM_G726, false, 32000, 4);
  if (!coder.ok()) return state.SkipWithError("g726 decoder unavailable");
  const auto codes = g726Codes();
  // A single untimed decode must give all 6144 samples before the loop runs; otherwise the
  // benchmark is skipped.
  if (coder.decode(codes) != kG726Samples) return state.SkipWithError("g726 decoder gave other samples");
  for (auto _ : state) benchmark::DoNotOptimize(coder.decode(codes));
  state.SetItemsProcessed(state.iterations() * kG726Samples);
}

}  // namespace

// Registered in pairs, libavcodec first, so each of our coders runs right after its reference.
BENCHMARK(BM_G711Encode_Libavcodec);
BENCHMARK(BM_G711Encode_Ours);
BENCHMARK(BM_G711Decode_Libavcodec);
BENCHMARK(BM_G711Decode_Ours);
BENCHMARK(BM_ImaEncode_Libavcodec);
BENCHMARK(BM_ImaEncode_Ours);
BENCHMARK(BM_ImaDecode_Libavcodec);
BENCHMARK(BM_ImaDecode_Ours);
BENCHMARK(BM_G726Encode_Libavcodec);
BENCHMARK(BM_G726Encode_Ours);
BENCHMARK(BM_G726Decode_Libavcodec);
BENCHMARK(BM_G726Decode_Ours);

// Each of our benchmarks is paired with the libavcodec benchmark that codes the same samples.
NORVALE_BENCH_RATIOS({{"BM_G711Encode_Ours", "BM_G711Encode_Libavcodec"},
                      {"BM_G711Decode_Ours", "BM_G711Decode_Libavcodec"},
                      {"BM_ImaEncode_Ours", "BM_ImaEncode_Libavcodec"},
                      {"BM_ImaDecode_Ours", "BM_ImaDecode_Libavcodec"},
                      {"BM_G726Encode_Ours", "BM_G726Encode_Libavcodec"},
                      {"BM_G726Decode_Ours", "BM_G726Decode_Libavcodec"}});
