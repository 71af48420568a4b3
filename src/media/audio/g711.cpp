/*
 * Converts between 16-bit linear samples and G.711 A-law and u-law codes. The segment functions
 * compute each code arithmetically. The g711a_ coder instead uses two tables built at compile time
 * from the same A-law functions, and the static_asserts pin some of their entries. The buffer
 * coders move samples through memcpy, so PCM can sit at any alignment.
 */
#include "media/audio/g711.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace norvale::media {
namespace {

constexpr int kSignBit = 0x80;
constexpr int kQuantMask = 0x0F;
constexpr int kSegShift = 4;
constexpr int kSegMask = 0x70;
constexpr int kUlawBias = 0x84;
constexpr int kUlawClip = 8159;

constexpr std::array<int, 8> seg_aend = {0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};
constexpr std::array<int, 8> seg_uend = {0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF, 0x1FFF};

// Returns the first segment whose end is at least value, or 8 when value lies above every end;
// callers turn 8 into the clipped code.
constexpr int segment(int value, const std::array<int, 8>& ends) {
  for (int i = 0; i < 8; ++i)
    if (value <= ends[static_cast<std::size_t>(i)]) return i;
  return 8;
}

constexpr std::uint8_t to_alaw(int pcm) {
  // Shifting by 3 leaves 13 bits. Negative input is complemented (~v is -v - 1) and coded with the
  // mask that leaves the sign bit clear.
  int value = pcm >> 3;
  int mask = 0xD5;
  if (value < 0) {
    mask = 0x55;
    value = ~value;
  }
  const int seg = segment(value, seg_aend);
  if (seg >= 8) return static_cast<std::uint8_t>(0x7F ^ mask);
  int aval = seg << kSegShift;
  // Segments 0 and 1 share one step size, so both take bits 1 to 4; higher segments shift by their
  // own number. Example: pcm 0 gives segment 0 and quantizer value 0, so the code is 0 ^ 0xD5 =
  // 0xD5.
  aval |= seg < 2 ? (value >> 1) & kQuantMask : (value >> seg) & kQuantMask;
  return static_cast<std::uint8_t>(aval ^ mask);
}

constexpr std::int16_t from_alaw(std::uint8_t code) {
  const int a = code ^ 0x55;
  // Each decoded value sits in the middle of its step. Segment 0 adds 8, and other segments add
  // 0x108 (the implied leading bit plus the half step) before scaling. Example: 0xD5 ^ 0x55 is
  // 0x80, which is segment 0, so t is 8 and the set sign bit makes the result +8.
  int t = (a & kQuantMask) << 4;
  const int seg = (a & kSegMask) >> kSegShift;
  if (seg == 0) {
    t += 8;
  } else {
    t += 0x108;
    t <<= seg - 1;
  }
  return static_cast<std::int16_t>((a & kSignBit) ? t : -t);
}

// Entry i: the code of the positive value i * 16 (the A-law step at 16 bits
// is never finer than 16, so |x| / 16 decides the code).
constexpr std::array<std::uint8_t, 2048> make_l2A() {
  std::array<std::uint8_t, 2048> t{};
  for (int i = 0; i < 2048; ++i) t[static_cast<std::size_t>(i)] = to_alaw(i * 16);
  return t;
}

constexpr std::array<std::int16_t, 256> make_A2l() {
  std::array<std::int16_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = from_alaw(static_cast<std::uint8_t>(i));
  return t;
}

constexpr auto _l2A = make_l2A();
constexpr auto _A2l = make_A2l();

static_assert(_l2A[0] == 0xD5 && _l2A[2047] == 0xAA);
static_assert(_A2l[0xD5] == 8 && _A2l[0x55] == -8 && _A2l[0xAA] == 32256 && _A2l[0x2A] == -32256);

}  // namespace

std::uint8_t linear2alaw(std::int16_t pcm) { return to_alaw(pcm); }

std::int16_t alaw2linear(std::uint8_t code) { return from_alaw(code); }

std::uint8_t linear2ulaw(std::int16_t pcm) {
  // u-law works on 14 bits. The magnitude is clipped to 8159 and offset by the bias / 4, which is
  // 33, before the segment search.
  int value = pcm >> 2;
  int mask = 0xFF;
  if (value < 0) {
    value = -value;
    mask = 0x7F;
  }
  if (value > kUlawClip) value = kUlawClip;
  value += kUlawBias >> 2;
  const int seg = segment(value, seg_uend);
  if (seg >= 8) return static_cast<std::uint8_t>(0x7F ^ mask);
  const int uval = (seg << 4) | ((value >> (seg + 1)) & 0x0F);
  return static_cast<std::uint8_t>(uval ^ mask);
}

std::int16_t ulaw2linear(std::uint8_t code) {
  // Codes are stored inverted. The decoder complements the code first, adds the bias into the
  // magnitude, and removes it again after scaling.
  const int u = static_cast<std::uint8_t>(~code);
  int t = ((u & kQuantMask) << 3) + kUlawBias;
  t <<= (u & kSegMask) >> kSegShift;
  return static_cast<std::int16_t>((u & kSignBit) ? (kUlawBias - t) : (t - kUlawBias));
}

std::uint8_t g711a_linear2alaw(std::int16_t pcm) {
  // Branch-free: the sign of speech samples is unpredictable.
  const int sign = pcm >> 15;  // 0 or -1
  // With sign equal to 0 or -1, (pcm ^ sign) - sign is |pcm|. Example: -16 gives magnitude 16 and
  // table entry 1, and the result is that code with bit 7 cleared.
  const int magnitude = (pcm ^ sign) - sign;
  // |-32768| / 16 would be entry 2048, one past the table.
  const int index = std::min(magnitude >> 4, 2047);
  const int keep = 0x7F | (~sign & 0x80);  // negative samples lose the sign bit
  return static_cast<std::uint8_t>(_l2A[static_cast<std::size_t>(index)] & keep);
}

std::int16_t g711a_alaw2linear(std::uint8_t code) { return _A2l[code]; }

int g711a_Encode(const std::uint8_t* pcm, std::uint32_t length_bytes, std::uint8_t* out,
                 std::uint32_t* out_length) {
  // An odd trailing byte is not coded.
  const std::uint32_t samples = length_bytes / 2;
  for (std::uint32_t i = 0; i < samples; ++i) {
    std::int16_t s;
    std::memcpy(&s, pcm + 2 * i, 2);
    out[i] = g711a_linear2alaw(s);
  }
  if (out_length) *out_length = samples;
  return 1;
}

int g711a_Decode(const std::uint8_t* in, std::uint32_t length, std::uint8_t* pcm, std::uint32_t* out_length) {
  // Each code becomes two bytes copied from the table through memcpy, so pcm needs no alignment.
  for (std::uint32_t i = 0; i < length; ++i) std::memcpy(pcm + 2 * i, &_A2l[in[i]], 2);
  if (out_length) *out_length = length * 2;
  return 1;
}

}  // namespace norvale::media
