#pragma once
// Picture pacing and audio-to-picture sync of the player pipeline, kept apart
// from the loops so the numbers can be checked directly.
//
// TickCorrector is used by the video render loop only (one thread); the
// free functions are pure.
#include <cstdint>
#include <memory>

#include "media/pipeline/pipeline_clock.h"

namespace norvale::media {

// Drift beyond which the pacing anchor is dropped.
inline constexpr std::int64_t kMaxDriftMs = 200;

// 1000 / fps in whole milliseconds, 66 when fps is 0 or below.
int base_interval_ms(int fps);

// Sleep after a picture, in microseconds: (base + correction) ms, 5 ms less
// while 10 to 19 pictures wait, at least 0.01 ms; 0 (no sleep) when 30 or
// more pictures wait.
std::uint64_t paced_sleep_us(int base_ms, std::int64_t correction_ms, std::uint64_t waiting);

// What the audio render loop does with the oldest PCM block.
enum class AudioAction { kWait, kDrop, kPlay };
// d = video position - block time + 100: below -500 wait, above 200 drop,
// otherwise play.
AudioAction audio_action(std::uint64_t video_position_ms, std::uint64_t block_time_ms);

// The pacing anchor: a wall-clock time and the video position at it.
class TickCorrector {
 public:
  explicit TickCorrector(std::shared_ptr<PipelineClock> clock) : clock_(std::move(clock)) {}

  // Drift of the stream against the wall clock since the anchor, in ms; 0
  // with the anchor dropped when the drift is beyond +-200 ms. Without an
  // anchor the picture at `video_position_ms` becomes it, placed at the
  // time its frame arrived (`intake_ms`, when given and not in the future)
  // rather than now: what the picture lost between intake and hand-over
  // (the first decode, above all) is then drift the next interval makes up,
  // instead of a delay every later picture keeps.
  std::int64_t tickCorrection(std::uint64_t video_position_ms, std::uint64_t intake_ms = 0);

 private:
  std::shared_ptr<PipelineClock> clock_;
  std::uint64_t tick_correction_time_ = 0;
  std::uint64_t tick_correction_position_ = 0;
};

}  // namespace norvale::media
