#pragma once
// Baseline JFIF encoder for planar YUV 4:2:0 pictures.
//
// All three components are written at full resolution (sampling 1x1, chroma
// brought up by repeating each sample), with the standard quantisation
// tables of ITU-T T.81 Annex K scaled by quality, the standard Huffman
// tables, and a floating-point AAN forward DCT. Pictures whose sides are not
// multiples of 8 are padded by repeating the last row and column; decoders
// crop them back.
//
// Pure function: no shared state, callable from any thread; the caller owns
// every buffer. Nothing is written past output + *output_length.
#include <cstdint>
#include <vector>

namespace norvale::media {

inline constexpr int kJpegOk = 0;
inline constexpr int kJpegNoMemory = -1;
inline constexpr int kJpegBadArgument = -3;
inline constexpr int kJpegOutputTooSmall = -4;

// y: `height` rows of `stride` bytes; u and v: height / 2 rows of stride / 2
// bytes, width / 2 samples used per row. `quality` is clamped to 1..100.
// *output_length gives the capacity of `output` on entry; on success it
// receives the JPEG's length and the result is kJpegOk. Otherwise it is left
// unchanged and the result is kJpegBadArgument (missing buffers, a side
// below 2 or above 65535, stride below width), kJpegOutputTooSmall (the
// coded picture does not fit; the output then holds a truncated prefix) or
// kJpegNoMemory.
int YUV2Jpg(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v, int width, int height,
            int quality, int stride, std::uint8_t* output, std::uint32_t* output_length);

// The same picture into `output`, which grows as the picture needs (its size
// on entry is the first guess); on success it is cut to the JPEG's length.
// kJpegOutputTooSmall only when the JPEG would pass 4 GiB.
int YUV2Jpg(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v, int width, int height,
            int quality, int stride, std::vector<std::uint8_t>& output);

}  // namespace norvale::media
