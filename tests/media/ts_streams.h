#pragma once
// Transport streams for the conversion tests: files ffmpeg makes, the same
// with their access-unit delimiters taken out, and small streams put
// together packet by packet where ffmpeg cannot make the case.
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "video_streams.h"

namespace norvale::media::test {

using Bytes = std::vector<std::uint8_t>;

// CRC-32/MPEG-2 of a section, written here apart from the demultiplexer's.
inline std::uint32_t section_crc(std::span<const std::uint8_t> bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const std::uint8_t b : bytes) {
    crc ^= static_cast<std::uint32_t>(b) << 24;
    for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

class TsBuilder {
 public:
  static constexpr int kPmtPid = 0x1000;

  // PAT and one PMT of program 1 with the given (stream type, PID) pairs.
  void tables(const std::vector<std::pair<int, int>>& streams) {
    section(0,
            {0x00, 0xB0, 0, 0x00, 0x01, 0xC1, 0x00, 0x00, 0x00, 0x01, 0xE0 | (kPmtPid >> 8), kPmtPid & 0xFF});
    Bytes pmt = {0x02, 0xB0, 0, 0x00, 0x01, 0xC1, 0x00, 0x00, 0xE1, 0x00, 0xF0, 0x00};
    for (const auto& [type, pid] : streams) {
      const Bytes entry = {static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(0xE0 | (pid >> 8)),
                           static_cast<std::uint8_t>(pid & 0xFF), 0xF0, 0x00};
      pmt.insert(pmt.end(), entry.begin(), entry.end());
    }
    section(kPmtPid, pmt);
  }

  // One PES (PTS only, in 90 kHz units); `declared` overrides the payload
  // length the header gives (bounded PES), -1 for unbounded.
  void pes(int pid, std::uint8_t stream_id, std::int64_t pts, std::span<const std::uint8_t> es,
           int declared = -1) {
    Bytes p = {0, 0, 1, stream_id, 0, 0, 0x84, 0x80, 5};
    const int len = declared >= 0 ? declared + 8 : 0;
    p[4] = static_cast<std::uint8_t>(len >> 8);
    p[5] = static_cast<std::uint8_t>(len & 0xFF);
    const Bytes t = {static_cast<std::uint8_t>(0x21 | ((pts >> 29) & 0x0E)),
                     static_cast<std::uint8_t>(pts >> 22),
                     static_cast<std::uint8_t>(((pts >> 14) & 0xFE) | 1), static_cast<std::uint8_t>(pts >> 7),
                     static_cast<std::uint8_t>(((pts << 1) & 0xFE) | 1)};
    p.insert(p.end(), t.begin(), t.end());
    p.insert(p.end(), es.begin(), es.end());
    for (std::size_t at = 0; at < p.size(); at += 184)
      packet(pid, at == 0, std::span(p).subspan(at, std::min<std::size_t>(184, p.size() - at)));
  }

  // A packet whose adaptation_field_length points past its end.
  void broken_adaptation_field(int pid) {
    Bytes p(188, 0xFF);
    p[0] = 0x47;
    p[1] = static_cast<std::uint8_t>(0x40 | (pid >> 8));
    p[2] = static_cast<std::uint8_t>(pid & 0xFF);
    p[3] = 0x30;
    p[4] = 200;
    out.insert(out.end(), p.begin(), p.end());
  }

  Bytes out;

 private:
  void section(int pid, Bytes s) {
    const std::size_t length = s.size() - 3 + 4;
    s[1] = static_cast<std::uint8_t>(0xB0 | (length >> 8));
    s[2] = static_cast<std::uint8_t>(length & 0xFF);
    const std::uint32_t crc = section_crc(s);
    for (int i = 3; i >= 0; --i) s.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    s.insert(s.begin(), 0);  // pointer_field
    packet(pid, true, s);
  }

  // One packet; a short payload is padded with adaptation-field stuffing.
  void packet(int pid, bool start, std::span<const std::uint8_t> payload) {
    Bytes p = {0x47, static_cast<std::uint8_t>((start ? 0x40 : 0) | (pid >> 8)),
               static_cast<std::uint8_t>(pid & 0xFF), static_cast<std::uint8_t>(0x10 | (cc_[pid]++ & 0x0F))};
    if (payload.size() < 184) {
      p[3] |= 0x20;
      const std::size_t af = 183 - payload.size();
      p.push_back(static_cast<std::uint8_t>(af));
      if (af > 0) {
        p.push_back(0x00);
        p.insert(p.end(), af - 1, 0xFF);
      }
    }
    p.insert(p.end(), payload.begin(), payload.end());
    out.insert(out.end(), p.begin(), p.end());
  }

  std::map<int, int> cc_;
};

// ADTS frames turned into frames with a CRC head (9 bytes): the two CRC
// bytes go behind the head and the frame length grows by them.
inline std::vector<Bytes> with_crc_heads(const std::vector<Bytes>& frames) {
  std::vector<Bytes> out;
  for (Bytes f : frames) {
    const int length = static_cast<int>(f.size()) + 2;
    f[1] &= 0xFE;  // protection_absent = 0
    f[3] = static_cast<std::uint8_t>((f[3] & 0xFC) | ((length >> 11) & 0x03));
    f[4] = static_cast<std::uint8_t>((length >> 3) & 0xFF);
    f[5] = static_cast<std::uint8_t>(((length & 0x07) << 5) | (f[5] & 0x1F));
    f.insert(f.begin() + 7, {0x5A, 0xA5});
    out.push_back(std::move(f));
  }
  return out;
}

// Takes the delimiter out of every video PES of an ffmpeg TS (it always
// writes one), keeping each packet 188 bytes by growing its adaptation
// field with as many stuffing bytes. Counts the delimiters removed.
inline Bytes without_delimiters(const Bytes& ts, int video_pid, int* removed) {
  static constexpr std::uint8_t kAud[] = {0, 0, 0, 1, 0x09, 0xF0};
  Bytes out;
  *removed = 0;
  for (std::size_t at = 0; at + 188 <= ts.size(); at += 188) {
    const std::uint8_t* p = ts.data() + at;
    const int pid = (p[1] & 0x1F) << 8 | p[2];
    const int afc = (p[3] >> 4) & 3;
    const std::size_t payload = (afc & 2) ? 5u + p[4] : 4u;
    const std::size_t es = payload + 9 + (payload + 8 < 188 ? p[payload + 8] : 0);
    if (pid != video_pid || !(p[1] & 0x40) || !(afc & 1) || es + 6 > 188 ||
        !std::equal(std::begin(kAud), std::end(kAud), p + es)) {
      out.insert(out.end(), p, p + 188);
      continue;
    }
    Bytes q(p, p + 4);
    q[3] |= 0x20;
    if (afc & 2) {
      const std::uint8_t len = p[4];
      q.push_back(static_cast<std::uint8_t>(len + 6));
      q.insert(q.end(), p + 5, p + 5 + len);
      if (len == 0) q.push_back(0x00);
      q.insert(q.end(), len == 0 ? 5 : 6, 0xFF);
    } else {
      q.insert(q.end(), {5, 0x00, 0xFF, 0xFF, 0xFF, 0xFF});
    }
    q.insert(q.end(), p + payload, p + es);
    q.insert(q.end(), p + es + 6, p + 188);
    out.insert(out.end(), q.begin(), q.end());
    ++*removed;
  }
  return out;
}

// A stream's packets as ffprobe sees them: times in ms, key flags, sizes.
struct Track {
  std::vector<double> ms;
  std::vector<bool> key;
  std::vector<long> size;
};

inline Track probe_track(const std::filesystem::path& file, const std::string& type, bool from_first_key) {
  Track t;
  for (const auto& row : probe(file, "-show_entries packet=codec_type,pts_time,flags,size")) {
    if (row.at("section") != "packet" || row.at("codec_type") != type) continue;
    const bool key = row.at("flags").find('K') != std::string::npos;
    if (from_first_key && t.ms.empty() && !key) continue;
    t.ms.push_back(std::stod(row.at("pts_time")) * 1000.0);
    t.key.push_back(key);
    t.size.push_back(std::stol(row.at("size")));
  }
  return t;
}

}  // namespace norvale::media::test
