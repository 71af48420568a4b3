#pragma once
// MPEG transport-stream demultiplexer (ISO/IEC 13818-1, with the DVB SDT of
// ETSI EN 300 468): reads the PAT, the PMTs, the SDT and the PES packets of
// 188-byte TS packets and hands each stream's elementary-stream units to a
// callback. H.264 and H.265 streams that carry access-unit delimiters come
// out one access unit per call (delimiter dropped); other streams one PES
// per call.
//
// A demultiplexer is used by one thread; it keeps no global state. Nothing
// read here reaches outside the packet or the demultiplexer's own buffers,
// whatever the input.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace norvale::media {

inline constexpr std::size_t kTsPacketSize = 188;
inline constexpr std::int64_t PTS_NO_VALUE = std::numeric_limits<std::int64_t>::min();
inline constexpr int kStreamTypeAacAdts = 0x0F;
inline constexpr int kStreamTypeH264 = 0x1B;
inline constexpr int kStreamTypeH265 = 0x24;
// One stream's unit may not grow past this; a larger one is dropped, so a
// stream that never completes a unit cannot take the memory.
inline constexpr std::size_t kMaxUnitSize = 16u << 20;
// ENOMEM: a unit buffer could not grow.
inline constexpr int kTsErrNoMemory = 12;
inline constexpr int kTsErrBadPacket = -1;

// (parameter, program_number, stream_id, stream_type, flags, PTS, DTS, data,
// size); flags holds the PES data_alignment_indicator. Times are 90 kHz, or
// PTS_NO_VALUE. The data lives until the callback returns.
using ts_demuxer_onpacket = int (*)(void* param, int program, int stream_id, int stream_type, int flags,
                                    std::int64_t pts, std::int64_t dts, const std::uint8_t* data,
                                    std::size_t size);

// The assembler of one stream's units.
struct mpeg_packet_t {
  std::uint8_t sid = 0;
  std::uint8_t codecid = 0;
  int flags = 0;
  std::int64_t pts = PTS_NO_VALUE;
  std::int64_t dts = PTS_NO_VALUE;
  std::vector<std::uint8_t> data;  // size() is the assembled size
  bool bounded = false;            // the data is of a PES with a length
};

struct pes_t {
  std::uint16_t pn = 0;   // program_number
  std::uint16_t pid = 0;  // elementary PID
  std::uint8_t sid = 0;   // stream_id of the last PES header
  std::uint8_t codecid = 0;
  std::uint16_t esinfo_len = 0;
  std::uint32_t len = 0;  // PES payload length left; 0 unbounded
  std::uint8_t data_alignment_indicator = 0;
  std::uint8_t PTS_DTS_flags = 0;
  std::uint8_t PES_header_data_length = 0;
  std::int64_t pts = PTS_NO_VALUE;
  std::int64_t dts = PTS_NO_VALUE;
  std::int64_t ESCR_base = 0;
  std::uint32_t ESCR_extension = 0;
  std::uint32_t ES_rate = 0;
  // Payload is not taken until a valid PES header starts it (at the start
  // of the stream and after a header that does not hold).
  bool skip = true;
  mpeg_packet_t pkt;
};

struct pmt_t {
  std::uint32_t pid = 0;  // PMT PID
  std::uint32_t pn = 0;   // program_number
  std::uint32_t ver = 0;
  std::uint32_t PCR_PID = 0;
  std::uint32_t pminfo_len = 0;
  std::array<char, 64> provider{};
  std::array<char, 64> name{};
  std::size_t stream_count = 0;
  std::array<pes_t, 4> streams;
};

struct pat_t {
  std::uint32_t tsid = 0;
  std::uint32_t ver = 0;
  std::uint32_t cc = 0;  // read leaves it
  std::size_t pmt_count = 0;
  std::array<pmt_t, 4> pmts;
};

struct ts_demuxer_t {
  pat_t pat;
  ts_demuxer_onpacket onpacket = nullptr;
  void* param = nullptr;
};

ts_demuxer_t* ts_demuxer_create(ts_demuxer_onpacket onpacket, void* param);
int ts_demuxer_destroy(ts_demuxer_t* ts);
// One TS packet. Returns 0; kTsErrBadPacket when bytes is not 188;
// kTsErrNoMemory when a unit buffer could not grow. A packet that breaks
// the format (no sync byte, adaptation field past its end, a PES header
// that does not fit) is skipped with 0.
int ts_demuxer_input(ts_demuxer_t* ts, const std::uint8_t* data, std::size_t bytes);
// Delivers what each stream still holds complete; returns 0.
int ts_demuxer_flush(ts_demuxer_t* ts);
// Provider and service names of a program from the SDT, as terminated text
// of at most size - 1 bytes. Returns 0, or -1 when the PAT has no such program.
int ts_demuxer_getservice(ts_demuxer_t* ts, int program, char* provider, int provider_size, char* name,
                          int name_size);

// Sections; each returns the bytes read, or 0 when the section is refused
// (wrong table, bad CRC, too short).
std::size_t pat_read(pat_t* pat, const std::uint8_t* data, std::size_t bytes);
std::size_t pmt_read(pmt_t* pmt, const std::uint8_t* data, std::size_t bytes);
std::size_t sdt_read(pat_t* pat, const std::uint8_t* data, std::size_t bytes);
pmt_t* pat_find(pat_t* pat, std::uint16_t pn);
// The PES header at data: returns its length, or 0 when it is invalid or
// does not fit in bytes.
std::size_t pes_read_header(pes_t* pes, const std::uint8_t* data, std::size_t bytes);
// Unit assembly of one payload piece; start says the piece begins a PES.
int pes_packet(mpeg_packet_t* pkt, pes_t* pes, const std::uint8_t* data, std::size_t size, bool start,
               ts_demuxer_onpacket handler, void* param);

// CRC-32/MPEG-2 (polynomial 0x04C11DB7, no reflection, no final inversion);
// over a whole section including its CRC the result is 0.
std::uint32_t mpeg_crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t bytes);

// Position of the first access-unit delimiter's start code (moved back over
// zero bytes in front of it, not before data), or -1.
std::ptrdiff_t find_h264_access_unit_delimiter(const std::uint8_t* data, std::size_t bytes);
std::ptrdiff_t find_h265_access_unit_delimiter(const std::uint8_t* data, std::size_t bytes);

}  // namespace norvale::media
