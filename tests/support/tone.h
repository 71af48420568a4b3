#pragma once
// Whether decoded sound is the tone that was sent, measured with the
// Goertzel filter on short blocks.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <span>

namespace norvale::test {

// Power at `hz` of `pcm` sampled at `rate`.
inline double powerAt(std::span<const std::int16_t> pcm, double hz, int rate) {
  const double c = 2 * std::cos(2 * std::numbers::pi * hz / rate);
  double s1 = 0, s2 = 0;
  for (const std::int16_t x : pcm) {
    const double s0 = x + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// Whether `pcm` sounds like a tone of `hz` (below 1 kHz): of its blocks of
// 512 samples that are not near silence, at least 4, and three quarters,
// hold ten times more power at `hz` than at any of several frequencies far
// from it. Where the sound starts, stops or jumps in phase (a camera looping
// its sound) the tone still stands out; noise does not, and silence leaves
// no block to judge.
inline bool soundsLikeTone(std::span<const std::int16_t> pcm, double hz, int rate) {
  constexpr std::size_t kBlock = 512;
  constexpr double kQuietMeanSquare = 100.0 * 100.0;
  constexpr double kFar[] = {1700, 2500, 3500, 5000, 7000};
  std::size_t loud = 0, tonal = 0;
  for (std::size_t at = 0; at + kBlock <= pcm.size(); at += kBlock) {
    const auto block = pcm.subspan(at, kBlock);
    double total = 0;
    for (const std::int16_t x : block) total += static_cast<double>(x) * x;
    if (total / kBlock < kQuietMeanSquare) continue;
    ++loud;
    double elsewhere = 0;
    for (const double f : kFar) elsewhere = std::max(elsewhere, powerAt(block, f, rate));
    if (powerAt(block, hz, rate) > 10 * elsewhere) ++tonal;
  }
  return loud >= 4 && tonal * 4 >= loud * 3;
}

}  // namespace norvale::test
