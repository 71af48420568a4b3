#pragma once
// G.711 A-law and u-law.
//
// Two families live here:
// - the segment conversions (`linear2alaw`, `alaw2linear`, `linear2ulaw`,
//   `ulaw2linear`) that the G.726 coders use for their 8-bit codings and
//   their synchronous tandem adjustment;
// - the table coder of the audio library (`g711a_*`), which codes by lookup:
//   the code of x is the code of |x| with the sign bit cleared for negative x,
//   so it is symmetric in sign where the segment conversion is not.
//
// All functions are pure and thread-safe; buffers belong to the caller.
#include <cstddef>
#include <cstdint>

namespace norvale::media {

std::uint8_t linear2alaw(std::int16_t pcm);
std::int16_t alaw2linear(std::uint8_t code);
std::uint8_t linear2ulaw(std::int16_t pcm);
std::int16_t ulaw2linear(std::uint8_t code);

// One A-law code by table; -32768 takes the code of -32767.
std::uint8_t g711a_linear2alaw(std::int16_t pcm);
std::int16_t g711a_alaw2linear(std::uint8_t code);

// PCM buffers hold host-order 16-bit samples at any alignment.
// Encodes length / 2 samples into as many code bytes; *out_length = length / 2.
// `out` must hold length / 2 bytes. Returns 1.
int g711a_Encode(const std::uint8_t* pcm, std::uint32_t length_bytes, std::uint8_t* out,
                 std::uint32_t* out_length);

// Decodes `length` codes into as many samples; *out_length = length * 2 bytes.
// `pcm` must hold `length` samples. Returns 1.
int g711a_Decode(const std::uint8_t* in, std::uint32_t length, std::uint8_t* pcm, std::uint32_t* out_length);

}  // namespace norvale::media
