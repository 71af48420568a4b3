/*
 * Hands out picture copies whose memory is reused. copy takes an idle buffer or makes one, then
 * refills it outside the lock. It wraps the buffer so that the last release hands it back through
 * give, which keeps at most kKeep.
 */
#include "media/pipeline/picture_pool.h"

namespace norvale::media {

ByteBuffer PicturePool::copy(const std::uint8_t* data, std::size_t length) {
  std::unique_ptr<std::vector<std::uint8_t>> buffer;
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      buffer = std::move(idle_.back());
      idle_.pop_back();
    }
  }
  if (!buffer) buffer = std::make_unique<std::vector<std::uint8_t>>();
  buffer->assign(data, data + length);
  // The pool may go before its last picture (a view keeps the one shown).
  std::weak_ptr<PicturePool> pool = weak_from_this();
  return ByteBuffer(buffer.release(), [pool](const std::vector<std::uint8_t>* bytes) {
    std::unique_ptr<std::vector<std::uint8_t>> owned(const_cast<std::vector<std::uint8_t>*>(bytes));
    if (auto alive = pool.lock()) alive->give(std::move(owned));
  });
}

std::size_t PicturePool::idle() const {
  std::lock_guard lock(mutex_);
  return idle_.size();
}

void PicturePool::give(std::unique_ptr<std::vector<std::uint8_t>> buffer) {
  std::lock_guard lock(mutex_);
  if (idle_.size() < kKeep) idle_.push_back(std::move(buffer));
}

}  // namespace norvale::media
