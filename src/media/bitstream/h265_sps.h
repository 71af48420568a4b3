#pragma once
// Byte-oriented NAL-unit bit reader that drops emulation-prevention bytes,
// and the H.265 sequence-parameter-set reader (ITU-T H.265 7.3.2.2) over it.
//
// Pure functions over caller buffers; callable from any thread.
#include <cstdint>

namespace norvale::media {

class NALBitstream {
 public:
  NALBitstream(const std::uint8_t* data, std::int32_t length)
      : data_(data), length_(data && length > 0 ? length : 0) {}

  // Next byte with 00 00 03 emulation prevention removed; 0 past the end.
  std::uint8_t GetBYTE();
  // Next bit, most significant first; 0 past the end.
  std::uint32_t GetBit();
  std::uint32_t GetBits(std::uint32_t n);
  // ue(v); 0 at the end of the data.
  std::uint32_t GetUE();
  bool at_end() const { return position_ >= length_ && bits_left_ == 0; }

 private:
  const std::uint8_t* data_;
  std::int32_t length_;
  std::int32_t position_ = 0;
  std::uint32_t bits_left_ = 0;
  std::uint8_t current_ = 0;
  std::uint32_t zero_count_ = 0;
};

struct vc_params_tag {
  std::int32_t width;    // displayed luma width (conformance window applied)
  std::int32_t height;   // displayed luma height (conformance window applied)
  std::int32_t profile;  // general_profile_idc
  std::int32_t level;    // general_level_idc
};

// Parses an SPS NAL unit that starts with its 2-byte NAL header (the bytes
// after the start code). Returns 1 when the SPS is accepted and its luma and
// chroma bit depths are equal, else 0; width, height, profile and level are
// filled once the parse reached them, even when 0 is returned for the depths.
int h265ParseSeqParaSet(const std::uint8_t* bytes, std::int32_t length, vc_params_tag* out);

}  // namespace norvale::media
