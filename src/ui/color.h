#pragma once
// Colours from integer RGB values, as every window gives them. A channel is
// one byte of the value divided by 255, held in single precision.
// Pure; any thread.
#include <QColor>
#include <cstdint>

namespace norvale::ui {

// 0xRRGGBB, opaque; the top byte is ignored.
QColor colorWithRGB(std::uint32_t rgb);
// 0xRRGGBB with the given alpha (0 to 1).
QColor colorWithRGB(std::uint32_t rgb, double alpha);
// 0xAARRGGBB.
QColor colorWithRGBA(std::uint32_t argb);
// The theme colour 0x68BF39.
QColor mainColor();
QColor mainColorWithAlpha(double alpha);

}  // namespace norvale::ui
