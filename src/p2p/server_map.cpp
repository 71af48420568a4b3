/*
 * Looks up and frees device-id server records; freeing deletes each record through the callback,
 * then the table.
 */
#include "p2p/server_map.h"

namespace norvale::p2p {

ServerRecord* FindServerRecord(const hashmap_map* map, const char* did) {
  void* value = nullptr;
  if (hashmap_get(map, did, &value) != MAP_OK) return nullptr;
  return static_cast<ServerRecord*>(value);
}

void FreeServerMap(hashmap_map* map) {
  if (map == nullptr) return;
  hashmap_free_all_elems(map, [](void* value) { delete static_cast<ServerRecord*>(value); });
  hashmap_free(map);
}

}  // namespace norvale::p2p
