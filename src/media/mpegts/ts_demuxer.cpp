// TS packets to PES headers and elementary-stream units.
#include "media/mpegts/ts_demuxer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/dlog.h"
#include "media/bitstream/nal_scan.h"

namespace norvale::media {
namespace {

// Fixed PIDs of the PAT and the SDT; PMT PIDs come from the PAT.
constexpr std::uint16_t kPidPat = 0x00;
constexpr std::uint16_t kPidSdt = 0x11;
// Complete units are searched for a new delimiter from a few bytes before
// the previous end, so a start code cut between two payloads is found.
constexpr std::size_t kDelimiterOverlap = 3;

// Only these two stream types are cut by access-unit delimiter; all other types take the bounded
// or unbounded PES path.
bool is_video_with_delimiters(int stream_type) {
  return stream_type == kStreamTypeH264 || stream_type == kStreamTypeH265;
}

std::ptrdiff_t find_delimiter(int stream_type, const std::uint8_t* data, std::size_t bytes) {
  return stream_type == kStreamTypeH265 ? find_h265_access_unit_delimiter(data, bytes)
                                        : find_h264_access_unit_delimiter(data, bytes);
}

// Scans for the start code 00 00 01 whose next header byte has the wanted NAL type, then walks
// back over every zero byte directly ahead, so a four-byte start code is returned from its first
// zero. Example: 00 00 00 01 09 matches at 1 and is returned as 0. The header byte must lie inside
// bytes, hence i + 3 < bytes.
std::ptrdiff_t find_nal(const std::uint8_t* data, std::size_t bytes, bool hevc, int type) {
  for (std::size_t i = 0; i + 3 < bytes; ++i) {
    if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1) continue;
    const std::uint8_t h = data[i + 3];
    if ((hevc ? h265_nal_type(h) : h264_nal_type(h)) != type) continue;
    std::size_t at = i;
    while (at > 0 && data[at - 1] == 0) --at;
    return static_cast<std::ptrdiff_t>(at);
  }
  return -1;
}

// A delimiter at the very start of the bytes.
bool starts_with_delimiter(int stream_type, const std::uint8_t* data, std::size_t bytes) {
  // Only the first 10 bytes are searched, and the result must be 0: zero bytes followed by the
  // start code may open the data, nothing else may.
  return find_delimiter(stream_type, data, std::min<std::size_t>(bytes, 10)) == 0;
}

// Joins the 33-bit time split over five bytes as 3, 8, 7, 8 and 7 bits, skipping the marker bit at
// the bottom of bytes 0, 2 and 4. Example: 21 00 05 BF 21 gives (2 << 15) + (0xBF << 7) + 16 =
// 90000.
std::int64_t read_time(const std::uint8_t* p) {
  return (static_cast<std::int64_t>((p[0] >> 1) & 0x07) << 30) | (static_cast<std::int64_t>(p[1]) << 22) |
         (static_cast<std::int64_t>((p[2] >> 1) & 0x7F) << 15) | (static_cast<std::int64_t>(p[3]) << 7) |
         ((p[4] >> 1) & 0x7F);
}

bool time_markers(const std::uint8_t* p) { return (p[0] & 1) && (p[2] & 1) && (p[4] & 1); }

void deliver(const mpeg_packet_t* pkt, const std::uint8_t* data, std::size_t size, int program,
             ts_demuxer_onpacket handler, void* param) {
  // An empty unit never reaches the handler, and the handler's return value is not looked at.
  if (handler && size > 0)
    handler(param, program, pkt->sid, pkt->codecid, pkt->flags, pkt->pts, pkt->dts, data, size);
}

// A delimited unit goes out without its delimiter: from the first start
// code after it (with the zeros ahead of that code) to the unit's end.
void deliver_delimited(const mpeg_packet_t* pkt, const std::uint8_t* unit, std::size_t size, int program,
                       ts_demuxer_onpacket handler, void* param) {
  // The search starts 5 bytes in, past a four-byte start code and the delimiter's first header
  // byte, so the delimiter's own start code is not found again; a unit of 5 bytes or less delivers
  // nothing.
  if (size <= 5) return;
  const std::uint8_t* end = unit + size;
  const std::uint8_t* p = ff_avc_find_startcode(unit + 5, end);
  if (p < end) deliver(pkt, p, static_cast<std::size_t>(end - p), program, handler, param);
}

// These are the values deliver reports, so they are taken only when a new unit begins, never for a
// continuation piece.
void take_header(mpeg_packet_t* pkt, const pes_t* pes) {
  pkt->sid = pes->sid;
  pkt->codecid = pes->codecid;
  pkt->flags = pes->data_alignment_indicator;
  pkt->pts = pes->pts;
  pkt->dts = pes->dts;
}

// false when the unit would pass kMaxUnitSize (the unit is then dropped)
// or memory is short (kept as it was).
int append(mpeg_packet_t* pkt, const std::uint8_t* data, std::size_t size) {
  // A drop and a success both return 0; callers tell them apart by comparing the buffer size with
  // what it should have grown to.
  if (pkt->data.size() + size > kMaxUnitSize) {
    DLOG_DEBUG("unit of stream type ", int(pkt->codecid), " passes ", kMaxUnitSize, " bytes: dropped");
    pkt->data.clear();
    return 0;
  }
  try {
    pkt->data.insert(pkt->data.end(), data, data + size);
  } catch (const std::bad_alloc&) {
    return kTsErrNoMemory;
  }
  return 0;
}

int delimited_packet(mpeg_packet_t* pkt, const pes_t* pes, const std::uint8_t* data, std::size_t size,
                     ts_demuxer_onpacket handler, void* param) {
  // Keeps a non-empty buffer starting with a delimiter: the bytes before the first new delimiter
  // complete the previous unit, and each further delimiter in the appended bytes closes one more
  // unit.
  const std::size_t before = pkt->data.size();
  if (const int rc = append(pkt, data, size); rc != 0) return rc;
  if (pkt->data.size() < before + size) return 0;  // dropped as too large
  std::size_t from = 0;
  if (before > 0) {
    // With at least 6 bytes, search below is at most size() - 3, so the length passed to
    // find_delimiter cannot wrap.
    if (pkt->data.size() < 6) return 0;
    // Searches from kDelimiterOverlap bytes before the old end, never below byte 3, so the
    // delimiter opening the buffer is not found again. Example: before 100 gives search 97; before
    // 2 gives 3.
    const std::size_t search = std::max<std::size_t>(before, kDelimiterOverlap + 3) - kDelimiterOverlap;
    const std::ptrdiff_t at =
        find_delimiter(pkt->codecid, pkt->data.data() + search, pkt->data.size() - search);
    // No delimiter yet: the unit keeps growing and keeps its header, so the times of a PES that
    // began inside it are not used.
    if (at < 0) return 0;
    from = search + static_cast<std::size_t>(at);
    // The previous unit goes out before take_header, so it carries its own times rather than the
    // new PES's.
    deliver_delimited(pkt, pkt->data.data(), from, pes->pn, handler, param);
  }
  take_header(pkt, pes);
  // The rest begins with a delimiter; every unit followed by another goes out.
  for (;;) {
    const std::uint8_t* unit = pkt->data.data() + from;
    const std::size_t left = pkt->data.size() - from;
    // With no delimiter after a unit's opening bytes, that unit stays buffered as still open.
    if (left <= 5) break;
    const std::ptrdiff_t next = find_delimiter(pkt->codecid, unit + 5, left - 5);
    if (next < 0) break;
    // next counts from unit + 5, so this unit spans 5 + next bytes and the following one starts
    // right there.
    deliver_delimited(pkt, unit, 5 + static_cast<std::size_t>(next), pes->pn, handler, param);
    from += 5 + static_cast<std::size_t>(next);
  }
  // The buffer now starts at the delimiter of the last, still open unit.
  pkt->data.erase(pkt->data.begin(), pkt->data.begin() + static_cast<std::ptrdiff_t>(from));
  return 0;
}

}  // namespace

// Type 9 is the H.264 access-unit delimiter NAL type.
std::ptrdiff_t find_h264_access_unit_delimiter(const std::uint8_t* data, std::size_t bytes) {
  return find_nal(data, bytes, false, 9);
}

// Type 35 is the H.265 access-unit delimiter NAL type.
std::ptrdiff_t find_h265_access_unit_delimiter(const std::uint8_t* data, std::size_t bytes) {
  return find_nal(data, bytes, true, 35);
}

std::size_t pes_read_header(pes_t* pes, const std::uint8_t* data, std::size_t bytes) {
  // The whole header must sit in these bytes, which ts_demuxer_input gives as one TS packet's
  // payload, so a header split over two packets is refused.
  if (bytes < 9 || data[0] != 0x00 || data[1] != 0x00 || data[2] != 0x01) return 0;
  if (((data[6] >> 6) & 0x3) != 0x02) return 0;
  const std::size_t header_length = data[8];
  if (9 + header_length > bytes) return 0;
  const std::uint8_t flags = data[7];
  // 2 means PTS only, 3 PTS and DTS; any other value reads no time and both stay PTS_NO_VALUE.
  const std::uint8_t pts_dts = (flags >> 6) & 0x3;
  std::size_t i = 9;
  std::int64_t pts = PTS_NO_VALUE, dts = PTS_NO_VALUE;
  if (pts_dts == 0x2 || pts_dts == 0x3) {
    // Each time must lie inside the header, carry its prefix bit (0x20 for the PTS, 0x10 for the
    // DTS) and all markers; with PTS only, the DTS takes the PTS value.
    if (i + 5 > 9 + header_length || (data[i] & 0x20) != 0x20 || !time_markers(data + i)) return 0;
    pts = dts = read_time(data + i);
    i += 5;
    if (pts_dts == 0x3) {
      if (i + 5 > 9 + header_length || (data[i] & 0x10) != 0x10 || !time_markers(data + i)) return 0;
      dts = read_time(data + i);
      i += 5;
    }
  }
  // ESCR and ES_rate are read only when flagged and inside the header; otherwise these fields keep
  // what an earlier header left.
  if ((flags & 0x20) && i + 6 <= 9 + header_length) {  // ESCR
    const std::uint8_t* p = data + i;
    pes->ESCR_base = (static_cast<std::int64_t>((p[0] >> 3) & 0x07) << 30) |
                     (static_cast<std::int64_t>(p[0] & 0x03) << 28) |
                     (static_cast<std::int64_t>(p[1]) << 20) |
                     (static_cast<std::int64_t>((p[2] >> 3) & 0x1F) << 15) |
                     (static_cast<std::int64_t>(p[2] & 0x03) << 13) | (static_cast<std::int64_t>(p[3]) << 5) |
                     ((p[4] >> 3) & 0x1F);
    pes->ESCR_extension = static_cast<std::uint32_t>(((p[4] & 0x03) << 7) | (p[5] >> 1));
    i += 6;
  }
  if ((flags & 0x10) && i + 3 <= 9 + header_length)  // ES_rate
    pes->ES_rate =
        static_cast<std::uint32_t>(((data[i] & 0x7F) << 15) | (data[i + 1] << 7) | (data[i + 2] >> 1));

  // PES_packet_length counts the 3 flag and length bytes, the optional header and the payload.
  // Example: 184 with a header length of 5 leaves 176 payload bytes; 0 stays 0, the unbounded
  // case.
  std::uint32_t len = static_cast<std::uint32_t>(data[4] << 8 | data[5]);
  if (len != 0) {
    if (len < header_length + 3) return 0;
    len -= static_cast<std::uint32_t>(header_length + 3);
    if (len == 0) return 0;  // a PES without payload
  }
  // sid, len, flags and times are written only after every check above passed.
  pes->sid = data[3];
  pes->len = len;
  pes->data_alignment_indicator = (data[6] >> 2) & 0x01;
  pes->PTS_DTS_flags = pts_dts;
  pes->PES_header_data_length = static_cast<std::uint8_t>(header_length);
  pes->pts = pts;
  pes->dts = dts;
  return 9 + header_length;
}

int pes_packet(mpeg_packet_t* pkt, pes_t* pes, const std::uint8_t* data, std::size_t size, bool start,
               ts_demuxer_onpacket handler, void* param) {
  // The buffered unit decides when it holds at least 4 bytes, else the new piece; a buffer that
  // does not open with a delimiter sends even H.264 or H.265 down the PES paths.
  if (is_video_with_delimiters(pes->codecid)) {
    const bool by_delimiter = pkt->data.size() >= 4
                                  ? starts_with_delimiter(pes->codecid, pkt->data.data(), pkt->data.size())
                                  : starts_with_delimiter(pes->codecid, data, size);
    if (by_delimiter) {
      pkt->bounded = false;
      pkt->codecid = pes->codecid;
      return delimited_packet(pkt, pes, data, size, handler, param);
    }
  }
  if (start && pkt->bounded && !pkt->data.empty()) {
    // The previous PES never reached its length (a packet was lost): it is incomplete.
    DLOG_DEBUG("incomplete PES of ", pkt->data.size(), " bytes on PID ", pes->pid, " dropped");
    pkt->data.clear();
  }
  // Bounded: the unit is this one PES, delivered when the buffer reaches exactly pes->len bytes
  // and dropped when it passes them. Example: len 176 from pieces of 170 and 8 reaches 178 and is
  // dropped.
  if (pes->len > 0) {
    if (start) take_header(pkt, pes);
    pkt->bounded = true;
    if (const int rc = append(pkt, data, size); rc != 0) return rc;
    if (pkt->data.size() == pes->len) {
      deliver(pkt, pkt->data.data(), pkt->data.size(), pes->pn, handler, param);
      pkt->data.clear();
      pkt->bounded = false;
    } else if (pkt->data.size() > pes->len) {
      DLOG_DEBUG("PES on PID ", pes->pid, " runs past its length: dropped");
      pkt->data.clear();
      pkt->bounded = false;
    }
    return 0;
  }
  // Unbounded: a unit ends where a PES with another decoding time begins
  // (or any new PES, when the stream carries no times).
  if (start && !pkt->data.empty() && (pes->dts == PTS_NO_VALUE || pkt->dts != pes->dts)) {
    deliver(pkt, pkt->data.data(), pkt->data.size(), pes->pn, handler, param);
    pkt->data.clear();
  }
  // The header is taken after the deliver above, so the unit just sent kept its own, and pieces
  // sharing a DTS join one unit.
  if (const int rc = append(pkt, data, size); rc != 0) return rc;
  pkt->bounded = false;
  if (start) take_header(pkt, pes);
  return 0;
}

// A new demultiplexer has an empty PAT, so nothing is delivered until a PAT and then a PMT naming
// the stream have been read.
ts_demuxer_t* ts_demuxer_create(ts_demuxer_onpacket onpacket, void* param) {
  auto* ts = new (std::nothrow) ts_demuxer_t();
  if (!ts) return nullptr;
  ts->onpacket = onpacket;
  ts->param = param;
  return ts;
}

int ts_demuxer_destroy(ts_demuxer_t* ts) {
  delete ts;
  return 0;
}

int ts_demuxer_input(ts_demuxer_t* ts, const std::uint8_t* data, std::size_t bytes) {
  if (!ts || !data || bytes != kTsPacketSize) return kTsErrBadPacket;
  if (data[0] != 0x47) return 0;
  // The PID is the low 13 bits of bytes 1 and 2; bit 0x40 of byte 1 marks a payload that starts a
  // PES or a section.
  const auto pid = static_cast<std::uint16_t>((data[1] & 0x1F) << 8 | data[2]);
  const bool unit_start = (data[1] & 0x40) != 0;
  const int adaptation_field_control = (data[3] >> 4) & 0x03;
  if ((adaptation_field_control & 0x1) == 0) return 0;  // no payload
  std::size_t i = 4;
  if (adaptation_field_control & 0x2) {
    // Byte 4 is adaptation_field_length, so the payload follows it and the field. Example: length
    // 183 gives i = 188, no payload.
    i = 5 + data[4];
    if (i >= bytes) return 0;  // the adaptation field leaves no room for a payload
  }
  const std::uint8_t* payload = data + i;
  std::size_t size = bytes - i;

  // A section is read only from its starting packet, after pointer_field, with just this packet's
  // remaining bytes, so a longer section fails its length check and is refused.
  auto section = [&]() -> bool {
    if (!unit_start) return false;  // a section continued from an earlier packet is not followed
    const std::size_t pointer = payload[0];
    if (1 + pointer >= size) return false;
    payload += 1 + pointer;
    size -= 1 + pointer;
    return true;
  };
  if (pid == kPidPat) {
    if (section()) pat_read(&ts->pat, payload, size);
    return 0;
  }
  if (pid == kPidSdt) {
    if (section()) sdt_read(&ts->pat, payload, size);
    return 0;
  }
  // A PID taken as a PMT is never also read as a PES stream.
  for (std::size_t p = 0; p < ts->pat.pmt_count; ++p) {
    pmt_t& pmt = ts->pat.pmts[p];
    if (pid == pmt.pid) {
      if (section()) pmt_read(&pmt, payload, size);
      return 0;
    }
  }
  int rc = 0;
  // A PID listed by several programs feeds each of their streams the same piece.
  for (std::size_t p = 0; p < ts->pat.pmt_count; ++p) {
    pmt_t& pmt = ts->pat.pmts[p];
    for (std::size_t s = 0; s < pmt.stream_count; ++s) {
      pes_t& pes = pmt.streams[s];
      if (pes.pid != pid) continue;
      if (!unit_start && pes.skip) continue;
      const std::uint8_t* piece = payload;
      std::size_t left = size;
      if (unit_start) {
        const std::size_t n = pes_read_header(&pes, piece, left);
        // A bad header also drops any unit in progress, delimited ones included, until the next
        // start.
        if (n == 0) {
          DLOG_DEBUG("PES header on PID ", pid, " does not hold: PES skipped");
          pes.pkt.data.clear();
          pes.skip = true;
          continue;
        }
        pes.skip = false;
        piece += n;
        left -= n;
      }
      rc = pes_packet(&pes.pkt, &pes, piece, left, unit_start, ts->onpacket, ts->param);
    }
  }
  return rc;
}

int ts_demuxer_flush(ts_demuxer_t* ts) {
  if (!ts) return 0;
  for (std::size_t p = 0; p < ts->pat.pmt_count; ++p) {
    pmt_t& pmt = ts->pat.pmts[p];
    for (std::size_t s = 0; s < pmt.stream_count; ++s) {
      pes_t& pes = pmt.streams[s];
      mpeg_packet_t& pkt = pes.pkt;
      // Buffers of 4 bytes or less are skipped, and an incomplete bounded PES matches neither
      // branch and is not delivered.
      if (pkt.data.size() <= 4) continue;
      if (is_video_with_delimiters(pkt.codecid) &&
          starts_with_delimiter(pkt.codecid, pkt.data.data(), pkt.data.size())) {
        // A delimiter is appended so delimited_packet sees one after the last unit, closes it and
        // sends it; the leftover delimiter is then cleared.
        static constexpr std::uint8_t kH264Aud[] = {0, 0, 0, 1, 0x09, 0xF0};
        static constexpr std::uint8_t kH265Aud[] = {0, 0, 0, 1, 0x46, 0x01, 0x50};
        const bool hevc = pkt.codecid == kStreamTypeH265;
        // A delimiter behind the last unit completes it; the header stays the unit's own.
        pes_t tail = pes;
        tail.pts = pkt.pts;
        tail.dts = pkt.dts;
        tail.sid = pkt.sid;
        tail.data_alignment_indicator = static_cast<std::uint8_t>(pkt.flags);
        delimited_packet(&pkt, &tail, hevc ? kH265Aud : kH264Aud, hevc ? sizeof kH265Aud : sizeof kH264Aud,
                         ts->onpacket, ts->param);
        pkt.data.clear();
      } else if (!pkt.bounded) {
        // An unbounded PES ends with the stream.
        deliver(&pkt, pkt.data.data(), pkt.data.size(), pes.pn, ts->onpacket, ts->param);
        pkt.data.clear();
      }
    }
  }
  return 0;
}

int ts_demuxer_getservice(ts_demuxer_t* ts, int program, char* provider, int provider_size, char* name,
                          int name_size) {
  if (!ts) return -1;
  // pat_find gets the truncated number, but any program outside 0 to 0xFFFF still returns -1.
  pmt_t* pmt = pat_find(&ts->pat, static_cast<std::uint16_t>(program));
  if (!pmt || program < 0 || program > 0xFFFF) return -1;
  // Copies at most size - 1 bytes and terminates. Example: name News with size 3 gives Ne. A
  // program with no SDT yet gives empty text.
  auto copy = [](char* out, int size, const std::array<char, 64>& text) {
    if (!out || size <= 0) return;
    const std::size_t n = std::min<std::size_t>(std::strlen(text.data()), static_cast<std::size_t>(size) - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
  };
  copy(provider, provider_size, pmt->provider);
  copy(name, name_size, pmt->name);
  return 0;
}

}  // namespace norvale::media
