#pragma once
// G.726 framing: packs the per-sample code words of one stream into 4-byte
// groups and back.
//
// Group layouts (first code most significant):
//   16 kbit/s: 16 two-bit codes, four per byte from the top bits down;
//   24 kbit/s: 10 three-bit codes in bits 29..0 of a big-endian 32-bit word;
//   32 kbit/s:  8 four-bit codes, two per byte, high nibble first;
//   40 kbit/s:  6 five-bit codes in bits 29..0 of a big-endian 32-bit word.
// Encoding codes whole groups only; samples of a final partial group are
// left out and not counted as consumed. Decoding takes every byte at 16 and
// 32 kbit/s and whole groups at 24 and 40 kbit/s.
//
// A handle keeps its coder state from create to destroy and belongs to one
// thread at a time. Null pointers or codes outside the enums are programming
// errors: they end the process with a message naming the check.
#include <cstdint>

#include "media/audio/g72x.h"

namespace norvale::media {

enum G726Rate : std::uint8_t { G726_16 = 0, G726_24 = 1, G726_32 = 2, G726_40 = 3 };

struct g726_handle {
  g726_state* state;
  std::uint8_t rate;    // G726Rate
  std::uint8_t coding;  // G726Coding
};

// Returns 1 with the new handle in *handle, or 0 when memory runs out.
int g726_state_create(std::uint8_t rate, std::uint8_t coding, g726_handle** handle);

// Releases the handle and sets *handle to null.
void g726_state_destroy(g726_handle** handle);

// Codes in_length bytes of PCM (2 per sample for linear coding, 1 otherwise)
// into 4 bytes per whole group. Stores the bytes written in *out_length and
// returns the input bytes consumed.
int g726_encode(g726_handle* handle, const std::uint8_t* in, std::uint32_t in_length, std::uint8_t* out,
                std::uint32_t* out_length);

// Decodes in_length bytes; stores the output bytes in *out_length (linear
// samples are clamped to 16 bits) and returns the input bytes decoded.
int g726_decode(g726_handle* handle, const std::uint8_t* in, std::uint32_t in_length, std::uint8_t* out,
                std::uint32_t* out_length);

// Packs (16, 2), (10, 3), (8, 4) or (6, 5) code words into 4 bytes.
void g726_pack(std::uint8_t* out, const std::uint8_t* codes, int count, int bits);

// Output bytes g726_decode writes for in_length input bytes.
std::uint32_t g726_decoded_size(std::uint8_t rate, std::uint8_t coding, std::uint32_t in_length);

}  // namespace norvale::media
