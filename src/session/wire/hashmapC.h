#pragma once
/* String-keyed open-addressing table mapping a device id to its connection
 * record: the transport's table (p2p/hashmap.h) under the device session's
 * names. The table never copies keys: the owner of each value keeps its key
 * alive (the device session uses the record's own id field). No locking; the
 * caller serialises access.
 *
 * Results: 0 success, -1 out of memory, -2 table full (internal), -3 missing. */
#include <stdint.h>

#include "p2p/hashmap.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef hashmap_element hashmapC_element;
typedef hashmap_map hashmapC_map;

typedef int (*hashmapC_PFany)(void* arg, void* value);

enum { HASHMAPC_OK = 0, HASHMAPC_OMEM = -1, HASHMAPC_FULL = -2, HASHMAPC_MISSING = -3 };

/* CRC-32 over the reflected table of 0xEDB88320, starting at 0 and without
 * the final inversion ("abc" gives 0xCA6598D0). */
uint32_t crc32C(const unsigned char* bytes, uint32_t length);

/* A table of 256 free slots, or null when memory runs out. */
hashmapC_map* hashmapC_new(void);
/* Frees the slots and the table, not the values. */
void hashmapC_free(hashmapC_map* map);
/* 0, or -1 when growing fails. A key already present is overwritten and
 * counted again. */
int hashmapC_put(hashmapC_map* map, const char* key, void* value);
/* 0 with the value; -3 with a null value. */
int hashmapC_get(hashmapC_map* map, const char* key, void** value);
int hashmapC_remove(hashmapC_map* map, const char* key);
/* 0; the first non-zero result of fn; -3 for an empty table. */
int hashmapC_iterate(hashmapC_map* map, hashmapC_PFany fn, void* arg);
/* The first occupied slot at or after *cursor; *cursor is set to that slot. */
int hashmapC_get_one(hashmapC_map* map, int* cursor, void** value);
/* Occupied slots; 0 for null. */
int hashmapC_length(hashmapC_map* map);
/* Frees every value with free(); only hashmapC_free may follow. */
int hashmapC_free_all_elems(hashmapC_map* map);

/* The home slot of a key in a table of `table_size` slots. */
uint32_t hashmapC_hash_int(const char* key, int32_t table_size);

#ifdef __cplusplus
}
#endif
