// The device session's names for the transport's table.
#include "session/wire/hashmapC.h"

#include <cstdlib>

namespace p2p = norvale::p2p;

extern "C" {

// Every function here forwards its arguments unchanged to the transport's table, so results and
// error codes are the transport's own.
uint32_t crc32C(const unsigned char* bytes, uint32_t length) { return p2p::crc32(bytes, length); }

uint32_t hashmapC_hash_int(const char* key, int32_t table_size) {
  return p2p::hashmap_hash_int(key, table_size);
}

hashmapC_map* hashmapC_new(void) { return p2p::hashmap_new(); }

void hashmapC_free(hashmapC_map* map) { p2p::hashmap_free(map); }

int hashmapC_put(hashmapC_map* map, const char* key, void* value) {
  return p2p::hashmap_put(map, key, value);
}

int hashmapC_get(hashmapC_map* map, const char* key, void** value) {
  return p2p::hashmap_get(map, key, value);
}

int hashmapC_remove(hashmapC_map* map, const char* key) { return p2p::hashmap_remove(map, key); }

int hashmapC_iterate(hashmapC_map* map, hashmapC_PFany fn, void* arg) {
  return p2p::hashmap_iterate(map, fn, arg);
}

int hashmapC_get_one(hashmapC_map* map, int* cursor, void** value) {
  return p2p::hashmap_get_one(map, cursor, value);
}

int hashmapC_length(hashmapC_map* map) { return p2p::hashmap_length(map); }

// std::free is passed as the release function, so each stored value must have been allocated with
// malloc, calloc or realloc.
int hashmapC_free_all_elems(hashmapC_map* map) { return p2p::hashmap_free_all_elems(map, std::free); }

}  // extern "C"
