#pragma once
// AVX2 form of the RGB24 conversion, with exactly the arithmetic of the
// table-driven code (same products, rounding and clamping), so that both
// give the same bytes. Chosen at run time when the processor has AVX2.
#include <cstdint>

namespace norvale::media {

// Converts the leading multiple of 16 pixels of one row pair sharing one
// chroma row (y1/o1 may be null for a single row); returns the pixels done.
int rgb24_rows_avx2(const std::uint8_t* y0, const std::uint8_t* y1, const std::uint8_t* u,
                    const std::uint8_t* v, std::uint8_t* o0, std::uint8_t* o1, int width);

}  // namespace norvale::media
