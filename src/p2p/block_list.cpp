/*
 * Keeps blocks of the reliable channels sorted by a 16-bit index that wraps around.
 * SllIndexCompare gives the signed distance between two indexes on the circle, and every ordering
 * decision in BlockList uses it. Put, SearchByIndex and MoveHeadFrom compare an index with the
 * head and the tail first, then walk the list from whichever end is nearer. RemoveByIndex finds a
 * block's position, then removes it by that position. total_size_ is kept equal to the sum of the
 * sizes of the blocks held, including when blocks move between lists.
 */
#include "p2p/block_list.h"

#include <new>

namespace norvale::p2p {

// Worked example with space 65536 (half 32768): a=2, b=65534 takes the second branch and gives
// 65536-65534+2 = 4, so a lies 4 after b; swapping them gives -4. A gap of more than half the
// space is read the short way round.
int32_t SllIndexCompare(uint32_t a, uint32_t b, uint32_t space) {
  const uint32_t half = space / 2;
  if (b < a) {
    return a - b <= half ? static_cast<int32_t>(a - b) : -static_cast<int32_t>(space - a + b);
  }
  if (b - a > half) return static_cast<int32_t>(space - b + a);
  return -static_cast<int32_t>(b - a);
}

// Only the sign of the circular distance is kept, so 0 and 65535 compare as 1 when a is 0.
int IndexCompare(uint16_t a, uint16_t b) {
  const int32_t d = SllIndexCompare(a, b, kIndexSpace);
  return d > 0 ? 1 : (d < 0 ? -1 : 0);
}

// Example: a=1, b=65535 gives d=65534, and the other way round is 65536-65534 = 2, so 2 is
// returned.
uint32_t IndexDistance(uint16_t a, uint16_t b) {
  const uint32_t d = a > b ? static_cast<uint32_t>(a - b) : static_cast<uint32_t>(b - a);
  return d < kIndexSpace - d ? d : kIndexSpace - d;
}

// If the second allocation fails, the block already allocated is freed when `block` goes out of
// scope.
std::unique_ptr<Block> sll_element_Allocate(uint32_t index, uint32_t size) {
  std::unique_ptr<Block> block(new (std::nothrow) Block);
  if (!block) return nullptr;
  // A size of 0 still gets one byte, so data is never null on success; the trailing () zero-fills
  // the buffer.
  block->data.reset(new (std::nothrow) uint8_t[size == 0 ? 1 : size]());
  if (!block->data) return nullptr;
  block->index = index;
  block->size = size;
  return block;
}

int BlockList::Put(std::unique_ptr<Block> block) {
  // With the default space this is 21845, the furthest a new index may lie beyond the head or
  // before the tail.
  const uint32_t third = max_i_ / 3;
  // An empty list takes the first block whatever its index.
  if (blocks_.empty()) {
    total_size_ += block->size;
    blocks_.push_back(std::move(*block));
    return 1;
  }
  const int32_t h = SllIndexCompare(block->index, blocks_.front().index, max_i_);
  const int32_t t = SllIndexCompare(block->index, blocks_.back().index, max_i_);
  // h is the new index's distance from the head and t its distance from the tail; either one lying
  // too far out refuses the block.
  if (h > static_cast<int32_t>(third) || t < -static_cast<int32_t>(third)) return -1;
  if (h == 0 || t == 0) return 0;
  // Read before the block is moved into the list so the total is updated from a known value.
  const uint32_t size = block->size;
  if (h < 0) {
    blocks_.push_front(std::move(*block));
  } else if (t > 0) {
    blocks_.push_back(std::move(*block));
  } else if (h + t <= 0) {
    auto it = blocks_.begin();
    for (; it != blocks_.end(); ++it) {
      const int32_t c = SllIndexCompare(it->index, block->index, max_i_);
      if (c == 0) return 0;
      if (c > 0) break;
    }
    blocks_.insert(it, std::move(*block));
  } else {
    auto it = blocks_.end();
    while (it != blocks_.begin()) {
      auto prev = std::prev(it);
      const int32_t c = SllIndexCompare(prev->index, block->index, max_i_);
      if (c == 0) return 0;
      if (c < 0) break;
      it = prev;
    }
    blocks_.insert(it, std::move(*block));
  }
  total_size_ += size;
  return 1;
}

void BlockList::SpliceTail(BlockList& from, Iterator it) {
  // The sizes move with the node, so both totals stay exact; splice relinks the node without
  // copying its data.
  from.total_size_ -= it->size;
  total_size_ += it->size;
  blocks_.splice(blocks_.end(), from.blocks_, it);
}

// Does nothing on an empty source.
void BlockList::MoveHeadFrom(BlockList& from) {
  if (from.blocks_.empty()) return;
  Block& moving = from.blocks_.front();
  // Usually the moving block sorts at one end; otherwise find its place.
  auto pos = blocks_.end();
  // The scan runs only when the moving block sorts strictly before the tail; otherwise it is
  // appended at the end.
  if (!blocks_.empty() && SllIndexCompare(moving.index, blocks_.back().index, max_i_) < 0) {
    pos = blocks_.begin();
    while (pos != blocks_.end() && SllIndexCompare(pos->index, moving.index, max_i_) < 0) ++pos;
    // A block whose index is already held is dropped from `from` and destroyed rather than
    // inserted twice.
    if (pos != blocks_.end() && pos->index == moving.index) {
      from.total_size_ -= moving.size;
      from.blocks_.pop_front();
      return;
    }
  }
  from.total_size_ -= moving.size;
  total_size_ += moving.size;
  blocks_.splice(pos, from.blocks_, from.blocks_.begin());
}

Block* BlockList::SearchByIndex(uint32_t index, int* position) {
  if (blocks_.empty()) return nullptr;
  const int32_t h = SllIndexCompare(index, blocks_.front().index, max_i_);
  const int32_t t = SllIndexCompare(index, blocks_.back().index, max_i_);
  // Any index outside the head-to-tail span is absent, so no walk is needed.
  if (h < 0 || t > 0) return nullptr;
  if (h == 0) {
    if (position != nullptr) *position = 0;
    return &blocks_.front();
  }
  if (t == 0) {
    if (position != nullptr) *position = static_cast<int>(blocks_.size()) - 1;
    return &blocks_.back();
  }
  // Same choice of walk direction as Put. The walk stops early once it passes the place where the
  // index would sort.
  if (h + t <= 0) {
    int n = 0;
    for (auto& b : blocks_) {
      const int32_t c = SllIndexCompare(b.index, index, max_i_);
      if (c == 0) {
        if (position != nullptr) *position = n;
        return &b;
      }
      if (c > 0) return nullptr;
      ++n;
    }
    return nullptr;
  }
  // The backward walk counts positions down from the last block so that *position stays the
  // front-based ordinal.
  int n = static_cast<int>(blocks_.size()) - 1;
  for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it, --n) {
    const int32_t c = SllIndexCompare(it->index, index, max_i_);
    if (c == 0) {
      if (position != nullptr) *position = n;
      return &*it;
    }
    if (c < 0) return nullptr;
  }
  return nullptr;
}

// Linear in n, because the list gives no random access.
Block* BlockList::SearchByNumber(uint32_t n) {
  if (n >= blocks_.size()) return nullptr;
  auto it = blocks_.begin();
  std::advance(it, n);
  return &*it;
}

// Takes two walks: one to find the block's position, then one to reach that position again for the
// removal.
std::unique_ptr<Block> BlockList::RemoveByIndex(uint32_t index) {
  int position = 0;
  if (SearchByIndex(index, &position) == nullptr) return nullptr;
  return RemoveByNumber(static_cast<uint32_t>(position));
}

std::unique_ptr<Block> BlockList::RemoveByNumber(uint32_t n) {
  if (n >= blocks_.size()) return nullptr;
  auto it = blocks_.begin();
  std::advance(it, n);
  // The block's buffer moves into a new heap Block before its node is erased.
  auto out = std::make_unique<Block>(std::move(*it));
  total_size_ -= out->size;
  blocks_.erase(it);
  return out;
}

}  // namespace norvale::p2p
