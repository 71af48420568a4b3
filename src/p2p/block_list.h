#pragma once
// Index arithmetic on the 16-bit block circle and the sorted block list of
// the reliable channels. Not locked: callers hold TheLock.
#include <cstdint>
#include <list>
#include <memory>

namespace norvale::p2p {

constexpr uint32_t kIndexSpace = 65536;

// Signed distance from b to a along a circle of `space` indexes.
int32_t SllIndexCompare(uint32_t a, uint32_t b, uint32_t space);
// -1, 0 or 1: 1 when a lies after b.
int IndexCompare(uint16_t a, uint16_t b);
// The shorter way round, 0 to 32768.
uint32_t IndexDistance(uint16_t a, uint16_t b);

struct Block {
  uint32_t index = 0;
  uint32_t size = 0;
  std::unique_ptr<uint8_t[]> data;
  uint32_t stamp = 0;  // 0 never sent; tick of the first send; 0xFFFFFFFF once sent again
};

// A zero-filled block of `size` data bytes, or nullptr when memory is short.
std::unique_ptr<Block> sll_element_Allocate(uint32_t index, uint32_t size);

// Blocks sorted by wrapping index, no index twice.
class BlockList {
 public:
  using Iterator = std::list<Block>::iterator;

  void Init(uint32_t space) {
    DeInit();
    max_i_ = space;
  }
  void DeInit() {
    blocks_.clear();
    total_size_ = 0;
  }
  // 1 inserted; 0 the index is already present; -1 the index lies more than
  // a third of the space beyond the list's span. Refused blocks are released.
  int Put(std::unique_ptr<Block> block);
  // Appends a block taken from another list (whose index lies after the tail).
  void SpliceTail(BlockList& from, Iterator it);
  // Moves the head of `from` into this list at its sorted place.
  void MoveHeadFrom(BlockList& from);
  Block* SearchByIndex(uint32_t index, int* position = nullptr);
  Block* SearchByNumber(uint32_t n);
  // Removes and returns the block, or nullptr.
  std::unique_ptr<Block> RemoveByIndex(uint32_t index);
  std::unique_ptr<Block> RemoveByNumber(uint32_t n);

  bool empty() const { return blocks_.empty(); }
  uint32_t count() const { return static_cast<uint32_t>(blocks_.size()); }
  uint32_t total_size() const { return total_size_; }
  Block& head() { return blocks_.front(); }
  Block& tail() { return blocks_.back(); }
  uint32_t max_i() const { return max_i_; }

 private:
  friend class BlockListAccess;
  std::list<Block> blocks_;
  uint32_t total_size_ = 0;
  uint32_t max_i_ = kIndexSpace;
};

}  // namespace norvale::p2p
