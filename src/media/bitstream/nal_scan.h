#pragma once
// Start-code and NAL-unit scanners for H.264 and H.265 Annex B streams.
//
// Pure functions over caller buffers; callable from any thread. Results are
// positions inside the caller's buffer or lengths counted from its start.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace norvale::media {

// First three-byte start code 00 00 01 at or after p, moved one byte back
// when the byte before it is 0 and lies after p; end when there is none.
const std::uint8_t* ff_avc_find_startcode(const std::uint8_t* p, const std::uint8_t* end);

// Length of the leading run of SPS and PPS NAL units of an H.264 frame, up to
// the start code of the first unit of another type (or the end); 0 when the
// first unit is neither SPS nor PPS.
std::size_t GetSpsPpsFromH264Frame(const std::uint8_t* bytes, std::size_t length);

// The H.265 scanners recognise only four-byte start codes 00 00 00 01.
// 1 when bytes[n-4..n-1] are 0 0 0 and bytes[n] is 1 (n >= 3 and in range).
int h265FindStartCode(const std::uint8_t* bytes, std::size_t n);
// Next NAL unit from *cursor: returns the byte after its start code, stores
// its length (up to the next start code) and moves *cursor to that next start
// code. Without two start codes: nullptr, *length 0, cursor unchanged.
const std::uint8_t* h265GetNAL(std::size_t* length, const std::uint8_t** cursor, const std::uint8_t* base,
                               std::size_t size);
// Copies the first SPS (type 33), start code included, into *out and returns
// its length; 0 when out is null, key_flag is 0 or there is none.
std::size_t h265GetSps(const std::uint8_t* bytes, std::size_t size, int key_flag,
                       std::vector<std::uint8_t>* out);
// Copies every unit from the first one up to (not including) the first IRAP
// picture's slice (BLA, IDR or CRA, types 16 to 21) into *out and returns
// that length; 0 when out is null, key_flag is 0 or there is no IRAP slice.
std::size_t h265GetVpsSpsPps(const std::uint8_t* bytes, std::size_t size, int key_flag,
                             std::vector<std::uint8_t>* out);

// One NAL unit of an Annex B buffer, found with three- or four-byte start
// codes. Offsets are from the start of the buffer.
struct NalUnit {
  std::size_t start = 0;    // first byte of the start code (its leading zero for 4-byte codes)
  std::size_t payload = 0;  // first byte of the NAL header
  std::size_t end = 0;      // one past the last byte (the next start code or the end)
  std::span<const std::uint8_t> bytes(std::span<const std::uint8_t> buf) const {
    return buf.subspan(payload, end - payload);
  }
};

// Every NAL unit of an Annex B buffer; bytes before the first start code are
// skipped, and so are empty units (start codes back to back). Trailing zero
// bytes before a start code stay with the unit ahead.
std::vector<NalUnit> split_annexb(std::span<const std::uint8_t> buf);

inline int h264_nal_type(std::uint8_t header) { return header & 0x1F; }
inline int h265_nal_type(std::uint8_t header) { return (header & 0x7E) >> 1; }
// BLA_W_LP .. CRA_NUT: a picture a decoder can start from.
inline bool h265_is_irap(int type) { return type >= 16 && type <= 21; }

}  // namespace norvale::media
