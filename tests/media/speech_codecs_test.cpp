// Known answers and edge cases of the speech codecs on their own.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "media/audio/adpcm.h"
#include "media/audio/codec_g726.h"
#include "media/audio/g711.h"
#include "media/audio/g72x.h"

namespace norvale::media {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes pcm_bytes(const std::vector<std::int16_t>& samples) {
  Bytes b(samples.size() * 2);
  std::memcpy(b.data(), samples.data(), b.size());
  return b;
}

std::vector<std::int16_t> tone(std::size_t n, int amplitude, int period) {
  std::vector<std::int16_t> s(n);
  for (std::size_t i = 0; i < n; ++i)
    s[i] = static_cast<std::int16_t>(amplitude * ((static_cast<int>(i) % period) * 2 - period) / period);
  return s;
}

// A voiced-sound stand-in: a modulated 200 Hz fundamental and a 700 Hz formant.
std::vector<std::int16_t> voiced(std::size_t n) {
  std::vector<std::int16_t> s(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / 8000.0;
    s[i] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 200 * t) *
                                         (0.6 + 0.4 * std::sin(2 * M_PI * 3 * t)) +
                                     3000 * std::sin(2 * M_PI * 700 * t));
  }
  return s;
}

TEST(Adpcm, NibbleLayoutAndShortInputs) {
  CAdpcm codec;
  {
    Bytes out(2, 0xEE);
    codec.ADPCMEncode(pcm_bytes({0, 0, 0, 0}).data(), 8, out.data());
    EXPECT_EQ(out, (Bytes{0x00, 0x00}));
  }
  {
    // Three samples: two bytes, the second with a clear low nibble.
    Bytes out(2, 0xEE);
    codec.ADPCMEncode(pcm_bytes({1000, 2000, -3000}).data(), 6, out.data());
    EXPECT_EQ(out[1] & 0x0F, 0);
    EXPECT_NE(out[1], 0);
  }
  {
    Bytes out(1, 0xEE);
    codec.ADPCMEncode(pcm_bytes({1000}).data(), 1, out.data());
    EXPECT_EQ(out[0], 0xEE);
  }
  {
    // First sample: diff 1000 against step 7 saturates at magnitude 7, positive.
    Bytes out(1, 0);
    codec.ADPCMEncode(pcm_bytes({1000, -1000}).data(), 4, out.data());
    EXPECT_EQ(out[0] >> 4, 0x7);
  }
}

TEST(Adpcm, EveryCallStartsFromAZeroState) {
  CAdpcm codec;
  const Bytes in = pcm_bytes(tone(160, 12000, 37));
  Bytes first(80), second(80);
  codec.ADPCMEncode(in.data(), static_cast<std::uint32_t>(in.size()), first.data());
  codec.ADPCMEncode(in.data(), static_cast<std::uint32_t>(in.size()), second.data());
  EXPECT_EQ(first, second);

  Bytes pcm1(320), pcm2(320);
  codec.ADPCMDecode(first.data(), 80, pcm1.data());
  codec.ADPCMDecode(first.data(), 80, pcm2.data());
  EXPECT_EQ(pcm1, pcm2);
}

TEST(Adpcm, DecodeStepsHighNibbleFirst) {
  // Code 0x7 from step 7: 7*7/4 + 7/8 = 12; then index 8 (step 16), code 0x9:
  // 16*1/4 + 16/8 = 6 subtracted.
  CAdpcm codec;
  const Bytes in{0x79};
  std::int16_t out[2];
  codec.ADPCMDecode(in.data(), 1, reinterpret_cast<std::uint8_t*>(out));
  EXPECT_EQ(out[0], 12);
  EXPECT_EQ(out[1], 6);
}

TEST(G711Table, KnownCodes) {
  struct Case {
    std::int16_t pcm;
    std::uint8_t code;
  };
  const Case cases[] = {{0, 0xD5},     {15, 0xD5},     {-1, 0x55},     {-15, 0x55},
                        {32767, 0xAA}, {-32767, 0x2A}, {-32768, 0x2A}, {16, 0xD4}};
  for (const auto& c : cases) EXPECT_EQ(g711a_linear2alaw(c.pcm), c.code) << c.pcm;
  EXPECT_EQ(g711a_alaw2linear(0xD5), 8);
  EXPECT_EQ(g711a_alaw2linear(0x55), -8);
  EXPECT_EQ(g711a_alaw2linear(0xAA), 32256);
  EXPECT_EQ(g711a_alaw2linear(0x2A), -32256);
}

TEST(G711Table, SymmetricInSign) {
  for (int x = 1; x <= 32767; ++x) {
    const auto pos = g711a_linear2alaw(static_cast<std::int16_t>(x));
    const auto neg = g711a_linear2alaw(static_cast<std::int16_t>(-x));
    ASSERT_EQ(pos ^ neg, 0x80) << x;
  }
}

TEST(G711Table, BlockCoderSizesAndRoundTrip) {
  const std::vector<std::int16_t> samples = tone(640, 30000, 50);
  const Bytes in = pcm_bytes(samples);
  Bytes codes(640);
  std::uint32_t n = 0;
  EXPECT_EQ(g711a_Encode(in.data(), 1280, codes.data(), &n), 1);
  EXPECT_EQ(n, 640u);
  Bytes back(1280);
  EXPECT_EQ(g711a_Decode(codes.data(), 640, back.data(), &n), 1);
  EXPECT_EQ(n, 1280u);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    std::int16_t s;
    std::memcpy(&s, back.data() + 2 * i, 2);
    // A-law keeps at least 4 bits of mantissa: error below 1/32 of the magnitude plus the floor.
    EXPECT_LE(std::abs(s - samples[i]), std::abs(samples[i]) / 32 + 16) << i;
  }
}

TEST(G711Segment, ConversionsInvertEachOther) {
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    EXPECT_EQ(linear2alaw(alaw2linear(c)), c) << code;
    // u-law has two codes for zero (0x7F and 0xFF); both expand to 0.
    if (code != 0x7F) {
      EXPECT_EQ(linear2ulaw(ulaw2linear(c)), c) << code;
    }
  }
  EXPECT_EQ(ulaw2linear(0xFF), 0);
  EXPECT_EQ(ulaw2linear(0x7F), 0);
  EXPECT_EQ(linear2ulaw(32767), 0x80);
  EXPECT_EQ(linear2ulaw(-32768), 0x00);
  // The segment conversion is not sign-symmetric at the bottom, the table coder is.
  EXPECT_EQ(linear2alaw(-16), 0x55);
  EXPECT_EQ(g711a_linear2alaw(-16), 0x54);
}

struct G726Handle {
  explicit G726Handle(std::uint8_t rate, std::uint8_t coding = AUDIO_ENCODING_LINEAR) {
    EXPECT_EQ(g726_state_create(rate, coding, &h), 1);
  }
  ~G726Handle() { g726_state_destroy(&h); }
  g726_handle* h = nullptr;
};

TEST(G726Framing, SizesPerRate) {
  struct Case {
    std::uint8_t rate;
    std::uint32_t in_bytes;      // linear PCM to encode
    std::uint32_t encoded;       // bytes written
    int consumed;                // result of encode
    std::uint32_t decode_bytes;  // bytes handed to decode
    std::uint32_t decoded;       // PCM bytes out
    int decode_result;
  };
  const Case cases[] = {
      {G726_16, 1280, 160, 1280, 160, 1280, 160},
      {G726_32, 1280, 320, 1280, 320, 1280, 320},
      {G726_24, 40, 8, 40, 8, 40, 8},   // 2 groups of 10 samples
      {G726_24, 40, 8, 40, 10, 40, 8},  // 2 trailing bytes stay undecoded
      {G726_40, 12, 4, 12, 4, 12, 4},   // one group: 6 samples
      {G726_40, 14, 4, 12, 7, 12, 4},   // a partial group is left out
      {G726_16, 30, 0, 0, 0, 0, 0},     // 15 samples: no whole group
      {G726_16, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    G726Handle enc(c.rate), dec(c.rate);
    const Bytes in = pcm_bytes(tone(c.in_bytes / 2 + 1, 8000, 20));
    Bytes coded(c.in_bytes + 8, 0);
    std::uint32_t n = 99;
    EXPECT_EQ(g726_encode(enc.h, in.data(), c.in_bytes, coded.data(), &n), c.consumed);
    EXPECT_EQ(n, c.encoded);
    Bytes pcm(c.decode_bytes * 8 + 8);
    EXPECT_EQ(g726_decode(dec.h, coded.data(), c.decode_bytes, pcm.data(), &n), c.decode_result);
    EXPECT_EQ(n, c.decoded);
    EXPECT_EQ(g726_decoded_size(c.rate, AUDIO_ENCODING_LINEAR, c.decode_bytes), c.decoded);
  }
}

TEST(G726Framing, PackLayouts) {
  struct Case {
    int count, bits;
    std::uint8_t code;
    Bytes expected;  // every code set to `code`
  };
  const Case cases[] = {
      {16, 2, 0x1, {0x55, 0x55, 0x55, 0x55}},
      {8, 4, 0xA, {0xAA, 0xAA, 0xAA, 0xAA}},
      {10, 3, 0x7, {0x3F, 0xFF, 0xFF, 0xFF}},  // top two bits stay 0
      {6, 5, 0x1F, {0x3F, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> codes(static_cast<std::size_t>(c.count), c.code);
    Bytes out(4);
    g726_pack(out.data(), codes.data(), c.count, c.bits);
    EXPECT_EQ(out, c.expected) << c.bits;
  }
  // Order: the first code is the most significant.
  const std::uint8_t ramp[6] = {1, 2, 3, 4, 5, 6};
  Bytes out(4);
  g726_pack(out.data(), ramp, 6, 5);
  const std::uint32_t word = (1u << 25) | (2u << 20) | (3u << 15) | (4u << 10) | (5u << 5) | 6u;
  EXPECT_EQ(out, (Bytes{static_cast<std::uint8_t>(word >> 24), static_cast<std::uint8_t>(word >> 16),
                        static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)}));
}

TEST(G726Framing, DecodeReadsHighBitsFirst) {
  // 0x1F at 32 kbit/s is code 1 then code 15; feed the codes one by one to a
  // second state and compare.
  G726Handle framed(G726_32);
  std::int16_t pcm[2];
  std::uint32_t n = 0;
  const std::uint8_t byte = 0x1F;
  EXPECT_EQ(g726_decode(framed.h, &byte, 1, reinterpret_cast<std::uint8_t*>(pcm), &n), 1);
  EXPECT_EQ(n, 4u);
  g726_state s;
  g726_init_state(&s);
  EXPECT_EQ(pcm[0], g726_32_decoder(1, AUDIO_ENCODING_LINEAR, &s));
  EXPECT_EQ(pcm[1], g726_32_decoder(15, AUDIO_ENCODING_LINEAR, &s));
  EXPECT_NE(pcm[0], pcm[1]);
}

TEST(G726Coders, RejectUnknownCodings) {
  g726_state s;
  g726_init_state(&s);
  using Coder = int (*)(int, int, g726_state*);
  const Coder coders[] = {g726_16_encoder, g726_16_decoder, g726_24_encoder, g726_24_decoder,
                          g726_32_encoder, g726_32_decoder, g726_40_encoder, g726_40_decoder};
  for (Coder c : coders) EXPECT_EQ(c(0, 3, &s), -1);
}

TEST(G726Coders, SixteenKbitUsesAllFourCodes) {
  g726_state s;
  g726_init_state(&s);
  int seen[4] = {};
  for (std::int16_t x : tone(4000, 12000, 41)) {
    const int code = g726_16_encoder(x, AUDIO_ENCODING_LINEAR, &s);
    ASSERT_GE(code, 0);
    ASSERT_LE(code, 3);
    ++seen[code];
  }
  for (int n : seen) EXPECT_GT(n, 0);
}

TEST(G726Coders, StateCarriesAcrossCalls) {
  // Two halves through one handle equal the whole through another.
  const Bytes in = pcm_bytes(tone(320, 10000, 29));
  G726Handle whole(G726_32), halves(G726_32);
  Bytes a(160), b(160);
  std::uint32_t n = 0;
  g726_encode(whole.h, in.data(), 640, a.data(), &n);
  g726_encode(halves.h, in.data(), 320, b.data(), &n);
  g726_encode(halves.h, in.data() + 320, 320, b.data() + 80, &n);
  EXPECT_EQ(a, b);
}

TEST(G726Coders, EightBitCodingsRoundTrip) {
  // A-law and u-law in, the same law out: tandem coding stays close to the input.
  struct Case {
    std::uint8_t coding;
    std::uint8_t (*to_law)(std::int16_t);
    std::int16_t (*from_law)(std::uint8_t);
  };
  const Case cases[] = {{AUDIO_ENCODING_ALAW, linear2alaw, alaw2linear},
                        {AUDIO_ENCODING_ULAW, linear2ulaw, ulaw2linear}};
  for (const auto& c : cases) {
    G726Handle enc(G726_32, c.coding), dec(G726_32, c.coding);
    const auto samples = voiced(800);
    Bytes law(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) law[i] = c.to_law(samples[i]);
    Bytes coded(400), out(800);
    std::uint32_t n = 0;
    EXPECT_EQ(g726_encode(enc.h, law.data(), 800, coded.data(), &n), 800);
    EXPECT_EQ(n, 400u);
    EXPECT_EQ(g726_decode(dec.h, coded.data(), 400, out.data(), &n), 400);
    EXPECT_EQ(n, 800u);
    double err = 0, sig = 0;
    for (std::size_t i = 200; i < samples.size(); ++i) {
      const double ref = c.from_law(law[i]);
      const double d = c.from_law(out[i]) - ref;
      err += d * d;
      sig += ref * ref;
    }
    EXPECT_GT(10 * std::log10(sig / err), 30.0);
  }
}

}  // namespace
}  // namespace norvale::media

namespace norvale::media {
namespace {

// Overdriven input makes the 16, 24 and 40 kbit/s decoders reconstruct past
// 16 bits; the framing clamps instead of letting the sample wrap to the
// opposite sign (a loud click).
TEST(G726Framing, LinearOutputIsClampedNotWrapped) {
  struct Case {
    std::uint8_t rate;
    int (*decoder)(int, int, g726_state*);
  };
  const Case cases[] = {{G726_16, g726_16_decoder}, {G726_24, g726_24_decoder}, {G726_40, g726_40_decoder}};
  std::vector<std::int16_t> square(1200);
  for (std::size_t i = 0; i < square.size(); ++i) square[i] = ((i / 100) % 2) ? 32767 : -32768;
  const Bytes in = pcm_bytes(square);
  for (const auto& c : cases) {
    G726Handle enc(c.rate), dec(c.rate);
    Bytes coded(in.size());
    std::uint32_t coded_len = 0;
    g726_encode(enc.h, in.data(), static_cast<std::uint32_t>(in.size()), coded.data(), &coded_len);
    Bytes out(g726_decoded_size(c.rate, AUDIO_ENCODING_LINEAR, coded_len));
    std::uint32_t n = 0;
    g726_decode(dec.h, coded.data(), coded_len, out.data(), &n);
    ASSERT_EQ(n, out.size());

    // The same codes through a bare coder state give the unclamped values.
    g726_state s;
    g726_init_state(&s);
    int beyond = 0;
    std::size_t k = 0;
    const int bits = c.rate == G726_16 ? 2 : c.rate == G726_24 ? 3 : 5;
    const int per_group = 32 / bits;
    for (std::uint32_t g = 0; g < coded_len / 4; ++g) {
      const std::uint32_t word = (std::uint32_t{coded[4 * g]} << 24) |
                                 (std::uint32_t{coded[4 * g + 1]} << 16) |
                                 (std::uint32_t{coded[4 * g + 2]} << 8) | coded[4 * g + 3];
      for (int i = per_group - 1; i >= 0; --i, ++k) {
        const int raw =
            c.decoder(static_cast<int>((word >> (i * bits)) & ((1u << bits) - 1)), AUDIO_ENCODING_LINEAR, &s);
        if (raw > 32767 || raw < -32768) ++beyond;
        std::int16_t got;
        std::memcpy(&got, out.data() + 2 * k, 2);
        ASSERT_EQ(got, std::clamp(raw, -32768, 32767)) << "rate " << int{c.rate} << " sample " << k;
      }
    }
    EXPECT_GT(beyond, 0) << "rate " << int{c.rate};
  }
}

}  // namespace
}  // namespace norvale::media
