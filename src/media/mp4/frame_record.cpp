/*
 * Writes the 24-byte frame head and turns H.264 data in avcC form, both the decoder configuration
 * and length-prefixed samples, into Annex B units behind four-byte start codes. avcc_length_size
 * reads the length size that a caller then passes to length_prefixed_to_annexb for each sample.
 */
#include "media/mp4/frame_record.h"

#include <cstring>

namespace norvale::media {
namespace {

constexpr std::uint8_t kStartCode[] = {0, 0, 0, 1};

// Host byte order, since memcpy copies the value's bytes as they are.
void put32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, sizeof v); }

}  // namespace

void write_frame_head(std::uint8_t* out, int type, std::uint8_t kind, int payload_length,
                      std::uint32_t time_stamp_ms) {
  // Zeroing first leaves bytes 5..7 and 16..23 at zero.
  std::memset(out, 0, kFrameHeadSize);
  put32(out, static_cast<std::uint32_t>(type));
  out[4] = kind;
  put32(out + 8, static_cast<std::uint32_t>(payload_length));
  put32(out + 12, time_stamp_ms);
}

int avcc_length_size(std::span<const std::uint8_t> extradata) {
  if (extradata.size() < 7 || extradata[0] != 1) return 4;
  // The low two bits of byte 4 are the length size minus one; a size of 3 is not accepted and
  // becomes 4.
  const int n = (extradata[4] & 0x03) + 1;
  return n == 3 ? 4 : n;
}

std::optional<std::vector<std::uint8_t>> h264_config_to_annexb(std::span<const std::uint8_t> extradata) {
  // A start of 00 00 01 or 00 00 00 01 means the configuration is already Annex B.
  if (extradata.size() >= 4 && extradata[0] == 0 && extradata[1] == 0 &&
      (extradata[2] == 1 || (extradata[2] == 0 && extradata[3] == 1)))
    return std::vector<std::uint8_t>(extradata.begin(), extradata.end());
  if (extradata.size() < 7 || extradata[0] != 1) return std::nullopt;
  std::vector<std::uint8_t> out;
  std::size_t at = 5;
  int counts[2] = {0, 0};
  for (int kind = 0; kind < 2; ++kind) {  // SPS, then PPS
    if (at >= extradata.size()) return std::nullopt;
    // The SPS count is the low five bits of byte 5, and the PPS count is the whole byte following
    // the SPS units.
    const int count = kind == 0 ? (extradata[at] & 0x1F) : extradata[at];
    ++at;
    for (int i = 0; i < count; ++i) {
      if (at + 2 > extradata.size()) return std::nullopt;
      // Each unit has a 16-bit big-endian length; a zero length or one running past the record
      // gives nullopt.
      const std::size_t len = static_cast<std::size_t>(extradata[at] << 8 | extradata[at + 1]);
      at += 2;
      if (len == 0 || at + len > extradata.size()) return std::nullopt;
      out.insert(out.end(), std::begin(kStartCode), std::end(kStartCode));
      out.insert(out.end(), extradata.begin() + static_cast<std::ptrdiff_t>(at),
                 extradata.begin() + static_cast<std::ptrdiff_t>(at + len));
      at += len;
      ++counts[kind];
    }
  }
  if (counts[0] == 0 || counts[1] == 0) return std::nullopt;
  return out;
}

bool length_prefixed_to_annexb(std::span<const std::uint8_t> sample, int length_size,
                               std::vector<std::uint8_t>& out) {
  std::size_t at = 0;
  const auto n = static_cast<std::size_t>(length_size);
  while (at < sample.size()) {
    if (at + n > sample.size()) return false;
    std::size_t len = 0;
    // Big-endian length of length_size bytes.
    for (std::size_t i = 0; i < n; ++i) len = len << 8 | sample[at + i];
    at += n;
    // Compared with what is left so at + len cannot wrap; units appended before a bad length stay
    // in out.
    if (len > sample.size() - at) return false;
    // A zero length still appends a start code with nothing after it.
    out.insert(out.end(), std::begin(kStartCode), std::end(kStartCode));
    out.insert(out.end(), sample.begin() + static_cast<std::ptrdiff_t>(at),
               sample.begin() + static_cast<std::ptrdiff_t>(at + len));
    at += len;
  }
  return true;
}

}  // namespace norvale::media
