#pragma once
// ADTS frame heads (ISO/IEC 13818-7) and the 2-byte AudioSpecificConfig of
// ISO/IEC 14496-3, as the camera audio path and the MP4 writer use them.
//
// Pure functions over caller buffers: no allocation, no state, callable from
// any thread. Nothing here reads or writes past the spans it is given.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace norvale::media {

inline constexpr std::size_t kAdtsHeadSize = 7;
// The frame-length field is 13 bits and counts the head itself.
inline constexpr int kAdtsMaxFrameLength = 0x1FFF;
// AAC object type of the low-complexity profile (ADTS profile field 1).
inline constexpr int kAacObjectTypeLc = 2;

// Sampling rates by sampling-frequency index 0 to 12.
inline constexpr std::array<int, 13> kAdtsSampleRates = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                                         22050, 16000, 12000, 11025, 8000,  7350};

// Index of an exact rate in kAdtsSampleRates, or -1 when the rate has none.
int adts_sampling_index(int sample_rate_hz);

// Rate of a sampling-frequency index, or 0 for an index outside 0 to 12.
int adts_sample_rate(int sampling_index);

// Writes a 7-byte MPEG-2 ADTS head without CRC: syncword, the profile of the
// given AAC object type (1 to 4), the sampling index, the channel
// configuration (0 to 7), the frame length (head included, 7 to 8191), buffer
// fullness 0x7FF and one raw data block. Returns false, writing nothing, when
// an argument is outside those ranges.
bool write_adts_head(std::span<std::uint8_t, kAdtsHeadSize> out, int object_type, int sampling_index,
                     int channels, int frame_length);

// The same for a sample rate; false when the rate has no sampling index.
bool write_adts_head_for_rate(std::span<std::uint8_t, kAdtsHeadSize> out, int object_type, int sample_rate_hz,
                              int channels, int frame_length);

struct AdtsHead {
  bool mpeg2 = false;       // ID bit: MPEG-2 (true) or MPEG-4
  bool has_crc = false;     // protection_absent == 0
  int object_type = 0;      // profile field + 1 (2 = AAC LC)
  int sampling_index = 0;   // 0 to 12
  int sample_rate_hz = 0;   // from the index
  int channels = 0;         // channel configuration, 0 to 7
  int frame_length = 0;     // whole frame, head included
  int head_length = 0;      // 7, or 9 with CRC
  int raw_data_blocks = 0;  // number_of_raw_data_blocks_in_frame + 1
};

// Parses the head at the start of `data`. Empty when fewer than 7 bytes (9
// with CRC) are given, the syncword or layer is wrong, the sampling index is
// reserved, or the frame length is shorter than the head. The frame length
// is not checked against data.size(): a caller cutting frames does that.
std::optional<AdtsHead> parse_adts_head(std::span<const std::uint8_t> data);

// AudioSpecificConfig for (object type, sampling index, channels):
// object type in 5 bits, index in 4, channel configuration in 4, then the
// GASpecificConfig zero bits. Empty when an argument does not fit its field
// (object type 1 to 30, index 0 to 12, channels 0 to 15).
std::optional<std::array<std::uint8_t, 2>> audio_specific_config(int object_type, int sampling_index,
                                                                 int channels);

}  // namespace norvale::media
