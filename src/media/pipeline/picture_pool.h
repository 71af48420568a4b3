#pragma once
// Recycled picture buffers of one pipeline. Every picture it hands out owns
// a copy of its bytes, as before; the memory comes back here when the last
// holder (list, view, snapshot) lets go and carries the next picture. A
// stream of 1080p pictures would otherwise get fresh megabytes from the
// system for most pictures and hand them back, paying their page faults
// and unmappings on the decode thread, worst at the start of several
// streams at once.
//
// Threads: copy() from the decode thread; buffers come back from any.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "media/pipeline/frame_records.h"

namespace norvale::media {

class PicturePool : public std::enable_shared_from_this<PicturePool> {
 public:
  // At most this many idle buffers are kept; more are freed.
  static constexpr std::size_t kKeep = 6;

  // A buffer holding a copy of `length` bytes at `data`.
  ByteBuffer copy(const std::uint8_t* data, std::size_t length);
  std::size_t idle() const;

 private:
  void give(std::unique_ptr<std::vector<std::uint8_t>> buffer);

  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<std::vector<std::uint8_t>>> idle_;
};

}  // namespace norvale::media
