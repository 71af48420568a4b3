/*
 * Turns frame rate, pacing drift and queue depth into sleeps, picks what happens to an audio block
 * against the video position, and keeps the anchor that the video render loop measures drift from.
 */
#include "media/pipeline/pacing.h"

namespace norvale::media {

// 25 fps gives 40 ms; 30 fps gives 33.
int base_interval_ms(int fps) { return fps > 0 ? 1000 / fps : 66; }

std::uint64_t paced_sleep_us(int base_ms, std::int64_t correction_ms, std::uint64_t waiting) {
  if (waiting >= 30) return 0;
  float delay_ms = static_cast<float>(base_ms + correction_ms);
  // Base 40, correction -10 and 12 waiting give 25 ms, slept as 25000 us.
  if (waiting >= 10 && waiting < 20) delay_ms -= 5.0f;
  if (delay_ms < 0.01f) delay_ms = 0.01f;
  return static_cast<std::uint64_t>(delay_ms * 1000.0f);
}

AudioAction audio_action(std::uint64_t video_position_ms, std::uint64_t block_time_ms) {
  const std::int64_t d =
      static_cast<std::int64_t>(video_position_ms) - static_cast<std::int64_t>(block_time_ms) + 100;
  if (d < -500) return AudioAction::kWait;
  if (d > 200) return AudioAction::kDrop;
  return AudioAction::kPlay;
}

std::int64_t TickCorrector::tickCorrection(std::uint64_t video_position_ms, std::uint64_t intake_ms) {
  const std::uint64_t now = clock_->now_ms();
  if (tick_correction_time_ == 0) {
    tick_correction_time_ = intake_ms != 0 && intake_ms <= now ? intake_ms : now;
    tick_correction_position_ = video_position_ms;
  }
  const std::int64_t drift = static_cast<std::int64_t>(video_position_ms - tick_correction_position_) -
                             static_cast<std::int64_t>(now - tick_correction_time_);
  if (drift > kMaxDriftMs || drift < -kMaxDriftMs) {
    // The next call re-anchors on its picture.
    tick_correction_time_ = 0;
    return 0;
  }
  return drift;
}

}  // namespace norvale::media
