#pragma once
/* String-keyed open-addressing table, the one behind the transport's server
 * map and the device session's connection table: 256 slots at creation,
 * doubled when half full or when 8 probes from a key's home slot find no
 * room. Keys are not copied (each value's owner keeps its key alive) and
 * values are not owned, except by hashmap_free_all_elems. No locking: each
 * user serialises its own table.
 *
 * The layout compiles as C so that the device session's C header can name
 * it; the operations are C++ (the device session exports them with C
 * linkage under its own names). */
#include <stdint.h>

typedef struct hashmap_element {
  const char* key; /* NUL-terminated, owned by the value's owner */
  int32_t in_use;  /* 1 occupied, 0 free */
  void* data;
} hashmap_element;

typedef struct hashmap_map {
  int32_t table_size; /* slots */
  int32_t size;       /* occupied slots */
  hashmap_element* data;
} hashmap_map;

#ifdef __cplusplus
#include <cstddef>

namespace norvale::p2p {

// Results: 0 success, -1 out of memory, -2 table full (internal: a put grows
// the table), -3 key missing or table empty.
constexpr int MAP_OK = 0;
constexpr int MAP_OMEM = -1;
constexpr int MAP_FULL = -2;
constexpr int MAP_MISSING = -3;

// CRC-32 (reflected 0xEDB88320) with start value 0 and no final inversion:
// "abc" gives 0xCA6598D0.
uint32_t crc32(const unsigned char* bytes, size_t length);
// Home slot of a key in a table of table_size slots ("abc": 122 of 256).
uint32_t hashmap_hash_int(const char* key, int32_t table_size);

// A table of 256 free slots, or null when memory runs out.
hashmap_map* hashmap_new();
// Slot for putting key (free, or holding an equal key), or MAP_FULL.
int hashmap_hash(const hashmap_map* map, const char* key);
// Doubles the table and puts every entry again in slot order: 0 or MAP_OMEM.
int hashmap_rehash(hashmap_map* map);
// Stores key and value, growing the table while it is full: 0 or MAP_OMEM.
// A key already present is overwritten and counted again: callers put only
// after a failed get.
int hashmap_put(hashmap_map* map, const char* key, void* value);
// 0 with the value, or MAP_MISSING with a null value (also for a null map).
int hashmap_get(const hashmap_map* map, const char* key, void** value);
// Frees the key's slot: 0 or MAP_MISSING.
int hashmap_remove(hashmap_map* map, const char* key);
// Occupied slots; 0 for a null map.
int hashmap_length(const hashmap_map* map);
using PFany = int (*)(void* arg, void* value);
// Calls f with each value in slot order: the first non-zero result, 0, or
// MAP_MISSING for an empty table.
int hashmap_iterate(const hashmap_map* map, PFany f, void* arg);
// The first value at or after *position, *position set to its slot; or
// MAP_MISSING with a null value.
int hashmap_get_one(const hashmap_map* map, int* position, void** value);
// Releases every value with `release`; the slots stay marked, so only
// hashmap_free may follow. MAP_MISSING for an empty table.
int hashmap_free_all_elems(hashmap_map* map, void (*release)(void* value));
// Frees the slots and the table, not the values.
void hashmap_free(hashmap_map* map);

}  // namespace norvale::p2p
#endif
