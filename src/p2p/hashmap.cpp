/*
 * Implements the string-keyed table: a key's home slot is its CRC-32 mixed by shifts and reduced
 * modulo the table size, and an entry sits in the first usable slot of the at most 8 that follow
 * it, wrapping at the end. A put that finds the table half full, or no room in those 8 slots,
 * doubles the table and puts every entry again before retrying. Get and remove scan the whole
 * 8-slot chain because removal leaves holes in it. Iteration, cursor reads and bulk release walk
 * the slots in index order and skip free ones.
 */
#include "p2p/hashmap.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace norvale::p2p {
namespace {

constexpr int kInitialSize = 256;
// Both putting and lookup probe this many slots, so an entry is never placed beyond where a lookup
// will search.
constexpr int kMaxChain = 8;

// Builds the 256-entry byte table of the reflected CRC-32 at compile time, one entry per possible
// low byte of the running value.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> t{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[n] = c;
  }
  return t;
}
constexpr auto kCrcTable = MakeCrcTable();

// Checking in_use first keeps a freed slot, whose key was cleared, out of the comparison.
bool SameKey(const hashmap_element& slot, const char* key) {
  // Free slots hold no key: never compare them.
  return slot.in_use != 0 && slot.key != nullptr && std::strcmp(slot.key, key) == 0;
}

// Slot of the occupied entry with key, or -1. All 8 slots are checked: a
// free slot in the middle of a chain does not end it.
int Lookup(const hashmap_map* map, const char* key) {
  if (map == nullptr || key == nullptr) return -1;
  uint32_t curr = hashmap_hash_int(key, map->table_size);
  for (int i = 0; i < kMaxChain; ++i) {
    if (SameKey(map->data[curr], key)) return static_cast<int>(curr);
    // The chain wraps: a home slot of 254 in a 256-slot table probes 254, 255, 0, 1, 2, 3, 4 and
    // 5.
    curr = (curr + 1) % static_cast<uint32_t>(map->table_size);
  }
  return -1;
}

}  // namespace

uint32_t crc32(const unsigned char* bytes, size_t length) {
  uint32_t crc = 0;
  for (size_t i = 0; i < length; ++i) crc = kCrcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

// The key must be non-null because of strlen. The mixing runs in 64 bits, so left shifts carry
// bits above the low 32 into later steps. Since the result depends on table_size, doubling the
// table moves entries, which is why a rehash puts each one again.
uint32_t hashmap_hash_int(const char* key, int32_t table_size) {
  uint64_t k = crc32(reinterpret_cast<const unsigned char*>(key), std::strlen(key));
  k += k << 12;
  k ^= k >> 22;
  k += k << 4;
  k ^= k >> 9;
  k += k << 10;
  k ^= k >> 2;
  k += k << 7;
  k ^= k >> 12;
  k = (k >> 3) * 0x9E3779B1ull;
  return static_cast<uint32_t>(k % static_cast<uint64_t>(table_size));
}

hashmap_map* hashmap_new() {
  auto* map = static_cast<hashmap_map*>(std::malloc(sizeof(hashmap_map)));
  if (map == nullptr) return nullptr;
  // calloc zeroes every slot, so in_use starts at 0 and all slots are free.
  map->data = static_cast<hashmap_element*>(std::calloc(kInitialSize, sizeof(hashmap_element)));
  if (map->data == nullptr) {
    std::free(map);
    return nullptr;
  }
  map->table_size = kInitialSize;
  map->size = 0;
  return map;
}

int hashmap_hash(const hashmap_map* map, const char* key) {
  // At half full the answer is MAP_FULL even if the home slot is free: with 128 of 256 slots
  // occupied, the next put doubles the table to 512.
  if (map->size >= map->table_size / 2) return MAP_FULL;
  uint32_t curr = hashmap_hash_int(key, map->table_size);
  for (int i = 0; i < kMaxChain; ++i) {
    const hashmap_element& slot = map->data[curr];
    if (slot.in_use == 0 || SameKey(slot, key)) return static_cast<int>(curr);
    curr = (curr + 1) % static_cast<uint32_t>(map->table_size);
  }
  return MAP_FULL;
}

int hashmap_rehash(hashmap_map* map) {
  const int32_t old_size = map->table_size;
  auto* fresh =
      static_cast<hashmap_element*>(std::calloc(static_cast<size_t>(2 * old_size), sizeof(hashmap_element)));
  if (fresh == nullptr) return MAP_OMEM;
  hashmap_element* old = map->data;
  map->data = fresh;
  map->table_size = 2 * old_size;
  // Size restarts at 0 because each hashmap_put below counts its entry again.
  map->size = 0;
  int status = MAP_OK;
  for (int32_t i = 0; i < old_size && status == MAP_OK; ++i) {
    // Only the key pointers move to the new slots; the key texts stay with their owners.
    if (old[i].in_use != 0) status = hashmap_put(map, old[i].key, old[i].data);
  }
  std::free(old);
  return status;
}

int hashmap_put(hashmap_map* map, const char* key, void* value) {
  int index = hashmap_hash(map, key);
  // The check loops because a doubled table can still leave 8 occupied slots after the key's new
  // home slot.
  while (index == MAP_FULL) {
    if (hashmap_rehash(map) == MAP_OMEM) return MAP_OMEM;
    index = hashmap_hash(map, key);
  }
  hashmap_element& slot = map->data[index];
  slot.key = key;
  slot.data = value;
  slot.in_use = 1;
  map->size++;
  return MAP_OK;
}

int hashmap_get(const hashmap_map* map, const char* key, void** value) {
  const int slot = Lookup(map, key);
  // On a miss the out value is nulled, so a caller never reads a stale pointer.
  if (value != nullptr) *value = slot < 0 ? nullptr : map->data[slot].data;
  return slot < 0 ? MAP_MISSING : MAP_OK;
}

int hashmap_remove(hashmap_map* map, const char* key) {
  const int slot = Lookup(map, key);
  if (slot < 0) return MAP_MISSING;
  // This leaves a hole that may sit in the middle of another key's chain.
  map->data[slot] = hashmap_element{nullptr, 0, nullptr};
  map->size--;
  return MAP_OK;
}

int hashmap_length(const hashmap_map* map) { return map == nullptr ? 0 : map->size; }

int hashmap_iterate(const hashmap_map* map, PFany f, void* arg) {
  // Both an empty table and a null map give MAP_MISSING before f is ever called.
  if (hashmap_length(map) <= 0) return MAP_MISSING;
  for (int32_t i = 0; i < map->table_size; ++i) {
    if (map->data[i].in_use == 0) continue;
    const int status = f(arg, map->data[i].data);
    if (status != MAP_OK) return status;
  }
  return MAP_OK;
}

int hashmap_get_one(const hashmap_map* map, int* position, void** value) {
  if (value != nullptr) *value = nullptr;
  if (hashmap_length(map) <= 0 || position == nullptr || *position < 0) return MAP_MISSING;
  // The scan starts at *position itself, so to move on a caller passes the found slot plus one;
  // passing it unchanged returns the same value again.
  for (int32_t i = *position; i < map->table_size; ++i) {
    if (map->data[i].in_use == 0) continue;
    if (value != nullptr) *value = map->data[i].data;
    *position = i;
    return MAP_OK;
  }
  return MAP_MISSING;
}

int hashmap_free_all_elems(hashmap_map* map, void (*release)(void* value)) {
  if (hashmap_length(map) <= 0) return MAP_MISSING;
  for (int32_t i = 0; i < map->table_size; ++i) {
    if (map->data[i].in_use == 0) continue;
    // Only data is nulled and in_use stays 1, so hashmap_length still counts these slots
    // afterwards.
    release(map->data[i].data);
    map->data[i].data = nullptr;
  }
  return MAP_OK;
}

void hashmap_free(hashmap_map* map) {
  if (map == nullptr) return;
  std::free(map->data);
  std::free(map);
}

}  // namespace norvale::p2p
