// The speech codecs held against ffmpeg's codecs on the same signals.
#include <algorithm>
#include <cstdio>
#include <set>

#include <gtest/gtest.h>

#include "audio_peer.h"
#include "media/audio/adpcm.h"
#include "media/audio/codec_g726.h"
#include "media/audio/g711.h"
#include "support/temp_dir.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

namespace norvale::media {
namespace {

using namespace norvale::media::test;

// Every A-law code, 0 to 255 in order, is decoded by ffmpeg and by g711a_Decode; the two must
// match sample for sample.
TEST(G711Peer, DecodingEveryCodeEqualsFfmpeg) {
  norvale::test::TempDir dir;
  Bytes codes(256);
  for (int i = 0; i < 256; ++i) codes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  write_file(dir.path() / "codes.alaw", codes.data(), codes.size());
  ASSERT_TRUE(run_ffmpeg("-f alaw -ar 8000 -ac 1 -i " + quoted(dir.path() / "codes.alaw") + " -f s16le " +
                         quoted(dir.path() / "ff.raw")));
  const Samples ff = to_samples(read_file(dir.path() / "ff.raw"));
  ASSERT_EQ(ff.size(), 256u);
  Bytes ours(512);
  std::uint32_t n = 0;
  // 256 codes expand to 256 samples, which is 512 bytes.
  g711a_Decode(codes.data(), 256, ours.data(), &n);
  EXPECT_EQ(to_samples(ours), ff);
}

// ffmpeg's A-law encoder rounds at the decision levels in its own way and is
// not sign-symmetric; our table coder is. Where the two differ, both codes
// must be the two levels that bracket the sample, and such samples must be rare.
TEST(G711Peer, EncodingAgreesWithFfmpegUpToTheLevelAtDecisionPoints) {
  norvale::test::TempDir dir;
  Samples all(65536);
  // Every int16 value once, from -32768 upward, so index i holds i - 32768.
  for (int i = 0; i < 65536; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i - 32768);
  write_file(dir.path() / "all.raw", all.data(), all.size() * 2);
  ASSERT_TRUE(run_ffmpeg("-f s16le -ar 8000 -ac 1 -i " + quoted(dir.path() / "all.raw") +
                         " -c:a pcm_alaw -f alaw " + quoted(dir.path() / "ff.alaw")));
  const Bytes ff = read_file(dir.path() / "ff.alaw");
  ASSERT_EQ(ff.size(), 65536u);
  const Bytes pcm = to_bytes(all);
  Bytes ours(65536);
  std::uint32_t n = 0;
  // 131072 input bytes are the 65536 samples, giving 65536 codes.
  g711a_Encode(pcm.data(), 131072, ours.data(), &n);

  std::set<int> levels;
  // The sorted set of all decoded levels. adjacent() holds only when the larger value is the next
  // level after the smaller one.
  for (int c = 0; c < 256; ++c) levels.insert(alaw2linear(static_cast<std::uint8_t>(c)));
  auto adjacent = [&](int a, int b) {
    auto it = levels.find(std::min(a, b));
    return it != levels.end() && std::next(it) != levels.end() && *std::next(it) == std::max(a, b);
  };
  int differing = 0;
  for (std::size_t i = 0; i < 65536; ++i) {
    if (ours[i] == ff[i]) continue;
    ++differing;
    const int x = all[i];
    const int a = alaw2linear(ours[i]);
    const int b = alaw2linear(ff[i]);
    ASSERT_TRUE(adjacent(a, b)) << "x=" << x;
    // The sample must lie between the two levels, with 16 of slack on either side.
    ASSERT_GE(x, std::min(a, b) - 16) << "x=" << x;
    ASSERT_LE(x, std::max(a, b) + 16) << "x=" << x;
  }
  // 65536 / 50 is 1310 in integer division, so fewer than 2 percent of the samples may differ.
  EXPECT_LT(differing, 65536 / 50);
  std::printf("G.711 encode: %d of 65536 samples take the neighbouring level of ffmpeg's\n", differing);
}

// Our G.726 bitstream read by ffmpeg's decoder, and ffmpeg's read by ours.
// ffmpeg's "g726" format (left-justified, big-endian) is the order whose
// first code sits in the top bits, as ours does.
TEST(G726Peer, InteroperatesWithFfmpegAt16And32Kbit) {
  struct Rate {
    std::uint8_t rate;
    int code_size;
    double floor_db;  // least SNR of every path over the speech-like signals
  };
  // code_size is bits per code; ffmpeg gets a bit rate of code_size * 8 kbit/s, so 2 gives 16k and
  // 4 gives 32k.
  const Rate rates[] = {{G726_16, 2, 7.0}, {G726_32, 4, 20.0}};
  norvale::test::TempDir dir;
  for (const auto& signal : kSpeechSignals) {
    // make_signal writes the samples to in.raw as well, which ffmpeg encodes further down.
    const Samples ref = make_signal(dir.path() / "in.raw", signal);
    ASSERT_GT(ref.size(), 8000u) << signal.name;
    const Bytes pcm = to_bytes(ref);
    for (const auto& r : rates) {
      SCOPED_TRACE(std::string(signal.name) + " at code size " + std::to_string(r.code_size));
      // enc and dec are separate states, because encoder and decoder each carry their own history.
      g726_handle* enc = nullptr;
      g726_handle* dec = nullptr;
      ASSERT_EQ(g726_state_create(r.rate, AUDIO_ENCODING_LINEAR, &enc), 1);
      ASSERT_EQ(g726_state_create(r.rate, AUDIO_ENCODING_LINEAR, &dec), 1);
      Bytes coded(pcm.size());
      std::uint32_t coded_len = 0;
      g726_encode(enc, pcm.data(), static_cast<std::uint32_t>(pcm.size()), coded.data(), &coded_len);
      coded.resize(coded_len);
      // Eight output bytes for each coded byte covers the densest case: 2-bit codes put four
      // samples in a byte, and four samples take eight bytes.
      Bytes ours(coded.size() * 8);
      std::uint32_t n = 0;
      g726_decode(dec, coded.data(), coded_len, ours.data(), &n);
      ours.resize(n);
      write_file(dir.path() / "ours.g726", coded.data(), coded.size());

      const std::string cs = std::to_string(r.code_size);
      ASSERT_TRUE(run_ffmpeg("-f g726 -code_size " + cs + " -sample_rate 8000 -i " +
                             quoted(dir.path() / "ours.g726") + " -f s16le " +
                             quoted(dir.path() / "ffdec.raw")));
      // ffmpeg encodes the same input, and that stream is decoded below with a fresh state dec2.
      ASSERT_TRUE(run_ffmpeg("-f s16le -ar 8000 -ac 1 -i " + quoted(dir.path() / "in.raw") +
                             " -c:a g726 -b:a " + std::to_string(r.code_size * 8) + "k -f g726 " +
                             quoted(dir.path() / "ff.g726")));
      const Bytes ff_coded = read_file(dir.path() / "ff.g726");
      g726_handle* dec2 = nullptr;
      ASSERT_EQ(g726_state_create(r.rate, AUDIO_ENCODING_LINEAR, &dec2), 1);
      Bytes ours_of_ff(ff_coded.size() * 8);
      // n is reused here and now holds the length of our decode of ffmpeg's stream.
      g726_decode(dec2, ff_coded.data(), static_cast<std::uint32_t>(ff_coded.size()), ours_of_ff.data(), &n);
      ours_of_ff.resize(n);

      // Three SNRs against the reference: our own round trip, ffmpeg decoding our stream, and our
      // decoder on ffmpeg's stream.
      const double own = snr_db(ref, to_samples(ours));
      const double ff_reads_ours = snr_db(ref, to_samples(read_file(dir.path() / "ffdec.raw")));
      const double ours_reads_ff = snr_db(ref, to_samples(ours_of_ff));
      std::printf("G.726 %s %d bit: own %.1f dB, ffmpeg decodes ours %.1f dB, we decode ffmpeg's %.1f dB\n",
                  signal.name, r.code_size, own, ff_reads_ours, ours_reads_ff);
      // All three paths must clear the rate's floor: 7 dB at 2 bits, 20 dB at 4 bits.
      EXPECT_GT(own, r.floor_db);
      EXPECT_GT(ff_reads_ours, r.floor_db);
      EXPECT_GT(ours_reads_ff, r.floor_db);
      // Both follow the same standard but round differently in places, so the
      // two decoders' states drift apart a little; a wrong bit order or code
      // mapping would cost far more than this.
      EXPECT_GT(ff_reads_ours, own - 10.0);
      EXPECT_GT(ours_reads_ff, own - 12.0);
      g726_state_destroy(&enc);
      g726_state_destroy(&dec);
      g726_state_destroy(&dec2);
    }
  }
}

// 24 and 40 kbit/s pack into 30 of every 32 bits, which no ffmpeg format
// reads; they are checked by round trip, ordered by rate.
TEST(G726Peer, RoundTripImprovesWithRate) {
  norvale::test::TempDir dir;
  for (const auto& signal : kSpeechSignals) {
    const Samples ref = make_signal(dir.path() / "in.raw", signal);
    ASSERT_GT(ref.size(), 8000u);
    const Bytes pcm = to_bytes(ref);
    double snr[4] = {};
    // snr is indexed by the rate value itself, so the later checks read as a rising ladder from
    // index 0 to 3.
    for (std::uint8_t rate = G726_16; rate <= G726_40; ++rate) {
      g726_handle* enc = nullptr;
      g726_handle* dec = nullptr;
      g726_state_create(rate, AUDIO_ENCODING_LINEAR, &enc);
      g726_state_create(rate, AUDIO_ENCODING_LINEAR, &dec);
      Bytes coded(pcm.size());
      std::uint32_t coded_len = 0;
      // The result is the number of PCM bytes consumed, which may stop short of the input when the
      // last group is incomplete.
      const int consumed =
          g726_encode(enc, pcm.data(), static_cast<std::uint32_t>(pcm.size()), coded.data(), &coded_len);
      EXPECT_LE(static_cast<std::size_t>(consumed), pcm.size());
      // The output is sized from the coded length, and decode must give back exactly the bytes the
      // encoder consumed.
      Bytes out(g726_decoded_size(rate, AUDIO_ENCODING_LINEAR, coded_len));
      std::uint32_t n = 0;
      g726_decode(dec, coded.data(), coded_len, out.data(), &n);
      EXPECT_EQ(n, static_cast<std::uint32_t>(consumed));
      snr[rate] = snr_db(ref, to_samples(out));
      g726_state_destroy(&enc);
      g726_state_destroy(&dec);
    }
    std::printf("G.726 %s round trip: %.1f / %.1f / %.1f / %.1f dB\n", signal.name, snr[0], snr[1], snr[2],
                snr[3]);
    // Each step up the ladder must gain more than 3 dB, with floors of 12 dB at index 1 and 25 dB
    // at index 3.
    EXPECT_GT(snr[1], 12.0) << signal.name;
    EXPECT_GT(snr[3], 25.0) << signal.name;
    EXPECT_GT(snr[1], snr[0] + 3) << signal.name;
    EXPECT_GT(snr[2], snr[1] + 3) << signal.name;
    EXPECT_GT(snr[3], snr[2] + 3) << signal.name;
  }
}

// Decodes headerless IMA-ADPCM (high nibble first, zero start state) with
// ffmpeg's decoder of that layout.
Samples ffmpeg_ima_decode(const Bytes& coded) {
  // A missing decoder gives an empty result; the caller's check that two samples come back per
  // byte then fails.
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_ADPCM_IMA_SSI);
  if (!codec) return {};
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  // The rate and the mono layout are set before avcodec_open2.
  ctx->sample_rate = 8000;
  AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
  av_channel_layout_copy(&ctx->ch_layout, &mono);
  Samples out;
  if (avcodec_open2(ctx, codec, nullptr) == 0) {
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // The whole coded stream goes in one packet, copied into the buffer that av_new_packet
    // allocates.
    av_new_packet(pkt, static_cast<int>(coded.size()));
    std::memcpy(pkt->data, coded.data(), coded.size());
    if (avcodec_send_packet(ctx, pkt) == 0) {
      // Frames are drained until avcodec_receive_frame stops returning 0, appending each frame's
      // samples in order.
      while (avcodec_receive_frame(ctx, frame) == 0) {
        const auto* s = reinterpret_cast<const std::int16_t*>(frame->data[0]);
        out.insert(out.end(), s, s + frame->nb_samples);
        av_frame_unref(frame);
      }
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
  }
  // The context is freed whether or not the open succeeded.
  avcodec_free_context(&ctx);
  return out;
}

TEST(ImaAdpcmPeer, FfmpegDecodesOurStream) {
  norvale::test::TempDir dir;
  for (const auto& signal : kSpeechSignals) {
    const Samples ref = make_signal(dir.path() / "in.raw", signal);
    ASSERT_GT(ref.size(), 8000u);
    const Bytes pcm = to_bytes(ref);
    CAdpcm codec;
    // Two samples a byte: 8001 samples would need 4001 bytes.
    Bytes coded((ref.size() + 1) / 2);
    codec.ADPCMEncode(pcm.data(), static_cast<std::uint32_t>(pcm.size()), coded.data());
    // Each coded byte decodes to two samples, which is four bytes.
    Bytes ours(coded.size() * 4);
    codec.ADPCMDecode(coded.data(), static_cast<std::uint32_t>(coded.size()), ours.data());
    const Samples theirs = ffmpeg_ima_decode(coded);
    // ffmpeg must return exactly two samples for every byte.
    ASSERT_EQ(theirs.size(), coded.size() * 2) << signal.name;
    const double own = snr_db(ref, to_samples(ours), 0);
    const double ff = snr_db(ref, theirs, 0);
    std::printf("IMA-ADPCM %s: own %.1f dB, ffmpeg decodes ours %.1f dB\n", signal.name, own, ff);
    // Both decoders must clear 15 dB against the original input.
    EXPECT_GT(own, 15.0) << signal.name;
    EXPECT_GT(ff, 15.0) << signal.name;
    // The two differ only in rounding of the step product.
    EXPECT_GT(snr_db(to_samples(ours), theirs, 0), 20.0) << signal.name;
  }
}

}  // namespace
}  // namespace norvale::media
