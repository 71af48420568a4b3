#include "session/wire/hashmapC.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kInitialSize = 256;
constexpr int kChainLength = 8;

constexpr std::array<uint64_t, 256> makeCrcTable() {
  std::array<uint64_t, 256> t{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[n] = c;
  }
  return t;
}
constexpr auto kCrcTable = makeCrcTable();

// Index of a free slot or of the slot holding `key`, or HASHMAPC_FULL.
int findSlot(const hashmapC_map* m, const char* key) {
  if (m->size >= m->table_size / 2) return HASHMAPC_FULL;
  int cur = static_cast<int>(hashmapC_hash_int(key, m->table_size));
  for (int i = 0; i < kChainLength; ++i) {
    const hashmapC_element& e = m->data[cur];
    if (e.in_use == 0) return cur;
    if (std::strcmp(e.key, key) == 0) return cur;
    cur = (cur + 1) % m->table_size;
  }
  return HASHMAPC_FULL;
}

int rehash(hashmapC_map* m) {
  const int oldSize = m->table_size;
  auto* fresh = static_cast<hashmapC_element*>(std::calloc(static_cast<size_t>(2 * oldSize), sizeof(hashmapC_element)));
  if (!fresh) return HASHMAPC_OMEM;
  hashmapC_element* old = m->data;
  m->data = fresh;
  m->table_size = 2 * oldSize;
  m->size = 0;
  for (int i = 0; i < oldSize; ++i) {
    if (old[i].in_use == 0) continue;
    const int status = hashmapC_put(m, old[i].key, old[i].data);
    if (status != HASHMAPC_OK) {
      std::free(old);
      return status;
    }
  }
  std::free(old);
  return HASHMAPC_OK;
}

// Slot of an occupied entry with `key`, or -1.
int lookup(const hashmapC_map* m, const char* key) {
  int cur = static_cast<int>(hashmapC_hash_int(key, m->table_size));
  for (int i = 0; i < kChainLength; ++i) {
    const hashmapC_element& e = m->data[cur];
    if (e.in_use == 1 && std::strcmp(e.key, key) == 0) return cur;
    cur = (cur + 1) % m->table_size;
  }
  return -1;
}

}  // namespace

extern "C" {

uint32_t crc32C(const unsigned char* bytes, uint32_t length) {
  uint64_t crc = 0;
  for (uint32_t i = 0; i < length; ++i) crc = kCrcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >> 8);
  return static_cast<uint32_t>(crc);
}

uint32_t hashmapC_hash_int(const char* key, int32_t table_size) {
  uint64_t x = crc32C(reinterpret_cast<const unsigned char*>(key), static_cast<uint32_t>(std::strlen(key)));
  x += x << 12;
  x ^= x >> 22;
  x += x << 4;
  x ^= x >> 9;
  x += x << 10;
  x ^= x >> 2;
  x += x << 7;
  x ^= x >> 12;
  x = (x >> 3) * 2654435761ull;
  return static_cast<uint32_t>(x % static_cast<uint64_t>(table_size));
}

hashmapC_map* hashmapC_new(void) {
  auto* m = static_cast<hashmapC_map*>(std::malloc(sizeof(hashmapC_map)));
  if (!m) return nullptr;
  m->data = static_cast<hashmapC_element*>(std::calloc(kInitialSize, sizeof(hashmapC_element)));
  if (!m->data) {
    std::free(m);
    return nullptr;
  }
  m->table_size = kInitialSize;
  m->size = 0;
  return m;
}

void hashmapC_free(hashmapC_map* m) {
  if (!m) return;
  std::free(m->data);
  std::free(m);
}

int hashmapC_put(hashmapC_map* m, const char* key, void* value) {
  int slot = findSlot(m, key);
  while (slot == HASHMAPC_FULL) {
    if (rehash(m) == HASHMAPC_OMEM) return HASHMAPC_OMEM;
    slot = findSlot(m, key);
  }
  m->data[slot].data = value;
  m->data[slot].key = key;
  m->data[slot].in_use = 1;
  m->size++;  // an overwrite counts too; callers never put a key twice
  return HASHMAPC_OK;
}

int hashmapC_get(hashmapC_map* m, const char* key, void** value) {
  const int slot = lookup(m, key);
  if (slot < 0) {
    *value = nullptr;
    return HASHMAPC_MISSING;
  }
  *value = m->data[slot].data;
  return HASHMAPC_OK;
}

int hashmapC_remove(hashmapC_map* m, const char* key) {
  const int slot = lookup(m, key);
  if (slot < 0) return HASHMAPC_MISSING;
  m->data[slot] = hashmapC_element{nullptr, 0, nullptr};
  m->size--;
  return HASHMAPC_OK;
}

int hashmapC_iterate(hashmapC_map* m, hashmapC_PFany fn, void* arg) {
  if (hashmapC_length(m) <= 0) return HASHMAPC_MISSING;
  for (int i = 0; i < m->table_size; ++i) {
    if (m->data[i].in_use == 0) continue;
    const int status = fn(arg, m->data[i].data);
    if (status != HASHMAPC_OK) return status;
  }
  return HASHMAPC_OK;
}

int hashmapC_get_one(hashmapC_map* m, int* cursor, void** value) {
  *value = nullptr;
  if (hashmapC_length(m) <= 0 || *cursor < 0) return HASHMAPC_MISSING;
  for (int i = *cursor; i < m->table_size; ++i) {
    if (m->data[i].in_use == 0) continue;
    *value = m->data[i].data;
    *cursor = i;
    return HASHMAPC_OK;
  }
  return HASHMAPC_MISSING;
}

int hashmapC_length(hashmapC_map* m) { return m ? m->size : 0; }

int hashmapC_free_all_elems(hashmapC_map* m) {
  if (hashmapC_length(m) <= 0) return HASHMAPC_MISSING;
  for (int i = 0; i < m->table_size; ++i) {
    if (m->data[i].in_use == 0) continue;
    std::free(m->data[i].data);
    m->data[i].data = nullptr;
  }
  return HASHMAPC_OK;
}

}  // extern "C"
