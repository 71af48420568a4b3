/*
 * Finds Annex B start codes and splits buffers into NAL units. The H.264 paths use
 * ff_avc_find_startcode, which accepts 3-byte codes and widens them to 4 when a zero precedes. The
 * H.265 helpers recognise only 00 00 00 01 and walk units pairwise with h265GetNAL: each unit ends
 * at the next start code, and the last one runs to the end of the window. Results point into, or
 * count from the start of, the caller's buffer; bytes are copied only into the caller's vector.
 */
#include "media/bitstream/nal_scan.h"

#include <cstring>

namespace norvale::media {

const std::uint8_t* ff_avc_find_startcode(const std::uint8_t* p, const std::uint8_t* end) {
  if (!p || !end || p >= end) return end;
  const std::uint8_t* q = p;
  // Word-at-a-time skip over stretches without a zero byte.
  while (end - q >= 3) {
    if (end - q >= 8) {
      std::uint32_t x;
      std::memcpy(&x, q, 4);
      // Nonzero exactly when one of the four bytes is zero; without a zero byte no start code can
      // begin among them, so all four are skipped. memcpy reads the word without alignment
      // requirements.
      if (!((x - 0x01010101u) & ~x & 0x80808080u)) {
        q += 4;
        continue;
      }
    }
    if (q[0] == 0 && q[1] == 0 && q[2] == 1) {
      // Reports a 4-byte code from its leading zero, but never steps back before p.
      if (q > p && q[-1] == 0) return q - 1;
      return q;
    }
    ++q;
  }
  return end;
}

std::size_t GetSpsPpsFromH264Frame(const std::uint8_t* bytes, std::size_t length) {
  if (!bytes || length < 4) return 0;
  const std::uint8_t* end = bytes + length;
  const std::uint8_t* sc = ff_avc_find_startcode(bytes, end);
  bool first = true;
  while (sc < end) {
    const std::uint8_t* header = sc;
    while (header < end && *header == 0) ++header;
    ++header;  // the 01 of the start code
    // A start code with nothing after it: the units already counted make up the whole run.
    if (header >= end) return first ? 0 : length;
    const int type = h264_nal_type(*header);
    // Returns the offset of the first other unit's start code; for SPS, PPS, IDR it is the offset
    // where the IDR's start code begins.
    if (type != 7 && type != 8) return first ? 0 : static_cast<std::size_t>(sc - bytes);
    first = false;
    sc = ff_avc_find_startcode(header, end);
  }
  return first ? 0 : length;
}

int h265FindStartCode(const std::uint8_t* bytes, std::size_t n) {
  if (!bytes || n < 3) return 0;
  // Reads bytes[n-3] through bytes[n], four bytes in all; with n = 3 that is bytes[0] to bytes[3].
  return bytes[n - 3] == 0 && bytes[n - 2] == 0 && bytes[n - 1] == 0 && bytes[n] == 1 ? 1 : 0;
}

namespace {

// Position of the next four-byte start code at or after from, or nullptr.
const std::uint8_t* next_start4(const std::uint8_t* from, const std::uint8_t* base, std::size_t size) {
  // Linear scan; the bound i + 4 <= size keeps all four tested bytes inside the window.
  for (std::size_t i = static_cast<std::size_t>(from - base); i + 4 <= size; ++i) {
    if (h265FindStartCode(base + i, 3)) return base + i;
  }
  return nullptr;
}

bool at_start4(const std::uint8_t* p, const std::uint8_t* base, std::size_t size) {
  const auto at = static_cast<std::size_t>(p - base);
  return at + 4 <= size && h265FindStartCode(p, 3);
}

// Walks the four-byte-start-code units of the window; `visit(unit, length)`
// returns false to stop. `unit` points at the start code.
template <typename Visit>
void walk_h265_units(const std::uint8_t* bytes, std::size_t size, Visit visit) {
  const std::uint8_t* cursor = bytes;
  for (;;) {
    std::size_t len = 0;
    const std::uint8_t* nal = h265GetNAL(&len, &cursor, bytes, size);
    if (nal) {
      // Units are passed with their 4-byte start code, hence nal - 4 and len + 4.
      if (!visit(nal - 4, len + 4)) return;
      continue;
    }
    // Each successful h265GetNAL leaves cursor on the next start code, so the last unit is found
    // here and runs to the end of the window; its visit result is not used.
    if (!at_start4(cursor, bytes, size)) return;
    visit(cursor, size - static_cast<std::size_t>(cursor - bytes));
    return;
  }
}

}  // namespace

const std::uint8_t* h265GetNAL(std::size_t* length, const std::uint8_t** cursor, const std::uint8_t* base,
                               std::size_t size) {
  if (length) *length = 0;
  if (!length || !cursor || !*cursor || !base) return nullptr;
  const std::uint8_t* first = next_start4(*cursor, base, size);
  if (!first) return nullptr;
  // Searching from first + 4 keeps the same start code from being found twice.
  const std::uint8_t* second = next_start4(first + 4, base, size);
  if (!second) return nullptr;
  *length = static_cast<std::size_t>(second - (first + 4));
  *cursor = second;
  return first + 4;
}

std::size_t h265GetSps(const std::uint8_t* bytes, std::size_t size, int key_flag,
                       std::vector<std::uint8_t>* out) {
  if (!out || key_flag == 0 || !bytes) return 0;
  std::size_t found = 0;
  walk_h265_units(bytes, size, [&](const std::uint8_t* unit, std::size_t len) {
    // len > 4 makes sure the NAL header byte lies inside the unit before its type is read.
    if (len > 4 && h265_nal_type(unit[4]) == 33) {
      out->assign(unit, unit + len);
      found = len;
      return false;
    }
    return true;
  });
  return found;
}

std::size_t h265GetVpsSpsPps(const std::uint8_t* bytes, std::size_t size, int key_flag,
                             std::vector<std::uint8_t>* out) {
  if (!out || key_flag == 0 || !bytes) return 0;
  const std::uint8_t* first = nullptr;
  std::size_t total = 0;
  std::size_t found = 0;
  walk_h265_units(bytes, size, [&](const std::uint8_t* unit, std::size_t len) {
    // Units are contiguous, so first..first+total covers every unit before the IRAP slice.
    // Example: VPS 28, SPS 50 and PPS 12 bytes, then IDR, copies 90 bytes.
    if (!first) first = unit;
    if (len > 4 && h265_is_irap(h265_nal_type(unit[4]))) {
      // When an IRAP slice is the first unit, total is 0 and nothing is copied.
      if (total > 0) {
        out->assign(first, first + total);
        found = total;
      }
      return false;
    }
    total += len;
    return true;
  });
  return found;
}

std::vector<NalUnit> split_annexb(std::span<const std::uint8_t> buf) {
  std::vector<NalUnit> units;
  const std::uint8_t* base = buf.data();
  const std::uint8_t* end = base + buf.size();
  const std::uint8_t* sc = ff_avc_find_startcode(base, end);
  while (sc < end) {
    const std::uint8_t* header = sc;
    while (header < end && *header == 0) ++header;
    ++header;
    // A start code at the very end of the buffer holds no unit.
    if (header >= end) break;
    const std::uint8_t* next = ff_avc_find_startcode(header, end);
    // Zeros between units may be trailing_zero_8bits or a 4-byte code's lead.
    // Two start codes back to back hold no unit at all.
    if (next > header)
      units.push_back({static_cast<std::size_t>(sc - base), static_cast<std::size_t>(header - base),
                       static_cast<std::size_t>(next - base)});
    sc = next;
  }
  return units;
}

}  // namespace norvale::media
