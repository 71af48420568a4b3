#pragma once
// Rebuilds a continuous millisecond time line from a TS stream's 90 kHz
// presentation times: it starts at 0, follows the input, and steps over a
// jump back or a gap of more than four typical intervals by half an
// interval, so that files joined one after another play as one.
#include <cstdint>

namespace norvale::media {

class TsTimeLine {
 public:
  // learning: how many intervals after the first input set the typical one.
  explicit TsTimeLine(int learning) : learning_(learning) {}
  std::int64_t next(std::int64_t pts_90khz);

 private:
  int learning_;
  std::int64_t last_input_ = 0;  // 0: none yet
  int count_ = 0;
  std::int64_t typical_ = 0;
  bool has_reference_ = false;
  std::int64_t reference_ = 0;
  std::int64_t base_ = 0;  // result at the last discontinuity
  std::int64_t previous_ = 0;
};

}  // namespace norvale::media
