/*
 * Tests the bit reader and its C wrapper, Exp-Golomb decoding, start-code searches, H.264 and
 * H.265 SPS parsing, emulation-prevention removal and Annex B splitting. BitWriter builds
 * synthetic parameter sets bit by bit, so each field the parsers report can be traced back to a
 * value written here. Real encoder output comes from the stream files in video_streams.h, read
 * whole and cut into units with split_annexb. The H.265 scanner tests start from h265_key_frame
 * and patch the NAL type byte of its first picture to choose which case the scanner sees.
 */
#include "media/bitstream/bitstream.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/bitstream/h264_sps.h"
#include "media/bitstream/h265_sps.h"
#include "media/bitstream/nal_scan.h"
#include "video_streams.h"

namespace norvale::media {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes fields MSB first, with Exp-Golomb codes, to build parameter sets.
class BitWriter {
 public:
  // Writes the low n bits of v, highest first; n of 0 writes nothing, and bits of v above n are
  // ignored.
  void bits(std::uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) bit((v >> i) & 1);
  }
  void ue(std::uint32_t v) {
    // x is v + 1 held in 64 bits, so the largest 32-bit value still gives 2^32 without wrapping.
    const std::uint64_t x = static_cast<std::uint64_t>(v) + 1;
    int len = 0;
    while ((x >> len) > 1) ++len;
    // len zeros, then x in len + 1 bits: for v = 3, x = 4 and len = 2, so the code is 00 100.
    bits(0, len);
    bits(x, len + 1);
  }
  void se(std::int32_t v) {
    // Positive values map to odd codes and the rest to even ones: 1 to 1, -1 to 2, 2 to 3, -2 to
    // 4, 0 to 0.
    ue(v > 0 ? static_cast<std::uint32_t>(2 * v - 1) : static_cast<std::uint32_t>(-2 * v));
  }
  // Stop bit, byte alignment, then `extra` filler bytes.
  Bytes finish(std::size_t min_size = 0) {
    bit(1);
    while (nbits_ % 8) bit(0);
    while (out_.size() < min_size) out_.push_back(0xAA);
    return out_;
  }

 private:
  void bit(std::uint64_t b) {
    // A new zero byte is opened whenever the bit count sits on a byte boundary, so the buffer
    // never holds an unused trailing byte.
    if (nbits_ % 8 == 0) out_.push_back(0);
    // Bits fill each byte from the top: the third bit of a byte sets mask 0x20.
    if (b) out_.back() |= static_cast<std::uint8_t>(0x80 >> (nbits_ % 8));
    ++nbits_;
  }
  Bytes out_;
  std::size_t nbits_ = 0;
};

TEST(BitstreamReader, ReadsFieldsAcrossBytesAndSignalsErrors) {
  const Bytes data = {0xA5, 0x3C, 0xFF, 0x01};
  // The length is given in bits, so all 32 bits of the four bytes are readable.
  CBitstream r(data.data(), 32);
  EXPECT_EQ(r.GetBits(0), 0u);
  EXPECT_EQ(r.GetBits(3), 0x5u);   // 101
  // After the first three bits of 1010 0101, the next nine run into the second byte: 0 0101 plus
  // 0011 gives 0x053.
  EXPECT_EQ(r.GetBits(9), 0x53u);  // 0 0101 0011
  EXPECT_EQ(r.bits_remain(), 20u);
  // Peeking does not move the position, which the unchanged count on the next line shows.
  EXPECT_EQ(r.PeekBits(4), 0xCu);
  EXPECT_EQ(r.bits_remain(), 20u);
  EXPECT_EQ(r.byte_align(), 0xCu);  // the rest of the partly read byte
  EXPECT_EQ(r.GetBits(16), 0xFF01u);
  try {
    r.GetBits(1);
    FAIL() << "read past the end";
  } catch (const BitstreamErr_t& e) {
    // Asking for a bit when none remain throws code 1.
    EXPECT_EQ(e.code, 1);
  }
  CBitstream r2(data.data(), 32);
  try {
    // A request wider than 32 bits throws code 0 and consumes nothing: the next line still reads
    // from bit 0.
    r2.GetBits(33);
    FAIL() << "more than 32 bits";
  } catch (const BitstreamErr_t& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_EQ(r2.GetBits(32), 0xA53CFF01u);
}

TEST(BitstreamReader, FinalPartialByteAndBookmark) {
  const Bytes data = {0xF0, 0xC0};
  // With 10 bits given, the six low bits of 0xC0 are outside the stream.
  CBitstream r(data.data(), 10);  // 1111 0000 11
  r.GetBits(6);
  // The bookmark saves the position at bit 6; bookmark(false) returns to it, so the same four bits
  // are read again.
  r.bookmark(true);
  EXPECT_EQ(r.GetBits(4), 0x3u);  // 00 11
  r.bookmark(false);
  EXPECT_EQ(r.bits_remain(), 4u);
  EXPECT_EQ(r.GetBits(4), 0x3u);
  EXPECT_EQ(r.bits_remain(), 0u);
}

TEST(BitstreamReader, AlignedByteAlignSkipsStuffingOnly) {
  const Bytes data = {0x7F, 0x12};
  CBitstream r(data.data(), 16);
  // At a byte boundary byte_align still consumes the whole 0x7F byte yet returns 0, so the
  // following read starts at the second byte.
  EXPECT_EQ(r.byte_align(), 0u);
  EXPECT_EQ(r.GetBits(8), 0x12u);
}

TEST(BitstreamWrapper, ErrorsAndNullReaderGiveZero) {
  // The C wrapper turns a null reader into 0 instead of touching memory.
  EXPECT_EQ(C_Bitstream_GetBits(nullptr, 8), 0u);
  EXPECT_EQ(C_Bitstream_bits_remain(nullptr), 0u);
  EXPECT_EQ(C_Bitstream_PeekBits(nullptr, 8), 0u);
  const Bytes data = {0xFF};
  CBitstream* r = C_BitstreamCreate(data.data(), 8);
  EXPECT_EQ(C_Bitstream_GetBits(r, 4), 0xFu);
  // Errors that would throw in CBitstream come back as 0 here: too few bits left, and on the next
  // line more than 32 bits.
  EXPECT_EQ(C_Bitstream_GetBits(r, 8), 0u);  // only 4 remain
  EXPECT_EQ(C_Bitstream_GetBits(r, 40), 0u);
  C_BitstreamDestroy(r);
  C_BitstreamDestroy(nullptr);
}

TEST(ExpGolomb, DecodesUnsignedAndSignedCodes) {
  // 254, 255 and 256 straddle the step from 15- to 17-bit codes (255 + 1 = 256 needs nine bits),
  // and 65535 and 1 << 20 take codes over 32 bits long.
  const std::vector<std::uint32_t> values = {0, 1, 2, 3, 7, 254, 255, 256, 300, 65535, 1u << 20};
  BitWriter w;
  for (auto v : values) w.ue(v);
  for (std::int32_t s : {0, 1, -1, 2, -2, 1000, -1000}) w.se(s);
  const Bytes data = w.finish();
  CBitstream r(data.data(), static_cast<std::uint32_t>(data.size() * 8));
  for (auto v : values) EXPECT_EQ(h264_ue(&r), v);
  // The reader must take the codes back in exactly the order they were written, since each length
  // depends on the bits before it.
  for (std::int32_t s : {0, 1, -1, 2, -2, 1000, -1000}) EXPECT_EQ(h264_se(&r), s);
}

TEST(AvcStartCode, FindsThreeAndFourByteCodes) {
  struct Case {
    Bytes data;
    std::ptrdiff_t expect;
  };
  const std::vector<Case> cases = {
      {{0, 0, 1, 0x67}, 0},
      {{0, 0, 0, 1, 0x67}, 0},  // four-byte code: moved back onto its first zero
      {{5, 0, 0, 0, 1, 0x67}, 1},
      {{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0, 0, 1}, 9},
      {{0, 0, 2, 0, 0}, 5},  // none: end
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0}, 14},
  };
  for (const auto& c : cases) {
    const std::uint8_t* p = c.data.data();
    // The result is the offset of the first byte of the start code, or the end when none is found;
    // 0 0 2 and a trailing 0 0 without 1 do not count.
    EXPECT_EQ(ff_avc_find_startcode(p, p + c.data.size()) - p, c.expect);
  }
}

TEST(H264Scanner, LeadingParameterSetRun) {
  const Bytes frame = {0,    0,    0,    1,    0x67, 0x42, 0x00, 0x1F, 0,    0,    0,   1,
                       0x68, 0xCE, 0x3C, 0x80, 0,    0,    0,    1,    0x65, 0x88, 0x84};
  // 16 is the SPS and PPS together with both of their four-byte start codes, ending where the IDR
  // slice's start code begins.
  EXPECT_EQ(GetSpsPpsFromH264Frame(frame.data(), frame.size()), 16u);
  Bytes aud = frame;
  aud[4] = 0x09;  // access-unit delimiter first
  // The run must begin at the first unit: an access-unit delimiter or an SEI in front gives 0.
  EXPECT_EQ(GetSpsPpsFromH264Frame(aud.data(), aud.size()), 0u);
  Bytes sei = frame;
  sei[4] = 0x06;
  EXPECT_EQ(GetSpsPpsFromH264Frame(sei.data(), sei.size()), 0u);
  const Bytes only_sets(frame.begin(), frame.begin() + 16);
  // With no unit after the sets, the run ends at the buffer end.
  EXPECT_EQ(GetSpsPpsFromH264Frame(only_sets.data(), only_sets.size()), 16u);
}

TEST(H264Sps, ReadsSizeWithFrameCropping) {
  struct Case {
    std::filesystem::path stream;
    std::uint32_t width, height;
  };
  for (const auto& c : {Case{test::h264_small(), 320, 240}, Case{test::h264_1080p(), 1920, 1080}}) {
    const Bytes bytes = test::read_file(c.stream);
    const auto units = split_annexb(bytes);
    ASSERT_FALSE(units.empty());
    // The first unit of each stream must be the SPS (type 7) for the rest of the test to apply.
    ASSERT_EQ(h264_nal_type(bytes[units[0].payload]), 7);
    h264_decode_t sps{};
    // The parser is given the unit from its start code on, not from the NAL header.
    ASSERT_EQ(h264_read_seq_info(bytes.data() + units[0].start,
                                 static_cast<std::uint32_t>(units[0].end - units[0].start), &sps),
              0);
    EXPECT_EQ(sps.pic_width, c.width) << c.stream;
    // 1080 rows are not a multiple of 16, so the 1080p stream can report 1080 only if the cropping
    // fields were applied.
    EXPECT_EQ(sps.pic_height, c.height) << c.stream;
    EXPECT_EQ(sps.frame_mbs_only_flag, 1);
    EXPECT_GE(sps.profile_idc, 66);
  }
}

TEST(H264Sps, HighProfileScalingMatrixAndCropping) {
  BitWriter w;
  w.bits(0x00000001, 32);
  w.bits(0x67, 8);
  // A High profile SPS carries the chroma, depth and scaling-matrix fields that Baseline leaves
  // out.
  w.bits(100, 8);  // High
  w.bits(0, 8);
  w.bits(40, 8);
  w.ue(0);       // sps id
  w.ue(1);       // 4:2:0
  w.ue(0);       // luma depth
  w.ue(0);       // chroma depth
  w.bits(0, 1);  // bypass
  w.bits(1, 1);  // scaling matrix present
  // Eight lists for 4:2:0: six of 16 entries and two of 64; only lists 0 and 6 are sent.
  for (int i = 0; i < 8; ++i) {
    w.bits(i == 0 || i == 6, 1);
    if (i == 0 || i == 6) {
      // A first delta of 8 then zeros keeps every scale at 16, never 0, so all entries are coded
      // and the reader must read each of them or every later field shifts.
      for (int j = 0; j < (i < 6 ? 16 : 64); ++j) w.se(j == 0 ? 8 : 0);
    }
  }
  w.ue(0);  // log2_max_frame_num
  w.ue(1);  // poc type 1
  w.bits(0, 1);
  w.se(-2);
  w.se(3);
  w.ue(3);
  w.se(5);
  w.se(-6);
  w.se(7);
  w.ue(4);  // num_ref_frames
  w.bits(0, 1);
  // Width in macroblocks minus one: (79 + 1) * 16 = 1280; likewise (44 + 1) * 16 = 720 rows.
  w.ue(79);  // 1280
  w.ue(44);  // 720 coded, then cropped by 4 units of 2 rows
  w.bits(1, 1);
  w.bits(1, 1);  // direct 8x8
  w.bits(1, 1);  // cropping
  w.ue(0);
  w.ue(2);
  w.ue(0);
  // Left 0, right 2, top 0, bottom 4 in units of 2 for 4:2:0 frames: 1280 - 2 * 2 = 1276 and 720 -
  // 4 * 2 = 712.
  w.ue(4);
  const Bytes sps = w.finish();
  h264_decode_t d{};
  ASSERT_EQ(h264_read_seq_info(sps.data(), static_cast<std::uint32_t>(sps.size()), &d), 0);
  EXPECT_EQ(d.profile_idc, 100);
  EXPECT_EQ(d.level_idc, 40);
  EXPECT_EQ(d.pic_order_cnt_type, 1u);
  EXPECT_EQ(d.offset_for_non_ref_pic, -2);
  EXPECT_EQ(d.offset_for_top_to_bottom_field, 3);
  ASSERT_EQ(d.num_ref_frames_in_pic_order_cnt_cycle, 3u);
  // The cycle offsets 5, -6, 7 are stored in order, so entries 0 and 2 show that none was skipped.
  EXPECT_EQ(d.offset_for_ref_frame[0], 5);
  EXPECT_EQ(d.offset_for_ref_frame[2], 7);
  EXPECT_EQ(d.pic_width, 1276u);
  EXPECT_EQ(d.pic_height, 712u);
}

TEST(H264Sps, ShortInputIsRefusedAndCorruptCountsEndQuickly) {
  h264_decode_t d{};
  const Bytes tiny = {0, 0, 1, 0x67};
  // Four bytes are too short for an SPS and give -3.
  EXPECT_EQ(h264_read_seq_info(tiny.data(), 4, &d), -3);
  // poc type 1 with a huge cycle count and nothing behind it.
  BitWriter w;
  w.bits(0x000001, 24);
  w.bits(0x67, 8);
  w.bits(66, 8);
  w.bits(0, 8);
  w.bits(30, 8);
  w.ue(0);
  w.ue(0);
  w.ue(1);
  w.bits(0, 1);
  w.se(0);
  w.se(0);
  // 4000000001 lies between 2^31 and 2^32, so this code is 63 bits and ends in the last byte,
  // right before the stop bit.
  w.ue(4000000000u);
  Bytes sps = w.finish();
  EXPECT_EQ(h264_read_seq_info(sps.data(), static_cast<std::uint32_t>(sps.size()), &d), 0);
  // The same count followed by a few zero bits: every later code runs past
  // the end, and the reader must still stop.
  sps.back() = 0;
  EXPECT_EQ(h264_read_seq_info(sps.data(), static_cast<std::uint32_t>(sps.size()), &d), 0);
}

TEST(ExpGolomb, CodeRunningPastTheEndConsumesTheRest) {
  const Bytes data = {0x80, 0x00};
  CBitstream r(data.data(), 12);  // "1" then 11 zero bits
  // The leading 1 alone is ue 0.
  EXPECT_EQ(h264_ue(&r), 0u);
  // Eleven zeros with no closing 1: the reader gives 0xFFFFFFFF and takes every remaining bit.
  EXPECT_EQ(h264_ue(&r), 0xFFFFFFFFu);
  EXPECT_EQ(r.bits_remain(), 0u);
}

// An H.265 SPS with the fields the reader looks at.
Bytes h265_sps(std::uint32_t chroma, std::uint32_t width, std::uint32_t height, bool window,
               std::uint32_t luma_depth, std::uint32_t chroma_depth, std::uint32_t sub_layers = 0) {
  BitWriter w;
  // 0x42 >> 1 is NAL type 33, with layer 0 and temporal id plus one equal to 1.
  w.bits(0x4201, 16);  // NAL header, type 33
  w.bits(0, 4);
  w.bits(sub_layers, 3);
  w.bits(1, 1);
  w.bits(0, 2);
  w.bits(0, 1);
  w.bits(1, 5);  // Main
  // The profile compatibility flags, then four source flags (progressive and frame-only set) and
  // 44 reserved bits complete the general profile fields.
  w.bits(0x60000000, 32);
  w.bits(0x9, 4);
  w.bits(0, 44);
  w.bits(93, 8);  // level 3.1
  for (std::uint32_t i = 0; i < sub_layers; ++i) w.bits(0b11, 2);
  if (sub_layers > 0)
    for (std::uint32_t i = sub_layers; i < 8; ++i) w.bits(0, 2);
  for (std::uint32_t i = 0; i < sub_layers; ++i) {
    w.bits(0, 32);
    w.bits(0, 32);
    // Each sub-layer with both flags set carries 88 profile bits and an 8-bit level, 96 bits in
    // all.
    w.bits(0, 24);
    w.bits(0, 8);
  }
  w.ue(0);
  w.ue(chroma);
  if (chroma == 3) w.bits(0, 1);
  w.ue(width);
  w.ue(height);
  w.bits(window, 1);
  if (window) {
    w.ue(0);
    w.ue(0);
    w.ue(0);
    // Bottom offset 4 counts chroma rows: with 4:2:0 that is 8 luma rows, so 1088 becomes 1080.
    w.ue(4);  // 8 rows of 4:2:0
  }
  w.ue(luma_depth);
  w.ue(chroma_depth);
  // Filler up to 24 bytes sits after the depths, beyond every field the reader parses.
  return w.finish(24);
}

TEST(H265Sps, AppliesConformanceWindowAndChecks) {
  struct Case {
    Bytes sps;
    int result, width, height;
  };
  const std::vector<Case> cases = {
      {h265_sps(1, 1920, 1088, true, 0, 0), 1, 1920, 1080},
      {h265_sps(1, 1280, 720, false, 0, 0), 1, 1280, 720},
      {h265_sps(1, 1920, 1088, true, 0, 0, 2), 1, 1920, 1080},  // sub-layer fields skipped
      {h265_sps(1, 640, 360, false, 2, 0), 0, 640, 360},        // depths differ: filled, refused
      {h265_sps(3, 640, 480, true, 0, 0), 1, 640, 476},         // 4:4:4 crops in luma rows
  };
  for (const auto& c : cases) {
    vc_params_tag p{};
    // Width, height, profile and level are checked even when the call refuses the set, so they are
    // filled in before the refusing checks.
    EXPECT_EQ(h265ParseSeqParaSet(c.sps.data(), static_cast<std::int32_t>(c.sps.size()), &p), c.result);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    EXPECT_EQ(p.profile, 1);
    EXPECT_EQ(p.level, 93);
  }
  vc_params_tag p{};
  const Bytes chroma4 = h265_sps(4, 640, 480, false, 0, 0);
  // chroma_format_idc 4 is outside 0 to 3 and the set is refused.
  EXPECT_EQ(h265ParseSeqParaSet(chroma4.data(), static_cast<std::int32_t>(chroma4.size()), &p), 0);
  const Bytes ok = h265_sps(1, 640, 480, false, 0, 0);
  // The 15 header bytes plus the codes up to the height reach bit 143; the 17-bit height code runs
  // to bit 160, so a 19-byte cut ends inside it.
  EXPECT_EQ(h265ParseSeqParaSet(ok.data(), 19, &p), 0);
}

TEST(H265Sps, RealEncoderStreamReports1080Lines) {
  const Bytes bytes = test::read_file(test::h265_1080p());
  std::vector<std::uint8_t> sps;
  // The copy starts with the SPS's four-byte start code, so the parse below begins four bytes in.
  ASSERT_GT(h265GetSps(bytes.data(), bytes.size(), 1, &sps), 4u);
  vc_params_tag p{};
  EXPECT_EQ(h265ParseSeqParaSet(sps.data() + 4, static_cast<std::int32_t>(sps.size() - 4), &p), 1);
  EXPECT_EQ(p.width, 1920);
  EXPECT_EQ(p.height, 1080);
}

TEST(NalBitstream, DropsEmulationPreventionBytes) {
  const Bytes data = {0x00, 0x00, 0x03, 0x01, 0x00, 0x00, 0x03};
  NALBitstream bs(data.data(), static_cast<std::int32_t>(data.size()));
  EXPECT_EQ(bs.GetBYTE(), 0);
  EXPECT_EQ(bs.GetBYTE(), 0);
  // A 03 after two zero bytes is dropped; the trailing 03 is dropped the same way, and reading
  // past the end gives 0.
  EXPECT_EQ(bs.GetBYTE(), 1);  // the 03 was skipped
  EXPECT_EQ(bs.GetBYTE(), 0);
  EXPECT_EQ(bs.GetBYTE(), 0);
  EXPECT_EQ(bs.GetBYTE(), 0);  // end of data
  const Bytes ue = {0x28};     // 00101 -> 4
  NALBitstream b2(ue.data(), 1);
  // 0x28 is 0010 1000: two zeros, then 101 = 5, so ue = 5 - 1 = 4.
  EXPECT_EQ(b2.GetUE(), 4u);
}

// The first key frame x265 writes (VPS, SPS, PPS, SEI, picture), with every
// start code four bytes long as cameras send them.
Bytes h265_key_frame() {
  const Bytes bytes = test::read_file(test::h265_small());
  const Bytes au = test::split_access_units(bytes, true).front();
  Bytes out;
  for (const auto& u : split_annexb(au)) {
    // Each unit's original start code, three or four bytes, is replaced by 00 00 00 01 and its
    // payload copied from the NAL header on.
    out.insert(out.end(), {0, 0, 0, 1});
    out.insert(out.end(), au.begin() + static_cast<std::ptrdiff_t>(u.payload),
               au.begin() + static_cast<std::ptrdiff_t>(u.end));
  }
  return out;
}

TEST(H265Scanner, CollectsParameterSetsBeforeAnyIrapPicture) {
  const Bytes key = h265_key_frame();
  const auto units = split_annexb(key);
  std::size_t slice_at = 0;
  for (const auto& u : units)
    if (h265_nal_type(key[u.payload]) < 32) {
      slice_at = u.payload;
      break;
    }
  ASSERT_GT(slice_at, 4u);
  // x265 without B-frames sends IDR_N_LP, which a scan for IDR_W_RADL alone misses.
  ASSERT_TRUE(h265_is_irap(h265_nal_type(key[slice_at])));
  // IDR_W_RADL, IDR_N_LP, CRA and BLA all start a recording.
  for (int type : {19, 20, 21, 16}) {
    Bytes frame = key;
    // Mask 0x81 keeps the forbidden bit and the top layer-id bit, and the type goes into bits 1 to
    // 6.
    frame[slice_at] = static_cast<std::uint8_t>((frame[slice_at] & 0x81) | (type << 1));
    std::vector<std::uint8_t> sets;
    const std::size_t n = h265GetVpsSpsPps(frame.data(), frame.size(), 1, &sets);
    // The sets run from the start up to the slice's four-byte start code, so their length is
    // slice_at - 4.
    EXPECT_EQ(n, slice_at - 4) << type;
    EXPECT_EQ(sets.size(), n);
    // sets[4] is the first NAL header after a start code, and must be the VPS (type 32).
    EXPECT_EQ(h265_nal_type(sets[4]), 32);
  }
  Bytes trail = key;
  trail[slice_at] = static_cast<std::uint8_t>((trail[slice_at] & 0x81) | (1 << 1));
  std::vector<std::uint8_t> sets;
  // A TRAIL_R slice (type 1) gives 0, as does a zero key flag or a null output.
  EXPECT_EQ(h265GetVpsSpsPps(trail.data(), trail.size(), 1, &sets), 0u);
  EXPECT_EQ(h265GetVpsSpsPps(key.data(), key.size(), 0, &sets), 0u);
  EXPECT_EQ(h265GetVpsSpsPps(key.data(), key.size(), 1, nullptr), 0u);
}

TEST(H265Scanner, SpsNeedsKeyFlagAndFourByteCodes) {
  const Bytes key = h265_key_frame();
  std::vector<std::uint8_t> sps;
  EXPECT_EQ(h265GetSps(key.data(), key.size(), 0, &sps), 0u);
  const std::size_t n = h265GetSps(key.data(), key.size(), 1, &sps);
  ASSERT_GT(n, 4u);
  // The returned SPS also starts with its start code, so the NAL header is at byte 4.
  EXPECT_EQ(h265_nal_type(sps[4]), 33);
  // Three-byte start codes are not recognised.
  Bytes three;
  for (const auto& u : split_annexb(key)) {
    three.insert(three.end(), {0, 0, 1});
    three.insert(three.end(), key.begin() + static_cast<std::ptrdiff_t>(u.payload),
                 key.begin() + static_cast<std::ptrdiff_t>(u.end));
  }
  // The same units behind three-byte codes give 0.
  EXPECT_EQ(h265GetSps(three.data(), three.size(), 1, &sps), 0u);
}

TEST(H265Scanner, GetNalWalksUnitsAndLeavesCursorWithoutSecondCode) {
  const Bytes data = {0, 0, 0, 1, 0x40, 0x01, 0xAA, 0, 0, 0, 1, 0x42, 0x01};
  const std::uint8_t* cursor = data.data();
  std::size_t len = 99;
  // The first unit ends where the next start code begins: 40 01 AA, three bytes, with the cursor
  // left on that code.
  const std::uint8_t* nal = h265GetNAL(&len, &cursor, data.data(), data.size());
  ASSERT_EQ(nal, data.data() + 4);
  EXPECT_EQ(len, 3u);
  EXPECT_EQ(cursor, data.data() + 7);
  nal = h265GetNAL(&len, &cursor, data.data(), data.size());
  // From the cursor the second unit has no start code behind it, so nothing is returned, len
  // becomes 0 and the cursor stays where it was.
  EXPECT_EQ(nal, nullptr);
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(cursor, data.data() + 7);
  // 1 where 00 00 00 01 begins at the pointer; 0 one byte later, where only 00 00 01 begins.
  EXPECT_EQ(h265FindStartCode(data.data(), 3), 1);
  EXPECT_EQ(h265FindStartCode(data.data() + 1, 3), 0);
}

TEST(AnnexB, SplitsMixedStartCodes) {
  const Bytes data = {9, 0, 0, 1, 0x67, 1, 0, 0, 0, 1, 0x68, 2, 0, 0, 1, 0x65};
  const auto units = split_annexb(data);
  ASSERT_EQ(units.size(), 3u);
  // The byte 9 before the first code belongs to no unit; a unit's end is the first byte of the
  // next code, so the zero leading a four-byte code starts the next unit.
  EXPECT_EQ(units[0].start, 1u);
  EXPECT_EQ(units[0].payload, 4u);
  EXPECT_EQ(units[0].end, 6u);
  EXPECT_EQ(units[1].start, 6u);
  EXPECT_EQ(units[1].payload, 10u);
  EXPECT_EQ(units[2].payload, 15u);
  EXPECT_EQ(units[2].end, 16u);
  const Bytes empty = {0, 0, 1, 0, 0, 1, 0x41, 0, 0, 1};
  const auto one = split_annexb(empty);
  // A code followed at once by another code, and a code at the very end, both carry no payload and
  // give no unit.
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].payload, 6u);
  EXPECT_EQ(one[0].end, 7u);
}

}  // namespace
}  // namespace norvale::media
