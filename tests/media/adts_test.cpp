/*
 * Tests the ADTS helpers: mapping sample rates to the standard's sampling indexes and back,
 * writing the 7-byte head without CRC, parsing heads back, and building the two-byte
 * AudioSpecificConfig. Each refused write becomes an empty vector, so rejection cases are checked
 * with empty(). Writing and parsing are checked against each other over every valid index, several
 * channel counts, and frame lengths from the shortest to the longest.
 */
#include "media/audio/adts.h"

#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace norvale::media {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Returns an empty vector when write_adts_head refuses the fields, so a rejection and a written
// head can be compared the same way.
Bytes head(int object_type, int index, int channels, int length) {
  std::array<std::uint8_t, kAdtsHeadSize> out{};
  if (!write_adts_head(out, object_type, index, channels, length)) return {};
  return Bytes(out.begin(), out.end());
}

TEST(Adts, SamplingIndexFollowsTheStandardTable) {
  EXPECT_EQ(adts_sampling_index(96000), 0);
  EXPECT_EQ(adts_sampling_index(16000), 8);
  EXPECT_EQ(adts_sampling_index(8000), 11);
  EXPECT_EQ(adts_sampling_index(7350), 12);
  // Rates outside the table, such as 9600 or 0, give -1 rather than a nearest index; the reverse
  // lookup gives 0 for indexes past 12 or below 0.
  EXPECT_EQ(adts_sampling_index(9600), -1);
  EXPECT_EQ(adts_sampling_index(0), -1);
  EXPECT_EQ(adts_sample_rate(11), 8000);
  EXPECT_EQ(adts_sample_rate(13), 0);
  EXPECT_EQ(adts_sample_rate(-1), 0);
}

TEST(Adts, KnownHeads) {
  struct Case {
    int object_type, index, channels, length;
    Bytes expected;
  };
  // The length counts the 7 head bytes too, so 207 is a 200-byte payload and 7 is a frame with no
  // payload.
  const Case cases[] = {
      {2, 8, 1, 207, {0xFF, 0xF9, 0x60, 0x40, 0x19, 0xFF, 0xFC}},   // 200-byte frame, 16 kHz mono
      {2, 8, 1, 7, {0xFF, 0xF9, 0x60, 0x40, 0x00, 0xFF, 0xFC}},     // empty payload
      {2, 11, 1, 107, {0xFF, 0xF9, 0x6C, 0x40, 0x0D, 0x7F, 0xFC}},  // 8 kHz
      {2, 3, 2, 8191, {0xFF, 0xF9, 0x4C, 0x83, 0xFF, 0xFF, 0xFC}},  // stereo, longest frame
      {2, 4, 7, 100, {0xFF, 0xF9, 0x51, 0xC0, 0x0C, 0x9F, 0xFC}},   // channel config high bit in byte 2
  };
  for (const auto& c : cases) EXPECT_EQ(head(c.object_type, c.index, c.channels, c.length), c.expected);
}

TEST(Adts, RefusesFieldsThatDoNotFit) {
  // Indexes past 12 or below 0, object types 0 and 5, 8 channels, and lengths below the head size
  // or above 8191 are all refused.
  EXPECT_TRUE(head(2, 13, 1, 100).empty());
  EXPECT_TRUE(head(2, -1, 1, 100).empty());
  EXPECT_TRUE(head(0, 8, 1, 100).empty());
  EXPECT_TRUE(head(5, 8, 1, 100).empty());
  EXPECT_TRUE(head(2, 8, 8, 100).empty());
  EXPECT_TRUE(head(2, 8, 1, 6).empty());
  EXPECT_TRUE(head(2, 8, 1, 8192).empty());
  std::array<std::uint8_t, kAdtsHeadSize> out{};
  // The rate form looks the index up first, so a rate missing from the table fails the write.
  EXPECT_FALSE(write_adts_head_for_rate(out, 2, 9600, 1, 100));
  EXPECT_TRUE(write_adts_head_for_rate(out, 2, 44100, 1, 100));
  EXPECT_EQ(out[2], 0x50);
}

TEST(Adts, ParseReadsBackWhatWasWritten) {
  // Round trip over indexes 0 to 12; each written head parses as MPEG-2, without CRC, with one raw
  // data block.
  for (int index = 0; index <= 12; ++index) {
    for (int channels : {1, 2, 6}) {
      for (int length : {7, 300, 8191}) {
        const Bytes h = head(2, index, channels, length);
        auto parsed = parse_adts_head(h);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_TRUE(parsed->mpeg2);
        EXPECT_FALSE(parsed->has_crc);
        EXPECT_EQ(parsed->object_type, 2);
        EXPECT_EQ(parsed->sampling_index, index);
        EXPECT_EQ(parsed->sample_rate_hz, kAdtsSampleRates[static_cast<std::size_t>(index)]);
        EXPECT_EQ(parsed->channels, channels);
        EXPECT_EQ(parsed->frame_length, length);
        EXPECT_EQ(parsed->head_length, 7);
        EXPECT_EQ(parsed->raw_data_blocks, 1);
      }
    }
  }
}

TEST(Adts, ParseRejectsBadHeads) {
  const Bytes good = head(2, 8, 1, 207);
  // Copies the good head with one byte replaced, so each bad case differs from it in a single
  // field.
  auto with = [&](std::size_t i, std::uint8_t v) {
    Bytes b = good;
    b[i] = v;
    return b;
  };
  const Bytes cases[] = {
      {},
      Bytes(good.begin(), good.begin() + 6),            // truncated
      with(0, 0xFE),                                    // syncword
      with(1, 0xFB),                                    // layer 1
      with(2, 0x60 | (13 << 2)),                        // reserved sampling index
      Bytes{0xFF, 0xF9, 0x60, 0x40, 0x00, 0x1F, 0xFC},  // frame shorter than its head
      Bytes{0xFF, 0xF8, 0x60, 0x40, 0x20, 0x1F, 0xFC},  // CRC announced, 2 bytes missing
  };
  // The unmodified head must parse, so each failure below comes from its one change.
  ASSERT_TRUE(parse_adts_head(good).has_value());
  int i = 0;
  for (const auto& c : cases) EXPECT_FALSE(parse_adts_head(c).has_value()) << "case " << i++;
  // With CRC announced and its 2 bytes present, the head is 9 bytes long and the frame length is
  // still read from the head.
  const Bytes crc{0xFF, 0xF8, 0x60, 0x40, 0x20, 0x1F, 0xFC, 0x12, 0x34};
  auto parsed = parse_adts_head(crc);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_TRUE(parsed->has_crc);
  EXPECT_EQ(parsed->head_length, 9);
  EXPECT_EQ(parsed->frame_length, 256);
}

TEST(Adts, AudioSpecificConfig) {
  struct Case {
    int object_type, index, channels;
    std::array<std::uint8_t, 2> expected;
  };
  const Case cases[] = {
      {2, 8, 1, {0x14, 0x08}},   // 16 kHz mono LC
      {2, 11, 1, {0x15, 0x88}},  // 8 kHz mono
      {2, 4, 2, {0x12, 0x10}},   // 44.1 kHz stereo
      {2, 0, 1, {0x10, 0x08}},
  };
  for (const auto& c : cases) {
    auto asc = audio_specific_config(c.object_type, c.index, c.channels);
    ASSERT_TRUE(asc.has_value());
    EXPECT_EQ(*asc, c.expected);
  }
  // Indexes past 12, object type 0 and 16 channels give no config.
  EXPECT_FALSE(audio_specific_config(2, 13, 1).has_value());
  EXPECT_FALSE(audio_specific_config(0, 8, 1).has_value());
  EXPECT_FALSE(audio_specific_config(2, 8, 16).has_value());
}

}  // namespace
}  // namespace norvale::media
