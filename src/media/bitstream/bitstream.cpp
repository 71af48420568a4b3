/*
 * Reads big-endian bit fields from a byte buffer whose length is given in bits. GetBits copies
 * whole bytes when it is aligned, and otherwise drains byte_, which holds the unread bits of the
 * current byte. bookmark saves and restores the read position, so PeekBits can read without
 * consuming. The C_ wrappers return 0 for a null reader and for BitstreamErr_t.
 */
#include "media/bitstream/bitstream.h"

#include <new>

#include "foundation/dlog.h"

namespace norvale::media {

void CBitstream::init(const std::uint8_t* bytes, std::uint32_t length_bits) {
  next_ = bytes;
  // A null buffer gives zero bits, so any nonzero read throws.
  buffer_bits_ = bytes ? length_bits : 0;
  in_byte_bits_ = 0;
  byte_ = 0;
  bookmarked_ = false;
}

std::uint32_t CBitstream::GetBits(std::uint32_t n) {
  // Both errors are thrown before anything is consumed: code 0 for more than 32 bits, code 1 for
  // more bits than remain.
  if (n > 32) throw BitstreamErr_t{0};
  if (n == 0) return 0;
  if (n > bits_remain()) throw BitstreamErr_t{1};
  std::uint64_t value = 0;
  std::uint32_t need = n;
  while (need > 0) {
    if (in_byte_bits_ == 0) {
      // The fast path runs only when aligned, with a whole byte wanted and a whole byte left.
      if (need >= 8 && buffer_bits_ >= 8) {
        value = (value << 8) | *next_++;
        buffer_bits_ -= 8;
        need -= 8;
        continue;
      }
      // A final byte may hold fewer than 8 valid bits; they sit at its top.
      const std::uint32_t valid = buffer_bits_ < 8 ? buffer_bits_ : 8;
      // For a final byte with 3 valid bits, 0b101xxxxx becomes byte_ = 0b101.
      byte_ = static_cast<std::uint8_t>(*next_++ >> (8 - valid));
      buffer_bits_ -= valid;
      in_byte_bits_ = valid;
    }
    // byte_ keeps the unread bits of the current byte right-aligned.
    const std::uint32_t take = need < in_byte_bits_ ? need : in_byte_bits_;
    // With 5 bits held and 3 needed, the top 3 of the 5 are appended and 2 remain.
    value = (value << take) | ((byte_ >> (in_byte_bits_ - take)) & ((1u << take) - 1));
    in_byte_bits_ -= take;
    need -= take;
  }
  const auto result = static_cast<std::uint32_t>(value);
  if (verbose_) DLOG_DEBUG("bits ", static_cast<int>(n), " value ", std::hex, result);
  return result;
}

// There is one save slot: bookmark(true) overwrites it, and bookmark(false) without a save does
// nothing.
void CBitstream::bookmark(bool on) {
  if (verbose_) DLOG_DEBUG("bookmark");
  if (on) {
    saved_in_byte_bits_ = in_byte_bits_;
    saved_next_ = next_;
    saved_byte_ = byte_;
    saved_buffer_bits_ = buffer_bits_;
    bookmarked_ = true;
  } else if (bookmarked_) {
    in_byte_bits_ = saved_in_byte_bits_;
    next_ = saved_next_;
    byte_ = saved_byte_;
    buffer_bits_ = saved_buffer_bits_;
    bookmarked_ = false;
  }
}

// The position is restored on success and on a throw, so a failed peek leaves the reader
// unchanged.
std::uint32_t CBitstream::PeekBits(std::uint32_t n) {
  bookmark(true);
  try {
    const std::uint32_t v = GetBits(n);
    bookmark(false);
    return v;
  } catch (...) {
    bookmark(false);
    throw;
  }
}

// In mid-byte, the rest of the byte is discarded and its bits are returned. When aligned, a
// following 0x7F byte is skipped and 0 is returned.
std::uint32_t CBitstream::byte_align() {
  if (in_byte_bits_ > 0) return GetBits(in_byte_bits_);
  if (bits_remain() >= 8 && PeekBits(8) == 0x7F) GetBits(8);
  return 0;
}

CBitstream* C_BitstreamCreate(const std::uint8_t* bytes, std::uint32_t length_bits) {
  return new (std::nothrow) CBitstream(bytes, length_bits);
}

void C_BitstreamDestroy(CBitstream* reader) { delete reader; }

std::uint32_t C_Bitstream_GetBits(CBitstream* reader, std::uint32_t n) {
  if (!reader) return 0;
  try {
    return reader->GetBits(n);
  } catch (const BitstreamErr_t&) {
    return 0;
  }
}

std::uint32_t C_Bitstream_bits_remain(CBitstream* reader) { return reader ? reader->bits_remain() : 0; }

std::uint32_t C_Bitstream_PeekBits(CBitstream* reader, std::uint32_t n) {
  if (!reader) return 0;
  try {
    return reader->PeekBits(n);
  } catch (const BitstreamErr_t&) {
    return 0;
  }
}

}  // namespace norvale::media
