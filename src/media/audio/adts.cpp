/*
 * Maps ADTS sampling indexes to rates in both directions, packs and unpacks the 7-byte ADTS head
 * bit by bit, and packs the 2-byte AudioSpecificConfig. write_adts_head validates every field
 * before touching out, and parse_adts_head rejects heads whose fields it cannot read.
 */
#include "media/audio/adts.h"

namespace norvale::media {

int adts_sampling_index(int sample_rate_hz) {
  for (std::size_t i = 0; i < kAdtsSampleRates.size(); ++i)
    if (kAdtsSampleRates[i] == sample_rate_hz) return static_cast<int>(i);
  return -1;
}

int adts_sample_rate(int sampling_index) {
  if (sampling_index < 0 || sampling_index >= static_cast<int>(kAdtsSampleRates.size())) return 0;
  return kAdtsSampleRates[static_cast<std::size_t>(sampling_index)];
}

bool write_adts_head(std::span<std::uint8_t, kAdtsHeadSize> out, int object_type, int sampling_index,
                     int channels, int frame_length) {
  if (object_type < 1 || object_type > 4) return false;
  if (adts_sample_rate(sampling_index) == 0) return false;
  if (channels < 0 || channels > 7) return false;
  if (frame_length < static_cast<int>(kAdtsHeadSize) || frame_length > kAdtsMaxFrameLength) return false;
  const auto len = static_cast<unsigned>(frame_length);
  const auto ch = static_cast<unsigned>(channels);
  out[0] = 0xFF;
  out[1] = 0xF9;  // MPEG-2, layer 0, no CRC
  // For LC (2), index 8 and one channel this is (1 << 6) | (8 << 2) | 0 = 0x60; the channel
  // configuration's top bit ends this byte and its low two bits start the next.
  out[2] = static_cast<std::uint8_t>((static_cast<unsigned>(object_type - 1) << 6) |
                                     (static_cast<unsigned>(sampling_index) << 2) | (ch >> 2));
  out[3] = static_cast<std::uint8_t>(((ch & 3u) << 6) | (len >> 11));
  out[4] = static_cast<std::uint8_t>((len >> 3) & 0xFFu);
  // The 0x1F here and the 0xFC of the last byte set the buffer-fullness field to all ones and the
  // block count to 0, meaning one raw data block.
  out[5] = static_cast<std::uint8_t>(((len & 7u) << 5) | 0x1Fu);
  out[6] = 0xFC;
  return true;
}

bool write_adts_head_for_rate(std::span<std::uint8_t, kAdtsHeadSize> out, int object_type, int sample_rate_hz,
                              int channels, int frame_length) {
  return write_adts_head(out, object_type, adts_sampling_index(sample_rate_hz), channels, frame_length);
}

std::optional<AdtsHead> parse_adts_head(std::span<const std::uint8_t> data) {
  if (data.size() < kAdtsHeadSize) return std::nullopt;
  // The mask keeps the last four syncword bits and the two layer bits, and leaves the ID and
  // protection bits free.
  if (data[0] != 0xFF || (data[1] & 0xF6) != 0xF0) return std::nullopt;  // syncword, layer 0
  AdtsHead h;
  h.mpeg2 = (data[1] & 0x08) != 0;
  h.has_crc = (data[1] & 0x01) == 0;
  h.head_length = h.has_crc ? 9 : 7;
  // The CRC bit is known only at this point, so a 7-byte span holding a head with CRC is rejected
  // here.
  if (data.size() < static_cast<std::size_t>(h.head_length)) return std::nullopt;
  h.object_type = (data[2] >> 6) + 1;
  h.sampling_index = (data[2] >> 2) & 0x0F;
  h.sample_rate_hz = adts_sample_rate(h.sampling_index);
  if (h.sample_rate_hz == 0) return std::nullopt;
  h.channels = ((data[2] & 1) << 2) | (data[3] >> 6);
  h.frame_length = ((data[3] & 3) << 11) | (data[4] << 3) | (data[5] >> 5);
  // A length shorter than the head would let a caller that cuts frames advance by less than a
  // head, or by nothing.
  if (h.frame_length < h.head_length) return std::nullopt;
  h.raw_data_blocks = (data[6] & 3) + 1;
  return h;
}

std::optional<std::array<std::uint8_t, 2>> audio_specific_config(int object_type, int sampling_index,
                                                                 int channels) {
  if (object_type < 1 || object_type > 30) return std::nullopt;
  if (sampling_index < 0 || sampling_index > 12) return std::nullopt;
  if (channels < 0 || channels > 15) return std::nullopt;
  const auto ot = static_cast<unsigned>(object_type);
  const auto si = static_cast<unsigned>(sampling_index);
  const auto ch = static_cast<unsigned>(channels);
  // For LC (2), index 8 and one channel this gives 0x14 and 0x08.
  return std::array<std::uint8_t, 2>{static_cast<std::uint8_t>((ot << 3) | (si >> 1)),
                                     static_cast<std::uint8_t>(((si & 1u) << 7) | (ch << 3))};
}

}  // namespace norvale::media
