// The device-id → servers map over the library's hash table: its hash,
// growth, lookups over free slots, and the records freed with the map.
#include "p2p/server_map.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace norvale::p2p {
namespace {

struct MapDeleter {
  // FreeServerMap frees the records still held by the map, so each test deletes only the records
  // it removed.
  void operator()(hashmap_map* m) const { FreeServerMap(m); }
};
using MapPtr = std::unique_ptr<hashmap_map, MapDeleter>;

// snprintf truncates to the did field and terminates it. The tests use this field as the map key,
// so the key lives exactly as long as the record.
ServerRecord* NewRecord(const std::string& did) {
  auto* r = new ServerRecord;
  std::snprintf(r->did, sizeof(r->did), "%s", did.c_str());
  return r;
}

TEST(ServerMap, HashOfAKnownKey) {
  // The CRC-32 of "abc" is 0xCA6598D0, a known check value.
  EXPECT_EQ(crc32(reinterpret_cast<const unsigned char*>("abc"), 3), 0xCA6598D0u);
  MapPtr map(hashmap_new());
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->table_size, 256);
  // "abc" falls in slot 122 of the 256-slot table.
  EXPECT_EQ(hashmap_hash_int("abc", map->table_size), 122u);
}

TEST(ServerMap, PutGetRemove) {
  MapPtr map(hashmap_new());
  ServerRecord* r = NewRecord("ABC-123456-DEFGH");
  // The key points into the record. The record must therefore stay alive until it is removed,
  // which is why it is deleted only after the remove below.
  ASSERT_EQ(hashmap_put(map.get(), r->did, r), MAP_OK);
  EXPECT_EQ(FindServerRecord(map.get(), "ABC-123456-DEFGH"), r);
  // `got` starts non-null so the check that follows proves a miss clears it.
  void* got = r;
  EXPECT_EQ(hashmap_get(map.get(), "ABC-123456-XXXXX", &got), MAP_MISSING);
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(FindServerRecord(nullptr, "ABC-123456-DEFGH"), nullptr);
  EXPECT_EQ(hashmap_length(map.get()), 1);
  EXPECT_EQ(hashmap_remove(map.get(), "ABC-123456-DEFGH"), MAP_OK);
  delete r;
  EXPECT_EQ(hashmap_remove(map.get(), "ABC-123456-DEFGH"), MAP_MISSING);
  EXPECT_EQ(hashmap_length(map.get()), 0);
  EXPECT_EQ(hashmap_length(nullptr), 0);
}

// Lookups walk past free slots, whose keys are null; a removed neighbour
// leaves a free slot in the middle of a probe chain.
TEST(ServerMap, LookupAcrossFreeSlotsInAProbeChain) {
  MapPtr map(hashmap_new());
  std::vector<std::string> keys;
  // Keys that start in the same slot form one chain.
  const unsigned target = hashmap_hash_int("k0", map->table_size);
  // Scans k0, k1 and so on, up to 200000 names, for three keys that share k0's start slot. k0
  // itself is the first key found.
  for (int i = 0; keys.size() < 3 && i < 200000; ++i) {
    const std::string k = "k" + std::to_string(i);
    if (hashmap_hash_int(k.c_str(), map->table_size) == target) keys.push_back(k);
  }
  ASSERT_EQ(keys.size(), 3u);
  std::vector<ServerRecord*> records;
  for (const auto& k : keys) {
    records.push_back(NewRecord(k));
    ASSERT_EQ(hashmap_put(map.get(), records.back()->did, records.back()), MAP_OK);
  }
  // Removing the middle key leaves a free slot between the first and third in the chain.
  ASSERT_EQ(hashmap_remove(map.get(), keys[1].c_str()), MAP_OK);
  delete records[1];
  // Reaching keys[2] means stepping over the free slot left by keys[1].
  EXPECT_EQ(FindServerRecord(map.get(), keys[2].c_str()), records[2]);
  EXPECT_EQ(FindServerRecord(map.get(), keys[1].c_str()), nullptr);
  EXPECT_EQ(FindServerRecord(map.get(), "absent"), nullptr);
}

TEST(ServerMap, DoublesWhenHalfFull) {
  MapPtr map(hashmap_new());
  for (int i = 0; i < 128; ++i) {
    ServerRecord* r = NewRecord("DID-" + std::to_string(i));
    ASSERT_EQ(hashmap_put(map.get(), r->did, r), MAP_OK);
  }
  // 128 entries still fit in 256 slots; the 129th entry doubles the table to 512.
  EXPECT_EQ(map->table_size, 256);
  ServerRecord* r = NewRecord("DID-128");
  ASSERT_EQ(hashmap_put(map.get(), r->did, r), MAP_OK);
  EXPECT_EQ(map->table_size, 512);
  EXPECT_EQ(hashmap_length(map.get()), 129);
  // Every key is found again after the entries were moved into the larger table.
  for (int i = 0; i <= 128; ++i) {
    const std::string k = "DID-" + std::to_string(i);
    const ServerRecord* got = FindServerRecord(map.get(), k.c_str());
    ASSERT_NE(got, nullptr) << k;
    EXPECT_STREQ(got->did, k.c_str());
  }
  int position = 0;
  void* first = nullptr;
  EXPECT_EQ(hashmap_get_one(map.get(), &position, &first), MAP_OK);
  EXPECT_NE(first, nullptr);
}

}  // namespace
}  // namespace norvale::p2p
