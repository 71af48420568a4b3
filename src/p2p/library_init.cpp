// Initialisation, de-initialisation and the small library-wide settings.
#include <unistd.h>

#include "p2p/PPPP_API.h"
#include "p2p/library_state.h"
#include "p2p/session_close.h"
#include "p2p/session_setup.h"
#include "p2p/super_device.h"

using namespace norvale::p2p;

namespace {
// Serialises initialisation and de-initialisation; taken before any other.
std::mutex g_lifecycle_lock;
}  // namespace

extern "C" {

int PPPP_GetAPIVersion(void) { return static_cast<int>(kApiVersion); }

int PPPP_Initialize(const char* init_text) {
  if (init_text == nullptr) return ERROR_PPPP_INVALID_PARAMETER;
  std::lock_guard life(g_lifecycle_lock);
  std::lock_guard lock(TheLock);
  if (gFlagInitialized.load() != 0) return 0;
  hashmap_map* map = hashmap_new();
  if (map == nullptr) return ERROR_PPPP_INVALID_PARAMETER;
  gMapServer = map;
  gLastNetDetectTime = 0;
  gLastSuccessLoginTime = 0;
  gSDevInfo.share_bandwidth = 0;
  gSDevInfo.state = 0;
  for (int i = 0; i < kMaxSessions; ++i) {
    Session& s = gSession[i];
    s.Reset();
    s.skt = -1;
  }
  ResetNetInfoAddresses();
  gFlagInitialized = 1;
  return 0;
}

int PPPP_DeInitialize(void) {
  std::lock_guard life(g_lifecycle_lock);
  if (gFlagInitialized.load() == 0) return ERROR_PPPP_NOT_INITIALIZED;
  // A connect or listen still running owns its slot: it is stopped and
  // frees or opens it before the open sessions are closed, so each socket
  // and thread is released once, by its owner.
  StopSetupsAndWait();
  CloseAllSessionsForDeInitialize();
  gFlagInitialized = 0;
  AllowSetups();
  StopSuperDevice();
  gCRCKey.clear();
  std::lock_guard lock(TheLock);
  FreeServerMap(gMapServer);
  gMapServer = nullptr;
  return 0;
}

int PPPP_Share_Bandwidth(uint8_t flag) {
  if (gFlagInitialized.load() == 0) return ERROR_PPPP_NOT_INITIALIZED;
  gSDevInfo.share_bandwidth = flag;
  StopSuperDevice();
  return 0;
}

void PPPP_SetP2PPortRange(uint16_t min_port, uint16_t max_port) { SetUdpPortRange(min_port, max_port); }

int PPPP_NetworkDetectByServer(st_PPPP_NetStatus*, uint16_t, const char*) {
  return ERROR_PPPP_INVALID_PARAMETER;
}

int PPPP_QueryDID(const char*, char*, int) { return ERROR_PPPP_NOT_INITIALIZED; }

int PPPP_Connect_Break(void) {
  if (gFlagInitialized.load() == 0) return ERROR_PPPP_NOT_INITIALIZED;
  gFlagUserBreakConnect = 1;
  return 0;
}

int PPPP_Connect_Break_By(const char* did) {
  if (did == nullptr) return ERROR_PPPP_NO_SERVER_RECORD;
  std::lock_guard lock(TheLock);
  const ServerRecord* record = FindServerRecord(gMapServer, did);
  if (record == nullptr) return ERROR_PPPP_NO_SERVER_RECORD;
  // The break names the attempt: once that connect is over its slot may
  // carry another device's connect, which must not be stopped.
  const int handle = record->connecting_handle;
  if (handle >= 0 && handle < kMaxSessions && gSession[handle].attempt == record->connecting_attempt &&
      record->connecting_attempt != 0) {
    gSession[handle].connect_break = 1;
  }
  return 0;
}

}  // extern "C"
