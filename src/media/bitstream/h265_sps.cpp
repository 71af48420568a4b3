/*
 * Reads an H.265 sequence parameter set through NALBitstream, a reader that strips
 * emulation-prevention bytes as it fetches bytes and returns zero bits past the end, so parsing
 * never leaves the buffer. h265ParseSeqParaSet skips the profile_tier_level fields it does not
 * keep and rejects out-of-range ids. It then derives the displayed size from the coded size and
 * conformance window before reading the two bit depths.
 */
#include "media/bitstream/h265_sps.h"

namespace norvale::media {

// zero_count_ counts consecutive zero bytes returned; right after the second one a following 03 is
// skipped, so 00 00 03 01 reads as 00 00 01.
std::uint8_t NALBitstream::GetBYTE() {
  if (position_ >= length_) return 0;
  const std::uint8_t b = data_[position_++];
  if (b != 0) {
    zero_count_ = 0;
    return b;
  }
  ++zero_count_;
  if (zero_count_ == 2 && position_ < length_ && data_[position_] == 0x03) {
    ++position_;
    zero_count_ = 0;
  }
  return b;
}

// Fetches a new byte only when the current one is used up; once the data ends bits_left_ stays 0
// and every call returns 0.
std::uint32_t NALBitstream::GetBit() {
  if (bits_left_ == 0) {
    if (position_ >= length_) return 0;
    current_ = GetBYTE();
    bits_left_ = 8;
  }
  --bits_left_;
  return (current_ >> bits_left_) & 1u;
}

std::uint32_t NALBitstream::GetBits(std::uint32_t n) {
  std::uint32_t v = 0;
  for (std::uint32_t i = 0; i < n; ++i) v = (v << 1) | GetBit();
  return v;
}

// Counts zero bits up to the first 1, then reads that many suffix bits: 00101 has 2 zeros, giving
// 3 + 01 = 4. If the data ends inside the prefix, the suffix reads as zeros.
std::uint32_t NALBitstream::GetUE() {
  if (at_end()) return 0;
  std::uint32_t zeros = 0;
  while (!at_end() && GetBit() == 0) ++zeros;
  // 32 or more leading zeros is no valid code; saturate instead of shifting out.
  if (zeros >= 32) return 0xFFFFFFFFu;
  const std::uint64_t value = ((1ull << zeros) - 1) + GetBits(zeros);
  return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
}

int h265ParseSeqParaSet(const std::uint8_t* bytes, std::int32_t length, vc_params_tag* out) {
  if (!bytes || !out || length < 20) return 0;
  NALBitstream bs(bytes, length);
  bs.GetBits(16);  // NAL unit header
  bs.GetBits(4);   // sps_video_parameter_set_id
  const std::uint32_t max_sub_layers_minus1 = bs.GetBits(3);
  // Rejecting values above 6 keeps both sub-layer loops inside the 8-entry flag arrays.
  if (max_sub_layers_minus1 > 6) return 0;
  bs.GetBit();  // sps_temporal_id_nesting_flag

  // profile_tier_level
  bs.GetBits(2);  // general_profile_space
  bs.GetBit();    // general_tier_flag
  out->profile = static_cast<std::int32_t>(bs.GetBits(5));
  bs.GetBits(32);  // compatibility flags
  bs.GetBits(4);   // progressive, interlaced, non-packed, frame-only
  bs.GetBits(32);  // reserved 44 bits
  bs.GetBits(12);
  out->level = static_cast<std::int32_t>(bs.GetBits(8));
  bool profile_present[8] = {};
  bool level_present[8] = {};
  for (std::uint32_t i = 0; i < max_sub_layers_minus1; ++i) {
    profile_present[i] = bs.GetBit() != 0;
    level_present[i] = bs.GetBit() != 0;
  }
  // With sub-layers, the two flags per sub-layer are padded with 2-bit reserved fields up to 8
  // entries, 16 bits in all.
  if (max_sub_layers_minus1 > 0) {
    for (std::uint32_t i = max_sub_layers_minus1; i < 8; ++i) bs.GetBits(2);
  }
  for (std::uint32_t i = 0; i < max_sub_layers_minus1; ++i) {
    if (profile_present[i]) {
      // A present sub-layer profile spans 88 bits, skipped as 32 + 32 + 24; a present level adds 8
      // more bits.
      bs.GetBits(32);
      bs.GetBits(32);
      bs.GetBits(24);
    }
    if (level_present[i]) bs.GetBits(8);
  }

  if (bs.GetUE() > 15) return 0;  // sps_seq_parameter_set_id
  const std::uint32_t chroma_format_idc = bs.GetUE();
  if (chroma_format_idc > 3) return 0;
  std::uint32_t separate_planes = 0;
  if (chroma_format_idc == 3) separate_planes = bs.GetBit();
  const std::uint32_t width = bs.GetUE();
  const std::uint32_t height = bs.GetUE();
  std::uint64_t crop_w = 0;
  std::uint64_t crop_h = 0;
  if (bs.GetBit()) {  // conformance_window_flag
    const std::uint64_t left = bs.GetUE(), right = bs.GetUE(), top = bs.GetUE(), bottom = bs.GetUE();
    // Crop offsets are in chroma units: 2 luma samples across for 4:2:0 and 4:2:2, 2 down only for
    // 4:2:0; separate colour planes count as 1.
    const bool sub_sampled_x = !separate_planes && (chroma_format_idc == 1 || chroma_format_idc == 2);
    const bool sub_sampled_y = !separate_planes && chroma_format_idc == 1;
    crop_w = (sub_sampled_x ? 2 : 1) * (left + right);
    crop_h = (sub_sampled_y ? 2 : 1) * (top + bottom);
  }
  // A window as large as the picture is corrupt; keep the coded size then.
  const bool crop_fits = crop_w < width && crop_h < height;
  const std::uint64_t shown_w = crop_fits ? width - crop_w : width;
  const std::uint64_t shown_h = crop_fits ? height - crop_h : height;
  // A size that does not fit an int32 is reported as 0.
  out->width = shown_w > 0x7FFFFFFF ? 0 : static_cast<std::int32_t>(shown_w);
  out->height = shown_h > 0x7FFFFFFF ? 0 : static_cast<std::int32_t>(shown_h);
  const std::uint32_t luma_depth = bs.GetUE();
  const std::uint32_t chroma_depth = bs.GetUE();
  return luma_depth == chroma_depth ? 1 : 0;
}

}  // namespace norvale::media
