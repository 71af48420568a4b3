/*
 * Builds QColors from packed integer colour values by taking one byte per channel, and supplies
 * the theme colour with or without alpha.
 */
#include "ui/color.h"

namespace norvale::ui {
namespace {

float channel(std::uint32_t value, int shift) {
  // For example, a byte of 0x80 gives 128 / 255, about 0.502.
  return static_cast<float>(static_cast<double>((value >> shift) & 0xFFu) / 255.0);
}

constexpr std::uint32_t kThemeColor = 0x68BF39;

}  // namespace

QColor colorWithRGB(std::uint32_t rgb) { return colorWithRGB(rgb, 1.0); }

QColor colorWithRGB(std::uint32_t rgb, double alpha) {
  return QColor::fromRgbF(channel(rgb, 16), channel(rgb, 8), channel(rgb, 0), static_cast<float>(alpha));
}

QColor colorWithRGBA(std::uint32_t argb) {
  // The alpha comes from the top byte, which colorWithRGB ignores.
  return QColor::fromRgbF(channel(argb, 16), channel(argb, 8), channel(argb, 0), channel(argb, 24));
}

QColor mainColor() { return colorWithRGB(kThemeColor); }

QColor mainColorWithAlpha(double alpha) { return colorWithRGB(kThemeColor, alpha); }

}  // namespace norvale::ui
