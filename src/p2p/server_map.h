#pragma once
// The device id → rendezvous servers map: one ServerRecord per registered
// id in the library's hash table. Not locked: the library calls it under
// TheLock.
#include <cstddef>
#include <cstdint>

#include <netinet/in.h>

#include "p2p/hashmap.h"

namespace norvale::p2p {

constexpr size_t kServerDidChars = 31;
constexpr size_t kServerNameChars = 39;

struct ServerRecord {
  char did[kServerDidChars + 1] = {};        // the map key
  char names[3][kServerNameChars + 1] = {};  // empty = no server in that place
  sockaddr_in addrs[3] = {};                 // IPv4, server port, 0 for an empty name
  int16_t connecting_handle = -1;            // last connect started for this id
  uint32_t connecting_attempt = 0;           // that connect's attempt number
};

// The record of a device id, or null (also for a null map).
ServerRecord* FindServerRecord(const hashmap_map* map, const char* did);
// Deletes every record and the map.
void FreeServerMap(hashmap_map* map);

}  // namespace norvale::p2p
