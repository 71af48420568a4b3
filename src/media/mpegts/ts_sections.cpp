// PAT, PMT and SDT sections, one section per call, read only inside the
// bytes given and only after their CRC checks.
#include <algorithm>
#include <cstring>

#include "media/mpegts/ts_demuxer.h"

namespace norvale::media {
namespace {

constexpr std::uint8_t kTablePat = 0x00;
constexpr std::uint8_t kTablePmt = 0x02;
constexpr std::uint8_t kTableSdtActual = 0x42;
constexpr std::uint8_t kServiceDescriptor = 0x48;
constexpr std::size_t kCrcSize = 4;

// Table for the MSB-first CRC: entry i is byte i in the top 8 bits after 8 shift steps with the
// polynomial.
constexpr std::array<std::uint32_t, 256> make_crc_table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i << 24;
    for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
    table[i] = c;
  }
  return table;
}
constexpr auto kCrcTable = make_crc_table();

unsigned u16(const std::uint8_t* p) { return static_cast<unsigned>(p[0] << 8 | p[1]); }

// The section length when the section's syntax, size and CRC hold; 0 otherwise.
std::size_t checked_section(const std::uint8_t* data, std::size_t bytes) {
  if (bytes < 3) return 0;
  if ((data[1] & 0x80) == 0) return 0;  // section_syntax_indicator
  // section_length is the low 12 bits and counts the bytes after it, so the section spans
  // section_length + 3. It must cover the 5 header bytes and the CRC; run from 0xFFFFFFFF over
  // everything including the CRC, the result must be 0.
  const std::size_t section_length = u16(data + 1) & 0x0FFF;
  if (section_length < 5 + kCrcSize || bytes < section_length + 3) return 0;
  if (mpeg_crc32(0xFFFFFFFFu, data, section_length + 3) != 0) return 0;
  return section_length;
}

// A name of the service descriptor when it fits the 64-byte record with its
// terminator; otherwise the record keeps what it had.
void copy_name(std::array<char, 64>& out, const std::uint8_t* p, std::size_t n) {
  // 63 bytes at most, leaving room for the terminator; a longer name is ignored, not cut.
  if (n > out.size() - 1) return;
  std::memcpy(out.data(), p, n);
  out[n] = '\0';
}

// The record with this PID, or a new one while the table has room (a fifth
// program or stream is not followed).
template <class Record, std::size_t N>
Record* find_or_add(std::array<Record, N>& records, std::size_t& count, unsigned pid) {
  for (std::size_t k = 0; k < count; ++k)
    if (records[k].pid == pid) return &records[k];
  if (count >= N) return nullptr;
  Record* r = &records[count++];
  r->pid = static_cast<decltype(r->pid)>(pid);
  return r;
}

}  // namespace

std::uint32_t mpeg_crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t bytes) {
  // The crc argument lets a caller carry the value across pieces.
  for (std::size_t i = 0; i < bytes; ++i) crc = (crc << 8) ^ kCrcTable[((crc >> 24) ^ data[i]) & 0xFF];
  return crc;
}

pmt_t* pat_find(pat_t* pat, std::uint16_t pn) {
  for (std::size_t i = 0; i < pat->pmt_count; ++i)
    if (pat->pmts[i].pn == pn) return &pat->pmts[i];
  return nullptr;
}

std::size_t pat_read(pat_t* pat, const std::uint8_t* data, std::size_t bytes) {
  if (bytes < 1 || data[0] != kTablePat) return 0;
  const std::size_t section_length = checked_section(data, bytes);
  if (section_length == 0) return 0;
  const std::uint32_t ver = (data[5] >> 1) & 0x1F;
  // A new version clears every program with its streams and buffered units; the same version only
  // adds or updates programs, never removes one.
  if (ver != pat->ver) {
    for (std::size_t i = 0; i < pat->pmt_count; ++i) pat->pmts[i] = pmt_t{};
    pat->pmt_count = 0;
  }
  pat->tsid = u16(data + 3);
  pat->ver = ver;
  const std::size_t end = section_length + 3 - kCrcSize;
  // Programs start at byte 8, 4 bytes each: program_number, then a 13-bit PID. Example:
  // section_length 13 gives end 12, one entry.
  for (std::size_t i = 8; i + 4 <= end; i += 4) {
    const unsigned pn = u16(data + i);
    const unsigned pid = u16(data + i + 2) & 0x1FFF;
    if (pn == 0) continue;  // the network PID
    if (pmt_t* pmt = find_or_add(pat->pmts, pat->pmt_count, pid)) pmt->pn = pn;
  }
  return section_length + 3;
}

std::size_t pmt_read(pmt_t* pmt, const std::uint8_t* data, std::size_t bytes) {
  if (bytes < 12 || data[0] != kTablePmt) return 0;
  const std::size_t section_length = checked_section(data, bytes);
  // Bytes 6 and 7 are section_number and last_section_number, so a PMT in several sections is
  // refused.
  if (section_length == 0 || data[6] != 0 || data[7] != 0) return 0;  // one section only
  const std::uint32_t ver = (data[5] >> 1) & 0x1F;
  // A new version clears the streams and their buffers; with the same version known PIDs keep
  // their buffers and get their type updated.
  if (ver != pmt->ver) {
    for (std::size_t i = 0; i < pmt->stream_count; ++i) pmt->streams[i] = pes_t{};
    pmt->stream_count = 0;
  }
  pmt->pn = u16(data + 3);
  pmt->ver = ver;
  pmt->PCR_PID = u16(data + 8) & 0x1FFF;
  pmt->pminfo_len = u16(data + 10) & 0x0FFF;
  const std::size_t end = section_length + 3 - kCrcSize;
  // Streams follow the program info, 5 bytes each plus ES info; an entry whose ES info runs past
  // end stops the loop.
  std::size_t i = 12 + pmt->pminfo_len;
  while (i + 5 <= end) {
    const std::uint8_t type = data[i];
    const unsigned pid = u16(data + i + 1) & 0x1FFF;
    const unsigned esinfo = u16(data + i + 3) & 0x0FFF;
    i += 5 + esinfo;
    if (i > end) break;
    pes_t* pes = find_or_add(pmt->streams, pmt->stream_count, pid);
    if (!pes) continue;
    pes->pn = static_cast<std::uint16_t>(pmt->pn);
    pes->codecid = type;
    pes->esinfo_len = static_cast<std::uint16_t>(esinfo);
  }
  return section_length + 3;
}

std::size_t sdt_read(pat_t* pat, const std::uint8_t* data, std::size_t bytes) {
  if (bytes < 1 || data[0] != kTableSdtActual) return 0;
  const std::size_t section_length = checked_section(data, bytes);
  // Refuses a failed check (0) and sections too short for the 8 SDT header bytes after the length
  // plus the CRC.
  if (section_length < 8 + kCrcSize) return 0;
  const std::size_t end = section_length + 3 - kCrcSize;
  // Services start at byte 11: service_id, a flag byte, a 12-bit descriptor loop length, then the
  // loop.
  std::size_t i = 11;
  while (i + 5 <= end) {
    const unsigned service_id = u16(data + i);
    const std::size_t loop = u16(data + i + 3) & 0x0FFF;
    const std::size_t loop_end = std::min(end, i + 5 + loop);
    // service_id is matched to a PAT program number, so services of programs not yet in the PAT
    // are skipped.
    pmt_t* pmt = pat_find(pat, static_cast<std::uint16_t>(service_id));
    for (std::size_t k = i + 5; pmt && k + 2 <= loop_end;) {
      const std::uint8_t tag = data[k];
      const std::size_t len = data[k + 1];
      const std::size_t body = k + 2;
      if (body + len > loop_end) break;
      // Body: service type, provider length and name, name length and name. The provider is copied
      // only when the name-length byte lies inside the body, the name only when it also ends
      // inside.
      if (tag == kServiceDescriptor && len >= 3) {
        const std::size_t provider_len = data[body + 1];
        const std::size_t name_at = body + 2 + provider_len;
        if (name_at < body + len) {
          copy_name(pmt->provider, data + body + 2, provider_len);
          const std::size_t name_len = data[name_at];
          if (name_at + 1 + name_len <= body + len) copy_name(pmt->name, data + name_at + 1, name_len);
        }
      }
      k = body + len;
    }
    i += 5 + loop;
  }
  return section_length + 3;
}

}  // namespace norvale::media
