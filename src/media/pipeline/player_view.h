#pragma once
// What the pipeline needs of a live player view: a receiver of paced
// pictures, and a word when the recording state changes.
//
// Threads: YFVideoDataOutputWithData runs on the pipeline's video render
// thread, once per rendered picture; the receiver must return promptly and
// keep only the latest picture for drawing (LatestPicture below does that),
// so a slow view never holds up the pipeline. YFRecordingStateChanged runs
// on whichever thread changed the state (the caller of start/stop, the
// decode thread at a failed roll-over, the quit path).
#include <cstdint>
#include <mutex>
#include <optional>

#include "media/pipeline/frame_records.h"

namespace norvale::media {

class YFHandleAVDataOutput {
 public:
  virtual ~YFHandleAVDataOutput() = default;
  // A tight planar 4:2:0 picture of width x high.
  virtual void YFVideoDataOutputWithData(const ByteBuffer& data, std::int64_t dataSize, std::int32_t width,
                                         std::int32_t high) = 0;
  // The recording opened (true) or ended (false), for any reason.
  virtual void YFRecordingStateChanged(bool recording) { (void)recording; }
};

// A one-picture mailbox between the render thread and the drawing thread:
// put replaces any picture not yet taken. Any thread.
class LatestPicture {
 public:
  struct Picture {
    ByteBuffer data;
    std::int32_t width = 0;
    std::int32_t high = 0;
  };
  void put(Picture p) {
    std::lock_guard lock(mutex_);
    picture_ = std::move(p);
  }
  std::optional<Picture> take() {
    std::lock_guard lock(mutex_);
    auto p = std::move(picture_);
    picture_.reset();
    return p;
  }

 private:
  std::mutex mutex_;
  std::optional<Picture> picture_;
};

}  // namespace norvale::media
