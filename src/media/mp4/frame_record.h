#pragma once
// The frame record the MP4 reader and the RTSP client deliver (head layout
// in se_mp4.h), and the decoder-configuration forms they turn into Annex B.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace norvale::media {

inline constexpr std::size_t kFrameHeadSize = 24;
inline constexpr std::uint8_t kFrameKindKey = 0;
inline constexpr std::uint8_t kFrameKindVideo = 1;
inline constexpr std::uint8_t kFrameKindAudio = 2;
inline constexpr std::uint8_t kFrameKindAac = 14;
inline constexpr int kFrameTypeData = 512;

// Writes the head into the first 24 bytes of out (bytes 16..23 zero).
void write_frame_head(std::uint8_t* out, int type, std::uint8_t kind, int payload_length,
                      std::uint32_t time_stamp_ms);

// The SPS and PPS of an avcC record (ISO/IEC 14496-15) as Annex B units with
// four-byte start codes; empty when a length runs past the record or there
// is no SPS or no PPS. A configuration already in Annex B form is returned
// as it is.
std::optional<std::vector<std::uint8_t>> h264_config_to_annexb(std::span<const std::uint8_t> extradata);

// The NAL-unit length size of an avcC record (1, 2 or 4), 4 when the record
// is not avcC.
int avcc_length_size(std::span<const std::uint8_t> extradata);

// Appends a length-prefixed H.264 sample to out as Annex B, every unit
// behind a four-byte start code. false when a length runs past the sample.
bool length_prefixed_to_annexb(std::span<const std::uint8_t> sample, int length_size,
                               std::vector<std::uint8_t>& out);

}  // namespace norvale::media
