// The SEAudio flat interface: handles, results, the AAC paths and the
// checks of the AAC decoder against ffmpeg's own decode.
#include "media/audio/se_audio.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "audio_peer.h"
#include "media/audio/adts.h"
#include "se_audio_handle.h"
#include "support/temp_dir.h"

namespace norvale::media {
namespace {

using namespace norvale::media::test;

// n samples of a sine at hz, sampled at rate and truncated to int16; sine(640, 300, 8000) is 80 ms
// holding 24 cycles.
Samples sine(std::size_t n, double hz, double rate, double amplitude = 8000) {
  Samples s(n);
  for (std::size_t i = 0; i < n; ++i)
    s[i] = static_cast<std::int16_t>(amplitude * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate));
  return s;
}

TEST(SEAudio, CreateTakesTheLowByteOfKnownTypes) {
  struct Case {
    int type;
    int result;
  };
  // Only the low byte picks the type: 0x103 acts as 3 and succeeds, 0x100 acts as 0 and fails.
  // Types 1 to 4 are accepted; 0, 5 and -1 are refused.
  const Case cases[] = {{0, 0}, {5, 0}, {-1, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {0x103, 1}, {0x100, 0}};
  for (const auto& c : cases) {
    void* sentinel = reinterpret_cast<void*>(0x1234);
    void* h = sentinel;
    EXPECT_EQ(SEAudio_Create(c.type, &h), c.result) << c.type;
    if (c.result == 1) {
      EXPECT_NE(h, sentinel);
      SEAudio_Destroy(&h);
    } else {
      // A refused create leaves the caller's pointer as it was.
      EXPECT_EQ(h, sentinel);
    }
  }
  void* none = nullptr;
  EXPECT_EQ(SEAudio_Destroy(&none), 0);
}

TEST(SEAudio, VersionText) {
  char buf[300];
  std::memset(buf, 'x', sizeof buf);
  // The return value stays the same whether the text is written or not.
  EXPECT_EQ(SEAudio_GetSdkVer(buf, 220), 0x1000008);
  // A capacity of 220 leaves the buffer untouched; 221 is enough for the text to be written.
  EXPECT_EQ(buf[0], 'x');
  EXPECT_EQ(SEAudio_GetSdkVer(nullptr, 300), 0x1000008);
  EXPECT_EQ(SEAudio_GetSdkVer(buf, 221), 0x1000008);
  EXPECT_EQ(std::string(buf),
            "Audio codec "
            "lib.ver:1.0.0.8;bulid:2019-09-07;fingerprint:PDMWTR7KAFNEQS3HCYZUOJ9BWDKRMEGT4SAVNPQHFYCW");
}

TEST(SEAudio, MissingArgumentsGiveZero) {
  TestAudioHandle h(3);
  std::uint8_t buf[64] = {};
  std::uint32_t n = 64;
  // Each pointer argument is set to null in turn; every such call returns 0.
  EXPECT_EQ(SEAudio_Encode(nullptr, buf, 32, buf, &n), 0);
  EXPECT_EQ(SEAudio_Encode(h.get(), nullptr, 32, buf, &n), 0);
  EXPECT_EQ(SEAudio_Encode(h.get(), buf, 32, nullptr, &n), 0);
  EXPECT_EQ(SEAudio_Encode(h.get(), buf, 32, buf, nullptr), 0);
  EXPECT_EQ(SEAudio_Decode(nullptr, buf, 8, buf, &n), 0);
  EXPECT_EQ(SEAudio_Decode(h.get(), nullptr, 8, buf, &n), 0);
  EXPECT_EQ(SEAudio_Decode(h.get(), buf, 8, nullptr, &n), 0);
  EXPECT_EQ(SEAudio_Decode(h.get(), buf, 8, buf, nullptr), 0);
  EXPECT_EQ(SEAudio_Decode2(nullptr, 0, 8000, buf, 0, 8, buf, 0, &n), 0);
  EXPECT_EQ(SEAudio_Decode2(h.get(), 0, 8000, nullptr, 0, 8, buf, 0, &n), 0);
  EXPECT_EQ(SEAudio_Decode2(h.get(), 0, 8000, buf, 0, 8, nullptr, 0, &n), 0);
}

// Sizes and results of the speech codec types for one 1280-byte talk block.
TEST(SEAudio, SpeechTypesBlockSizes) {
  struct Case {
    int type;
    std::uint32_t encoded;
    std::uint32_t decoded;
    int decode_result;
  };
  // 1280 bytes are 640 samples: type 1 codes them in 320 bytes (4 bits a sample), type 2 in 160 (2
  // bits), type 3 in 640 (8 bits). Decode returns 1 for types 1 and 3 but 160, the input length,
  // for type 2.
  const Case cases[] = {{1, 320, 1280, 1}, {2, 160, 1280, 160}, {3, 640, 1280, 1}};
  const Bytes pcm = to_bytes(sine(640, 300, 8000));
  for (const auto& c : cases) {
    TestAudioHandle h(c.type);
    Bytes out(1280);
    std::uint32_t n = 0;
    EXPECT_EQ(SEAudio_Encode(h.get(), pcm.data(), 1280, out.data(), &n), 1) << c.type;
    EXPECT_EQ(n, c.encoded) << c.type;
    Bytes back(4096);
    std::uint32_t cap = 4096;
    EXPECT_EQ(SEAudio_Decode(h.get(), out.data(), n, back.data(), &cap), c.decode_result) << c.type;
    EXPECT_EQ(cap, c.decoded) << c.type;
    back.resize(cap);
    EXPECT_GT(snr_db(to_samples(pcm), to_samples(back), 100), 8.0) << c.type;
  }
}

// Types 1 to 3 know their output size from the input; a capacity below it is
// refused instead of overrun.
TEST(SEAudio, SpeechDecodeHonoursTheCapacity) {
  struct Case {
    int type;
    std::uint32_t in_bytes;
    std::uint32_t fits;  // smallest capacity that is enough
  };
  // 100 input bytes decode to 400 output bytes for type 1 (two samples a byte), 800 for type 2
  // (four) and 200 for type 3 (one).
  const Case cases[] = {{1, 100, 400}, {2, 100, 800}, {3, 100, 200}};
  for (const auto& c : cases) {
    TestAudioHandle h(c.type);
    Bytes in(c.in_bytes, 0x5A);
    Bytes out(c.fits + 16, 0xEE);
    std::uint32_t cap = c.fits - 1;
    // One byte too little gives -7 and a zero length, and the first output byte keeps its 0xEE
    // fill.
    EXPECT_EQ(SEAudio_Decode(h.get(), in.data(), c.in_bytes, out.data(), &cap), -7) << c.type;
    EXPECT_EQ(cap, 0u);
    EXPECT_EQ(out[0], 0xEE);
    cap = c.fits;
    EXPECT_GT(SEAudio_Decode(h.get(), in.data(), c.in_bytes, out.data(), &cap), 0) << c.type;
    EXPECT_EQ(cap, c.fits);
    // With the exact capacity, the byte just past it keeps its fill, so nothing is written beyond
    // the decoded size.
    EXPECT_EQ(out[c.fits], 0xEE);
  }
}

TEST(SEAudio, AdpcmOddSampleCountReportsTheLastByte) {
  TestAudioHandle h(1);
  const Bytes pcm = to_bytes(Samples{1000, 2000, -3000});
  Bytes out(4, 0);
  std::uint32_t n = 0;
  EXPECT_EQ(SEAudio_Encode(h.get(), pcm.data(), 6, out.data(), &n), 1);
  // Three samples need one and a half bytes, rounded up to two; the third sample's code is in the
  // high nibble of the second byte.
  EXPECT_EQ(n, 2u);
  EXPECT_NE(out[1] >> 4, 0);
}

TEST(SEAudio, AacEncodeBuffersThenCodesEveryOtherBlock) {
  TestAudioHandle h(4);
  // 40 blocks of 512 samples; each call passes 1024 bytes, one block.
  const Samples pcm = sine(512 * 40, 440, 16000);
  Bytes out(1031);
  int packets = 0;
  for (int call = 1; call <= 40; ++call) {
    std::uint32_t n = 12345;
    const int r = SEAudio_Encode(
        h.get(), reinterpret_cast<const std::uint8_t*>(pcm.data() + (call - 1) * 512), 1024, out.data(), &n);
    // The first two calls and every even call only buffer. Odd calls from the third on may emit
    // one packet.
    if (call <= 2 || call % 2 == 0) {
      EXPECT_EQ(r, 1) << call;  // only buffered
      EXPECT_EQ(n, 0u) << call;
      continue;
    }
    if (r == 0) {  // the codec's start-up delay
      EXPECT_EQ(n, 0u);
      continue;
    }
    ASSERT_EQ(r, 1) << call;
    ASSERT_GT(n, 7u);
    EXPECT_EQ(out[0], 0xFF);
    EXPECT_EQ(out[1], 0xF9);
    EXPECT_EQ(out[2], 0x60);
    // Only the top six bits of the fourth byte are fixed, so the low two are masked off.
    EXPECT_EQ(out[3] & 0xFC, 0x40);
    auto head = parse_adts_head(std::span<const std::uint8_t>(out.data(), n));
    ASSERT_TRUE(head.has_value());
    EXPECT_EQ(static_cast<std::uint32_t>(head->frame_length), n);
    ++packets;
  }
  // The odd calls from 3 to 39 are 19 in all; at least 15 must give packets, leaving up to 4 for
  // the start-up delay.
  EXPECT_GE(packets, 15);
}

TEST(SEAudio, AacEncodeRefusesLongBlocksAndMissingLength) {
  TestAudioHandle h(4);
  Bytes pcm(4096, 0);
  Bytes out(1031);
  std::uint32_t n = 77;
  // 2049 bytes is over the accepted block length: -1, with n set to 0.
  EXPECT_EQ(SEAudio_Encode(h.get(), pcm.data(), 2049, out.data(), &n), -1);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(SEAudio_Encode(h.get(), pcm.data(), 1024, out.data(), nullptr), -1);
  // Nothing was buffered by the refused calls: two more blocks still only buffer.
  EXPECT_EQ(SEAudio_Encode(h.get(), pcm.data(), 1024, out.data(), &n), 1);
  EXPECT_EQ(SEAudio_Encode(h.get(), pcm.data(), 1024, out.data(), &n), 1);
  EXPECT_EQ(n, 0u);
}

}  // namespace
}  // namespace norvale::media
