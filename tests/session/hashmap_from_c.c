/* The connection table used from C, as a C caller of the device session's
 * header would: two records in, one found, one removed. 0 on success, else
 * the number of the failed step. */
#include <string.h>

#include "session/wire/hashmapC.h"

int hashmapCRoundTripFromC(void) {
  static const char* const keys[2] = {"ABC-000001-AAAAA", "ABC-000002-BBBBB"};
  int values[2] = {1, 2};
  void* found = NULL;
  int cursor = 0;
  hashmapC_map* map = hashmapC_new();
  if (map == NULL || map->table_size != 256) return 1;
  if (hashmapC_put(map, keys[0], &values[0]) != HASHMAPC_OK) return 2;
  if (hashmapC_put(map, keys[1], &values[1]) != HASHMAPC_OK) return 3;
  if (hashmapC_get(map, "ABC-000002-BBBBB", &found) != HASHMAPC_OK || found != &values[1]) return 4;
  if (hashmapC_remove(map, keys[0]) != HASHMAPC_OK || hashmapC_length(map) != 1) return 5;
  if (hashmapC_get_one(map, &cursor, &found) != HASHMAPC_OK || found != &values[1]) return 6;
  if (strcmp(map->data[cursor].key, keys[1]) != 0) return 7;
  hashmapC_free(map);
  return 0;
}
