#include "p2p/server_map.h"

#include <array>
#include <cstring>
#include <new>

namespace norvale::p2p {
namespace {

constexpr int kInitialSize = 256;
constexpr int kMaxChain = 8;

const std::array<uint32_t, 256>& CrcTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

bool SameKey(const HashMapSlot& slot, const char* key) {
  // Free slots hold no key: never compare them.
  return slot.in_use != 0 && slot.key != nullptr && std::strcmp(slot.key, key) == 0;
}

}  // namespace

uint32_t crc32(const unsigned char* bytes, size_t length) {
  uint32_t crc = 0;
  for (size_t i = 0; i < length; ++i) crc = CrcTable()[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

unsigned hashmap_hash_int(const HashMap* map, const char* key) {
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
  return static_cast<unsigned>(k % static_cast<uint64_t>(map->table_size));
}

HashMap* hashmap_new() {
  auto* map = new (std::nothrow) HashMap;
  if (map == nullptr) return nullptr;
  try {
    map->data.resize(kInitialSize);
  } catch (const std::bad_alloc&) {
    delete map;
    return nullptr;
  }
  map->table_size = kInitialSize;
  return map;
}

int hashmap_hash(const HashMap* map, const char* key) {
  if (map->size >= map->table_size / 2) return MAP_FULL;
  unsigned curr = hashmap_hash_int(map, key);
  for (int i = 0; i < kMaxChain; ++i) {
    const HashMapSlot& slot = map->data[curr];
    if (slot.in_use == 0 || SameKey(slot, key)) return static_cast<int>(curr);
    curr = (curr + 1) % static_cast<unsigned>(map->table_size);
  }
  return MAP_FULL;
}

int hashmap_rehash(HashMap* map) {
  std::vector<HashMapSlot> old;
  try {
    std::vector<HashMapSlot> fresh(static_cast<size_t>(map->table_size) * 2);
    old.swap(map->data);
    map->data.swap(fresh);
  } catch (const std::bad_alloc&) {
    return MAP_OMEM;
  }
  map->table_size *= 2;
  map->size = 0;
  for (const HashMapSlot& slot : old) {
    if (slot.in_use == 0) continue;
    const int status = hashmap_put(map, slot.key, slot.value);
    if (status != MAP_OK) return status;
  }
  return MAP_OK;
}

int hashmap_put(HashMap* map, const char* key, ServerRecord* value) {
  int index = hashmap_hash(map, key);
  while (index == MAP_FULL) {
    if (hashmap_rehash(map) == MAP_OMEM) return MAP_OMEM;
    index = hashmap_hash(map, key);
  }
  HashMapSlot& slot = map->data[static_cast<size_t>(index)];
  slot.key = key;
  slot.value = value;
  slot.in_use = 1;
  map->size++;
  return MAP_OK;
}

int hashmap_get(const HashMap* map, const char* key, ServerRecord** value) {
  if (value != nullptr) *value = nullptr;
  if (map == nullptr || key == nullptr) return MAP_MISSING;
  unsigned curr = hashmap_hash_int(map, key);
  for (int i = 0; i < kMaxChain; ++i) {
    const HashMapSlot& slot = map->data[curr];
    if (SameKey(slot, key)) {
      if (value != nullptr) *value = slot.value;
      return MAP_OK;
    }
    curr = (curr + 1) % static_cast<unsigned>(map->table_size);
  }
  return MAP_MISSING;
}

int hashmap_remove(HashMap* map, const char* key) {
  if (map == nullptr || key == nullptr) return MAP_MISSING;
  unsigned curr = hashmap_hash_int(map, key);
  for (int i = 0; i < kMaxChain; ++i) {
    HashMapSlot& slot = map->data[curr];
    if (SameKey(slot, key)) {
      slot = HashMapSlot{};
      map->size--;
      return MAP_OK;
    }
    curr = (curr + 1) % static_cast<unsigned>(map->table_size);
  }
  return MAP_MISSING;
}

int hashmap_length(const HashMap* map) { return map == nullptr ? 0 : map->size; }

int hashmap_iterate(const HashMap* map, PFany f, void* arg) {
  if (hashmap_length(map) <= 0) return MAP_MISSING;
  for (const HashMapSlot& slot : map->data) {
    if (slot.in_use == 0) continue;
    const int status = f(arg, slot.value);
    if (status != MAP_OK) return status;
  }
  return MAP_OK;
}

int hashmap_get_one(const HashMap* map, int* position, ServerRecord** value) {
  if (value != nullptr) *value = nullptr;
  if (hashmap_length(map) <= 0 || position == nullptr || *position < 0) return MAP_MISSING;
  for (int i = *position; i < map->table_size; ++i) {
    if (map->data[static_cast<size_t>(i)].in_use == 0) continue;
    if (value != nullptr) *value = map->data[static_cast<size_t>(i)].value;
    *position = i;
    return MAP_OK;
  }
  return MAP_MISSING;
}

int hashmap_free_all_elems(HashMap* map) {
  if (hashmap_length(map) <= 0) return MAP_MISSING;
  for (HashMapSlot& slot : map->data) {
    if (slot.in_use == 0) continue;
    delete slot.value;
    slot = HashMapSlot{};
  }
  map->size = 0;
  return MAP_OK;
}

void hashmap_free(HashMap* map) { delete map; }

}  // namespace norvale::p2p
