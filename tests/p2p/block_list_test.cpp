// Index arithmetic on the block circle and the sorted block list.
#include "p2p/block_list.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace norvale::p2p {
namespace {

// Size defaults to 10, so four default blocks total 40.
std::unique_ptr<Block> B(uint32_t index, uint32_t size = 10) { return sll_element_Allocate(index, size); }

// Reads the indexes by position, from 0 to count()-1, giving the list's stored order.
std::vector<uint32_t> Indexes(BlockList& l) {
  std::vector<uint32_t> out;
  for (uint32_t n = 0; n < l.count(); ++n) out.push_back(l.SearchByNumber(n)->index);
  return out;
}

// On a circle of 65536, SllIndexCompare gives the signed forward distance: 1 is two steps past
// 65535, so the result is 2. At exactly half the circle, the first argument counts as ahead.
// IndexCompare gives only the sign, and IndexDistance the unsigned gap.
TEST(BlockIndex, CompareAndDistanceOnTheCircle) {
  EXPECT_EQ(SllIndexCompare(32768, 0, 65536), 32768);
  EXPECT_EQ(SllIndexCompare(0, 32768, 65536), -32768);
  EXPECT_EQ(SllIndexCompare(5, 5, 65536), 0);
  EXPECT_EQ(SllIndexCompare(1, 65535, 65536), 2);
  EXPECT_EQ(SllIndexCompare(65535, 1, 65536), -2);
  EXPECT_EQ(IndexCompare(0, 65535), 1);
  EXPECT_EQ(IndexCompare(65535, 0), -1);
  EXPECT_EQ(IndexCompare(7, 7), 0);
  EXPECT_EQ(IndexDistance(65535, 1), 2u);
  EXPECT_EQ(IndexDistance(0, 32768), 32768u);
  EXPECT_EQ(IndexDistance(10, 3), 7u);
}

// Every permutation of four indexes across the wrap must give the same order, with 65535 before 0.
TEST(BlockList, KeepsWrappingOrderWhateverTheInsertionOrder) {
  std::vector<uint32_t> order = {65534, 65535, 0, 1};
  std::sort(order.begin(), order.end());
  do {
    BlockList l;
    for (uint32_t i : order) ASSERT_EQ(l.Put(B(i)), 1);
    EXPECT_EQ(Indexes(l), (std::vector<uint32_t>{65534, 65535, 0, 1}));
    EXPECT_EQ(l.total_size(), 40u);
  } while (std::next_permutation(order.begin(), order.end()));
}

// Put returns 1 when added, 0 for a duplicate index whatever its size, and -1 when the index is
// too far away. 21845 past the lowest index is accepted, and 21846 past the lowest or before the
// highest is refused.
TEST(BlockList, RefusesDuplicatesAndFarIndexes) {
  BlockList l;
  ASSERT_EQ(l.Put(B(100)), 1);
  ASSERT_EQ(l.Put(B(110)), 1);
  ASSERT_EQ(l.Put(B(105)), 1);
  EXPECT_EQ(l.Put(B(105, 99)), 0);
  EXPECT_EQ(l.Put(B(110)), 0);
  EXPECT_EQ(l.Put(B(100 + 21846)), -1);
  EXPECT_EQ(l.Put(B(static_cast<uint16_t>(110 - 21846))), -1);
  EXPECT_EQ(l.Put(B(100 + 21845)), 1);
  EXPECT_EQ(Indexes(l), (std::vector<uint32_t>{100, 105, 110, 100 + 21845}));
  // Only the four accepted blocks count: 4 × 10 = 40.
  EXPECT_EQ(l.total_size(), 40u);
}

TEST(BlockList, SearchAndRemove) {
  BlockList l;
  // Sizes are i % 7 + 1; position follows circle order, so 65530 and 65533 come before 2, 4 and 9.
  for (uint32_t i : {65530u, 65533u, 2u, 4u, 9u}) l.Put(B(i, i % 7 + 1));
  int position = -1;
  ASSERT_NE(l.SearchByIndex(2, &position), nullptr);
  EXPECT_EQ(position, 2);
  ASSERT_NE(l.SearchByIndex(9, &position), nullptr);
  EXPECT_EQ(position, 4);
  EXPECT_EQ(l.SearchByIndex(3), nullptr);
  EXPECT_EQ(l.SearchByIndex(10), nullptr);
  EXPECT_EQ(l.SearchByIndex(65529), nullptr);
  const uint32_t before = l.total_size();
  auto removed = l.RemoveByIndex(65533);
  ASSERT_NE(removed, nullptr);
  // The size of 65533 is 65533 % 7 + 1 = 7, and the total drops by exactly that.
  EXPECT_EQ(l.total_size(), before - removed->size);
  EXPECT_EQ(Indexes(l), (std::vector<uint32_t>{65530, 2, 4, 9}));
  EXPECT_EQ(l.RemoveByIndex(65533), nullptr);
  // Number 0 is the head, 65530; a number past count() gives null.
  EXPECT_EQ(l.RemoveByNumber(0)->index, 65530u);
  EXPECT_EQ(l.RemoveByNumber(9), nullptr);
}

// MoveHeadFrom takes a's head each time and places it by index, so 7, 8 and 9 land before 10, and
// their sizes move with them.
TEST(BlockList, MovesKeepDataAndOrder) {
  BlockList a, b;
  for (uint32_t i : {7u, 8u, 9u}) a.Put(B(i));
  b.Put(B(10));
  // Moving 7, 8, 9 back in front of 10, as a resend queue does.
  while (!a.empty()) b.MoveHeadFrom(a);
  EXPECT_EQ(Indexes(b), (std::vector<uint32_t>{7, 8, 9, 10}));
  EXPECT_EQ(b.total_size(), 40u);
  EXPECT_EQ(a.total_size(), 0u);
}

}  // namespace
}  // namespace norvale::p2p
