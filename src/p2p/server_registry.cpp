// Server strings, name resolution and the registration of a device id's
// rendezvous servers.
#include <algorithm>
#include <cstring>
#include <new>

#include <arpa/inet.h>

#include "p2p/PPPP_API.h"
#include "p2p/library_state.h"
#include "p2p/net_utils.h"

namespace norvale::p2p {
namespace {

// The longest text accepted between "p=" and the ';'.
constexpr size_t kServerListChars = 511;

// Same as parseServString but tells an overlong list apart: 0, -2
// malformed, -5 a list longer than 511 characters. A name keeps its first 39
// characters, as many as its field holds.
int ParseServers(const char* server_string, char names[3][kServerNameChars + 1]) {
  // Every place starts empty, so a place without a name later reads as no server.
  for (int i = 0; i < 3; ++i) std::memset(names[i], 0, kServerNameChars + 1);
  const char* end = std::strchr(server_string, ';');
  if (end == nullptr) return ERROR_PPPP_INVALID_SERVER_STRING;
  const char* start = std::strstr(server_string, "p=");
  // For "p=a.example,b.example;", start ends up at "a" and end at the ';'.
  if (start == nullptr || start > end) return ERROR_PPPP_INVALID_SERVER_STRING;
  start += 2;
  if (static_cast<size_t>(end - start) > kServerListChars) return ERROR_PPPP_INVALID_PARAMETER;
  int count = 0;
  const char* piece = start;
  // Each ',' or the ';' ends one name, and names after the third are ignored. For "p=a,,b;" the
  // result is "a", "", "b": an empty piece still takes its place.
  for (const char* c = start; c <= end && count < 3; ++c) {
    // With "p=a,;" nothing remains before the ';', so the loop stops there.
    if (c == end && (c == piece)) break;  // nothing left after the last comma
    if (*c != ',' && c != end) continue;
    const size_t n = std::min(static_cast<size_t>(c - piece), kServerNameChars);
    std::memcpy(names[count], piece, n);
    ++count;
    piece = c + 1;
  }
  return 0;
}

}  // namespace

int parseServString(const char* server_string, char names[3][kServerNameChars + 1], void* /*unused*/) {
  if (server_string == nullptr) return ERROR_PPPP_INVALID_SERVER_STRING;
  return ParseServers(server_string, names);
}

int PPPP___ResolveHostName(const char* name, sockaddr_in* addr) {
  in_addr resolved{};
  // Only sin_addr is written; the record's family and port are set when it is filled.
  if (name == nullptr || get_ipv4addr_byname(name, &resolved) != 0) return ERROR_PPPP_FAIL_TO_RESOLVE_NAME;
  addr->sin_addr = resolved;
  return 0;
}

// Copies under TheLock so the caller keeps a consistent set of three addresses after unlocking.
bool CopyServerAddrs(const char* did, sockaddr_in out[3]) {
  std::lock_guard lock(TheLock);
  const ServerRecord* record = FindServerRecord(gMapServer, did);
  if (record == nullptr) return false;
  for (int i = 0; i < 3; ++i) out[i] = record->addrs[i];
  return true;
}

// Decides IPv4 or IPv6 mode with the address-family probe.
void DecideAddressFamily() {
  // IPv4 wins: IPv6 is checked only when the IPv4 probe does not return 1, and IPv4 mode stays
  // when neither returns 1.
  if (detect_IPV6_4(4) == 1) {
    g_isIPV6 = 0;
  } else {
    g_isIPV6 = detect_IPV6_4(6) == 1 ? 1 : 0;
  }
}

}  // namespace norvale::p2p

using namespace norvale::p2p;

extern "C" int PPPP_NetworkDetect(st_PPPP_NetStatus* net, uint16_t local_port, const char* did) {
  if (gFlagInitialized.load() == 0) return ERROR_PPPP_NOT_INITIALIZED;
  if (net == nullptr) return ERROR_PPPP_INVALID_PARAMETER;
  sockaddr_in servers[3];
  // A null id, or an id with no registered servers, returns a time-out code.
  if (did == nullptr || !CopyServerAddrs(did, servers)) return ERROR_PPPP_TIME_OUT;
  return PPPP__DoNetWorkDetect(net, local_port, servers);
}

extern "C" int PPPP_SetServInfo(const char* did, const char* server_string) {
  if (gFlagInitialized.load() == 0) return ERROR_PPPP_NOT_INITIALIZED;
  if (did == nullptr || server_string == nullptr || server_string[0] == '\0')
    return ERROR_PPPP_INVALID_PARAMETER;
  // The record's key holds 31 characters; a cut id would name another device.
  if (did[0] == '\0' || strnlen(did, kServerDidChars + 1) > kServerDidChars)
    return ERROR_PPPP_INVALID_PARAMETER;

  char names[3][kServerNameChars + 1];
  const int parsed = parseServString(server_string, names, nullptr);
  if (parsed != 0) return parsed;

  {
    // The family decision and the later IPv6 check take the same lock, so they do not interleave
    // with another registration's.
    std::lock_guard lock(g_lockDetectIpv4_6);
    DecideAddressFamily();
  }

  // Resolution runs without TheLock: a slow resolver must not stall sessions.
  const uint16_t server_port = GetNetSettings().server_port;
  sockaddr_in resolved[3] = {};
  bool ok[3] = {false, false, false};
  int named = 0;
  int resolved_count = 0;
  for (int i = 0; i < 3; ++i) {
    if (names[i][0] == '\0') continue;
    ++named;
    ok[i] = PPPP___ResolveHostName(names[i], &resolved[i]) == 0;
    if (ok[i]) ++resolved_count;
  }
  // Registration fails only when names exist and none resolved. For example, with two names and
  // one resolving, the call still succeeds.
  if (named > 0 && resolved_count == 0) return ERROR_PPPP_FAIL_TO_RESOLVE_NAME;

  {
    std::lock_guard lock(TheLock);
    // The map is checked again under TheLock, because resolution ran without it.
    if (gMapServer == nullptr) return ERROR_PPPP_NOT_INITIALIZED;
    ServerRecord* record = FindServerRecord(gMapServer, did);
    if (record == nullptr) {
      record = new (std::nothrow) ServerRecord;
      if (record == nullptr) return ERROR_PPPP_INVALID_PARAMETER;
      // The map key points into the record's own zeroed did field, so the key stays terminated and
      // lives as long as the record.
      std::memcpy(record->did, did, strnlen(did, kServerDidChars));
      if (hashmap_put(gMapServer, record->did, record) != MAP_OK) {
        delete record;
        return ERROR_PPPP_INVALID_PARAMETER;
      }
    }
    // An existing record is updated in place. A name that failed to resolve keeps its earlier
    // address, or 0 in a new record; an empty name clears its address. Every place gets AF_INET
    // and the configured server port.
    for (int i = 0; i < 3; ++i) {
      std::memcpy(record->names[i], names[i], sizeof(record->names[i]));
      if (names[i][0] == '\0') {
        record->addrs[i].sin_addr.s_addr = 0;
      } else if (ok[i]) {
        record->addrs[i].sin_addr = resolved[i].sin_addr;
      }
      record->addrs[i].sin_family = AF_INET;
      record->addrs[i].sin_port = htons(server_port);
    }
  }

  std::lock_guard lock(g_lockDetectIpv4_6);
  // In IPv6 mode a detection against the new servers checks the choice, and with no server hello
  // IPv4 mode is restored.
  if (g_isIPV6.load() == 1) {
    st_PPPP_NetStatus check = {};
    PPPP_NetworkDetect(&check, 0, did);
    gLastNetDetectTime = 0;
    if (check.bFlagServerHello == 0) g_isIPV6 = 0;
  }
  return 0;
}
