#pragma once
// Whether decoded sound is the tone that was sent: the share of a block's
// power that lies at the tone's frequency, measured with the Goertzel filter.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <span>

namespace norvale::test {

// Power at `hz` of `pcm` sampled at `rate`, scaled like the block's mean square.
inline double powerAt(std::span<const std::int16_t> pcm, double hz, int rate) {
  const double w = 2 * std::numbers::pi * hz / rate;
  const double c = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (const std::int16_t x : pcm) {
    const double s0 = x + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  const double n = static_cast<double>(pcm.size());
  return 2 * (s1 * s1 + s2 * s2 - c * s1 * s2) / (n * n);
}

// Share (0 to 1) of the block's power at `hz`; 0 for silence.
inline double toneShare(std::span<const std::int16_t> pcm, double hz, int rate) {
  double total = 0;
  for (const std::int16_t x : pcm) total += static_cast<double>(x) * x;
  if (pcm.empty() || total == 0) return 0;
  return powerAt(pcm, hz, rate) / (total / static_cast<double>(pcm.size()));
}

// Whether `pcm` sounds like the tone: of its blocks of 512 samples that are
// not near silence, at least 4, and three quarters, hold 80 % of their
// power at `hz`. Short blocks, so that a jump of phase where a camera loops
// its sound, or the edge of a burst, spoils one block only; noise spoils
// all of them and silence leaves none.
inline bool soundsLikeTone(std::span<const std::int16_t> pcm, double hz, int rate) {
  constexpr std::size_t kBlock = 512;
  constexpr double kQuietMeanSquare = 100.0 * 100.0;
  std::size_t loud = 0, tonal = 0;
  for (std::size_t at = 0; at + kBlock <= pcm.size(); at += kBlock) {
    const auto block = pcm.subspan(at, kBlock);
    double total = 0;
    for (const std::int16_t x : block) total += static_cast<double>(x) * x;
    if (total / kBlock < kQuietMeanSquare) continue;
    ++loud;
    if (toneShare(block, hz, rate) > 0.8) ++tonal;
  }
  return loud >= 4 && tonal * 4 >= loud * 3;
}

}  // namespace norvale::test
