/*
 * Parses an H.264 sequence parameter set far enough to get its displayed picture size and the
 * fields before it. h264_read_seq_info skips the start code and NAL header byte. It copies at most
 * 2048 payload bytes to the stack, dropping emulation-prevention 03 bytes, then reads fields in
 * syntax order through the C_Bitstream wrappers, so a read past the end yields 0 instead of
 * throwing. h264_ue and h264_se decode Exp-Golomb codes from that reader, and scaling_list only
 * advances past scaling data. ReaderDeleter releases the reader on every return.
 */
#include "media/bitstream/h264_sps.h"

#include <array>
#include <memory>

namespace norvale::media {
namespace {

// Leading zero bits of a byte (8 for 0).
constexpr std::array<std::uint8_t, 256> make_exp_golomb_bits() {
  std::array<std::uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    int zeros = 0;
    for (int bit = 7; bit >= 0 && !(i & (1 << bit)); --bit) ++zeros;
    t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(zeros);
  }
  return t;
}
// Used by h264_ue to count the leading zeros of the next, possibly zero-padded, byte in one
// lookup; for example 0x16 (00010110) gives 3.
constexpr auto exp_golomb_bits = make_exp_golomb_bits();

// Upper bound on the SPS payload copied to the stack; longer input is truncated, and because
// dropping 03 bytes only shrinks the data, the copy never exceeds it.
constexpr std::uint32_t kMaxSpsCopy = 2048;

// Lets unique_ptr destroy the reader through the C wrapper on every return path of
// h264_read_seq_info.
struct ReaderDeleter {
  void operator()(CBitstream* r) const { C_BitstreamDestroy(r); }
};

// profile_idc values whose SPS carries chroma_format_idc, bit depths and the scaling-matrix flag;
// for every other profile the parser keeps chroma_format_idc at 1.
bool has_chroma_fields(std::uint32_t profile_idc) {
  switch (profile_idc) {
    case 100:
    case 110:
    case 122:
    case 244:
    case 44:
    case 83:
    case 86:
    case 118:
    case 128:
    case 138:
    case 139:
    case 134:
    case 135:
    case 144:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Skips whole zero bytes first, then counts the zeros of the next byte by table, so the prefix is
// found without reading bit by bit. Example: bits 0001011 give lead 3, then GetBits(4) reads 1011
// = 11 and the result is 10.
std::uint32_t h264_ue(CBitstream* reader) {
  std::uint32_t zeros = 0;
  while (C_Bitstream_bits_remain(reader) >= 8 && C_Bitstream_PeekBits(reader, 8) == 0) {
    C_Bitstream_GetBits(reader, 8);
    zeros += 8;
  }
  const std::uint32_t remain = C_Bitstream_bits_remain(reader);
  std::uint32_t peek;
  if (remain >= 8) {
    peek = C_Bitstream_PeekBits(reader, 8);
  } else {
    // With fewer than 8 bits left the peek is padded with zeros on the right so the table still
    // sees the leading zeros; with remain 0 the peek is 0 and lead is 8.
    peek = C_Bitstream_PeekBits(reader, remain) << (8 - remain);
  }
  const std::uint32_t lead = exp_golomb_bits[peek & 0xFF];
  if (lead >= remain) {
    // Only zeros are left: the code runs past the end. Consume them so that
    // callers looping while bits remain always come to an end.
    C_Bitstream_GetBits(reader, remain);
    return 0xFFFFFFFFu;
  }
  C_Bitstream_GetBits(reader, lead);
  zeros += lead;
  if (zeros >= 32) return 0xFFFFFFFFu;  // no such code in a conforming stream
  // If fewer than zeros+1 bits remain, the wrapper returns 0 and 0 minus 1 wraps to 0xFFFFFFFF,
  // the same value returned for other unreadable codes.
  return C_Bitstream_GetBits(reader, zeros + 1) - 1;
}

// Maps odd codes to positive and even codes to negative values: 0 gives 0, 1 gives 1, 2 gives -1,
// 3 gives 2.
std::int32_t h264_se(CBitstream* reader) {
  const std::uint32_t k = h264_ue(reader);
  if (k & 1) return static_cast<std::int32_t>((k + 1) / 2);
  return -static_cast<std::int32_t>(k / 2);
}

// Follows the delta-coded list only to keep the reader in step; the values are dropped. Once next
// reaches 0 no more deltas are read, so a first delta of -8 (8 - 8 = 0) ends the list after one
// se(v).
void scaling_list(std::uint32_t size, CBitstream* reader) {
  std::int32_t last = 8;
  std::int32_t next = 8;
  for (std::uint32_t j = 0; j < size; ++j) {
    if (next != 0) {
      const std::int32_t delta = h264_se(reader);
      // The & 255 keeps next in 0..255; for example last 250 with delta 10 gives 4.
      next = static_cast<std::int32_t>(static_cast<std::uint32_t>(last + delta) & 255u);
    }
    last = next == 0 ? last : next;
  }
}

int h264_read_seq_info(const std::uint8_t* bytes, std::uint32_t length, h264_decode_t* out) {
  if (!bytes || !out || length < 3) return -3;
  // bytes[2] == 1 means a 3-byte start code, otherwise a 4-byte one is assumed; one NAL header
  // byte follows either way, so 4 or 5 bytes are skipped.
  const std::uint32_t skip = bytes[2] == 1 ? 4 : 5;
  if (length <= skip) return -3;

  std::array<std::uint8_t, kMaxSpsCopy> copy;
  const std::uint32_t avail = length - skip < kMaxSpsCopy ? length - skip : kMaxSpsCopy;
  const std::uint8_t* src = bytes + skip;
  std::uint32_t n = 0;
  for (std::uint32_t i = 0; i < avail;) {
    // 00 00 03 becomes 00 00, dropping the emulation-prevention byte; the test needs more than
    // three bytes left, so a 00 00 03 in the last three bytes is copied unchanged.
    if (avail - i > 3 && src[i] == 0 && src[i + 1] == 0 && src[i + 2] == 3) {
      copy[n++] = 0;
      copy[n++] = 0;
      i += 3;
    } else {
      copy[n++] = src[i++];
    }
  }

  std::unique_ptr<CBitstream, ReaderDeleter> holder(C_BitstreamCreate(copy.data(), n * 8));
  CBitstream* r = holder.get();
  if (!r) return -3;

  out->profile_idc = static_cast<std::uint8_t>(C_Bitstream_GetBits(r, 8));
  C_Bitstream_GetBits(r, 8);  // constraint flags
  out->level_idc = static_cast<std::uint8_t>(C_Bitstream_GetBits(r, 8));
  h264_ue(r);  // seq_parameter_set_id
  // Default for profiles without chroma_format_idc; the cropping units below depend on it.
  out->chroma_format_idc = 1;
  if (has_chroma_fields(out->profile_idc)) {
    out->chroma_format_idc = h264_ue(r);
    if (out->chroma_format_idc == 3)
      out->separate_colour_plane_flag = static_cast<std::uint8_t>(C_Bitstream_GetBits(r, 1));
    out->bit_depth_luma_minus8 = h264_ue(r);
    out->bit_depth_chroma_minus8 = h264_ue(r);
    out->qpprime_y_zero_transform_bypass_flag = static_cast<std::uint8_t>(C_Bitstream_GetBits(r, 1));
    out->seq_scaling_matrix_present_flag = static_cast<std::uint8_t>(C_Bitstream_GetBits(r, 1));
    if (out->seq_scaling_matrix_present_flag) {
      // Eight lists, or twelve for 4:4:4; the first six are 4x4 lists of 16 entries, the rest 8x8
      // lists of 64.
      const int lists = out->chroma_format_idc == 3 ? 12 : 8;
      for (int i = 0; i < lists; ++i) {
        if (C_Bitstream_GetBits(r, 1)) scaling_list(i < 6 ? 16 : 64, r);
      }
    }
  }
  out->log2_max_frame_num_minus4 = h264_ue(r);
  out->pic_order_cnt_type = h264_ue(r);
  if (out->pic_order_cnt_type == 0) {
    out->log2_max_pic_order_cnt_lsb_minus4 = h264_ue(r);
  } else if (out->pic_order_cnt_type == 1) {
    out->delta_pic_order_always_zero_flag = static_cast<std::uint8_t>(C_Bitstream_GetBits(r, 1));
    out->offset_for_non_ref_pic = h264_se(r);
    out->offset_for_top_to_bottom_field = h264_se(r);
    out->num_ref_frames_in_pic_order_cnt_cycle = h264_ue(r);
    // A corrupt count cannot make us spin: past the end every read is zero.
    for (std::uint32_t i = 0;
         i < out->num_ref_frames_in_pic_order_cnt_cycle && C_Bitstream_bits_remain(r) > 0; ++i) {
      // Counts above 256 keep overwriting the last slot, so the index stays inside the 256-entry
      // array.
      out->offset_for_ref_frame[i < 255 ? i : 255] = static_cast<std::int16_t>(h264_se(r));
    }
  }
  h264_ue(r);                 // num_ref_frames
  C_Bitstream_GetBits(r, 1);  // gaps_in_frame_num_allowed_flag
  // Both sizes arrive as units minus one: width in macroblocks, height in map units that count
  // double when frame_mbs_only_flag is 0.
  const std::uint32_t width_mbs = h264_ue(r) + 1;
  const std::uint32_t height_units = h264_ue(r) + 1;
  out->frame_mbs_only_flag = static_cast<std::uint8_t>(C_Bitstream_GetBits(r, 1));
  std::uint32_t width = width_mbs * 16;
  std::uint32_t height = height_units * 16 * (2 - out->frame_mbs_only_flag);
  if (!out->frame_mbs_only_flag) C_Bitstream_GetBits(r, 1);  // mb_adaptive_frame_field_flag
  C_Bitstream_GetBits(r, 1);                                 // direct_8x8_inference_flag
  if (C_Bitstream_GetBits(r, 1)) {                           // frame_cropping_flag
    // Held in 64 bits so the crop products below cannot overflow even for saturated 0xFFFFFFFF
    // codes.
    const std::uint64_t left = h264_ue(r), right = h264_ue(r), top = h264_ue(r), bottom = h264_ue(r);
    const bool mono_or_planes = out->chroma_format_idc == 0 || out->separate_colour_plane_flag;
    // Crop unit per chroma layout: 2 samples across for 4:2:0 and 4:2:2, 2 down for 4:2:0, and
    // doubled vertically for field coding. Example: 120x68 macroblocks give 1920x1088, and a
    // bottom offset of 4 at 4:2:0 removes 8 rows, leaving 1080.
    const std::uint64_t unit_x = mono_or_planes ? 1 : (out->chroma_format_idc == 3 ? 1 : 2);
    const std::uint64_t unit_y =
        (mono_or_planes ? 1 : (out->chroma_format_idc == 1 ? 2 : 1)) * (2 - out->frame_mbs_only_flag);
    const std::uint64_t crop_w = unit_x * (left + right);
    const std::uint64_t crop_h = unit_y * (top + bottom);
    // A window larger than the picture is ignored rather than trusted.
    if (crop_w < width && crop_h < height) {
      width -= static_cast<std::uint32_t>(crop_w);
      height -= static_cast<std::uint32_t>(crop_h);
    }
  }
  out->pic_width = width;
  out->pic_height = height;
  return 0;
}

}  // namespace norvale::media
