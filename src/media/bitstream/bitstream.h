#pragma once
// MSB-first bit reader over a caller-owned buffer, with one bookmark.
//
// The reader never owns or copies its bytes; the buffer must outlive it.
// Lengths are in bits. Reads past the end throw BitstreamErr_t; the plain
// C_Bitstream_* wrappers below turn every error into 0 for callers that
// tolerate short input. Not thread-safe: one reader per thread.
#include <cstdint>

namespace norvale::media {

// Thrown by CBitstream reads: 0 when more than 32 bits are asked for, 1 when
// the buffer runs out (the reader's position is then unspecified).
struct BitstreamErr_t {
  std::int32_t code;
};

class CBitstream {
 public:
  CBitstream() = default;
  CBitstream(const std::uint8_t* bytes, std::uint32_t length_bits) { init(bytes, length_bits); }
  virtual ~CBitstream() = default;

  void init(const std::uint8_t* bytes, std::uint32_t length_bits);
  void init(const char* bytes, std::uint32_t length_bits) {
    init(reinterpret_cast<const std::uint8_t*>(bytes), length_bits);
  }
  void init(const std::uint8_t* bytes, std::uint16_t length_bits) {
    init(bytes, static_cast<std::uint32_t>(length_bits));
  }
  void init(const std::uint8_t* bytes, std::int32_t length_bits) {
    init(bytes, static_cast<std::uint32_t>(length_bits < 0 ? 0 : length_bits));
  }

  // The next n bits (0..32), most significant first; 0 for n == 0.
  std::uint32_t GetBits(std::uint32_t n);
  int getbits(std::uint32_t n, std::uint32_t* out) {
    *out = GetBits(n);
    return 0;
  }
  // on: save the reading state; off: restore it.
  void bookmark(bool on);
  std::uint32_t PeekBits(std::uint32_t n);
  int peekbits(std::uint32_t n, std::uint32_t* out) {
    *out = PeekBits(n);
    return 0;
  }
  std::uint32_t bits_remain() const { return in_byte_bits_ + buffer_bits_; }
  // Consumes the rest of a partly read byte and returns it; when aligned,
  // consumes a 0x7F stuffing byte if one follows and returns 0.
  std::uint32_t byte_align();
  void set_verbose(bool on) { verbose_ = on; }

 private:
  std::uint32_t in_byte_bits_ = 0;
  const std::uint8_t* next_ = nullptr;
  std::uint8_t byte_ = 0;
  std::uint8_t saved_byte_ = 0;
  std::uint32_t buffer_bits_ = 0;
  bool bookmarked_ = false;
  std::uint32_t saved_in_byte_bits_ = 0;
  const std::uint8_t* saved_next_ = nullptr;
  std::uint32_t saved_buffer_bits_ = 0;
  bool verbose_ = false;
};

// Plain-function wrapper: a null reader and every read error give 0.
CBitstream* C_BitstreamCreate(const std::uint8_t* bytes, std::uint32_t length_bits);
void C_BitstreamDestroy(CBitstream* reader);
std::uint32_t C_Bitstream_GetBits(CBitstream* reader, std::uint32_t n);
std::uint32_t C_Bitstream_bits_remain(CBitstream* reader);
std::uint32_t C_Bitstream_PeekBits(CBitstream* reader, std::uint32_t n);

}  // namespace norvale::media
