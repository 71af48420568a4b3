#pragma once
// Map from device id to the record of its three rendezvous servers: an
// open-addressing table (256 slots at creation, doubled when half full, at
// most 8 probes per key). Not locked: the library calls it under TheLock.
#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace norvale::p2p {

constexpr size_t kServerDidChars = 31;
constexpr size_t kServerNameChars = 39;

struct ServerRecord {
  char did[kServerDidChars + 1] = {};       // the map key
  char names[3][kServerNameChars + 1] = {};  // empty = no server in that place
  sockaddr_in addrs[3] = {};                 // IPv4, server port, 0 for an empty name
  int16_t connecting_handle = -1;            // last connect started for this id
  uint32_t connecting_attempt = 0;           // that connect's attempt number
};

struct HashMapSlot {
  const char* key = nullptr;  // the record's own did field
  int in_use = 0;
  ServerRecord* value = nullptr;
};

struct HashMap {
  int table_size = 0;
  int size = 0;
  std::vector<HashMapSlot> data;
};

// Results: 0 success, -1 out of memory, -2 table full, -3 key missing or map empty.
constexpr int MAP_OK = 0;
constexpr int MAP_OMEM = -1;
constexpr int MAP_FULL = -2;
constexpr int MAP_MISSING = -3;

// CRC-32 (reflected 0xEDB88320) with start value 0 and no final inversion.
uint32_t crc32(const unsigned char* bytes, size_t length);
// Start slot of a key in a table of table_size slots.
unsigned hashmap_hash_int(const HashMap* map, const char* key);

HashMap* hashmap_new();
// Slot for inserting key, or MAP_FULL.
int hashmap_hash(const HashMap* map, const char* key);
int hashmap_rehash(HashMap* map);
// The caller guarantees the key is absent. The key pointer is kept.
int hashmap_put(HashMap* map, const char* key, ServerRecord* value);
int hashmap_get(const HashMap* map, const char* key, ServerRecord** value);
int hashmap_remove(HashMap* map, const char* key);
int hashmap_length(const HashMap* map);
using PFany = int (*)(void* arg, ServerRecord* value);
int hashmap_iterate(const HashMap* map, PFany f, void* arg);
int hashmap_get_one(const HashMap* map, int* position, ServerRecord** value);
// Deletes every value.
int hashmap_free_all_elems(HashMap* map);
void hashmap_free(HashMap* map);

}  // namespace norvale::p2p
