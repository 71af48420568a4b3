#pragma once
// Exp-Golomb codes and the H.264 sequence-parameter-set reader (ITU-T H.264
// 7.3.2.1) used to learn a stream's picture size from its key frames.
//
// Pure functions over caller buffers; callable from any thread.
#include <cstdint>

#include "media/bitstream/bitstream.h"

namespace norvale::media {

// Fields kept from an SPS. The caller clears the record before reading.
struct h264_decode_t {
  std::uint8_t profile_idc;
  std::uint8_t level_idc;
  std::uint32_t chroma_format_idc;
  std::uint8_t separate_colour_plane_flag;
  std::uint32_t bit_depth_luma_minus8;
  std::uint32_t bit_depth_chroma_minus8;
  std::uint8_t qpprime_y_zero_transform_bypass_flag;
  std::uint8_t seq_scaling_matrix_present_flag;
  std::uint32_t log2_max_frame_num_minus4;
  std::uint32_t log2_max_pic_order_cnt_lsb_minus4;
  std::uint32_t pic_order_cnt_type;
  std::uint8_t frame_mbs_only_flag;
  std::uint8_t delta_pic_order_always_zero_flag;
  std::int32_t offset_for_non_ref_pic;
  std::int32_t offset_for_top_to_bottom_field;
  std::uint32_t num_ref_frames_in_pic_order_cnt_cycle;
  std::int16_t offset_for_ref_frame[256];
  // Displayed picture size in luma samples: the coded size less the
  // frame-cropping rectangle (1920x1080, not 1920x1088).
  std::uint32_t pic_width;
  std::uint32_t pic_height;
};

// ue(v) and se(v) of H.264 9.1; reads past the end count as zero bits.
std::uint32_t h264_ue(CBitstream* reader);
std::int32_t h264_se(CBitstream* reader);
// Reads and discards one scaling list of `size` (16 or 64) entries.
void scaling_list(std::uint32_t size, CBitstream* reader);

// Parses the SPS NAL unit at `bytes` (start code included, 3 or 4 bytes)
// into `out`. Returns 0, or -3 when nothing follows the NAL header.
int h264_read_seq_info(const std::uint8_t* bytes, std::uint32_t length, h264_decode_t* out);

}  // namespace norvale::media
