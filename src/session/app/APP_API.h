#pragma once
// The device-session library: one connection per device id over the P2P
// session interface, dialled on a thread of its own, received on one shared
// thread, framed in "HH01"/"HH02"/"HH03" packets.
//
// Results: 0 or a positive count on success; -201 not initialised, -202 bad
// argument, -204 unknown device id or no session, -205 the id already has a
// session, -300 not offered; other negatives are P2P codes passed through.
//
// Callbacks run on the library's threads (connect threads and the receive
// thread) and on the thread calling APP_disconnect; every pointer they get is
// valid only during the call. A callback must not call APP_disconnect or
// APP_uninit; it may call APP_send and APPT_send.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*APP_CB_MSG)(const char* deviceId, uint32_t msgType, const uint8_t* payload,
                          uint32_t payloadSize, const char* subDevId, int subDevIndex, void* userData);
typedef int (*APP_CB_AV)(const char* deviceId, const uint8_t* packet, uint32_t packetSize, void* userData,
                         uint8_t kind);

typedef struct tagAPP_ENV {
  uint8_t bAutoReconnect;
  uint8_t nEncryMethodOfMsg;
  uint8_t nEncryMethodOfAV;
  char reserve[5];
  APP_CB_MSG pCbMsg;
  void* pMsgUserData;
  APP_CB_AV pCbAv;
  void* pAvUserData;
} tagAPP_ENV;

enum {
  APP_ERR_NOT_INIT = -201,
  APP_ERR_BAD_ARG = -202,
  APP_ERR_NO_SESSION = -204,
  APP_ERR_HAS_SESSION = -205,
  APP_ERR_NOT_OFFERED = -300,
  APP_ERR_THREAD = -22,
};

int APP_getAPIVersion(void);
int APP_init(const tagAPP_ENV* env);
void APP_uninit(void);
int APP_setServInfo(const char* deviceId, const char* serverList);
int APP_connect(const char* deviceId, const uint8_t* accessKey, int keyLength, const uint8_t* signBlock,
                uint32_t connectFlags, const char* lanAddress);
int APP_disconnect(const char* deviceId);
int APP_send(const char* deviceId, const char* subDevId, uint32_t msgType, uint8_t* payload, int length,
             uint8_t kind);
int APPT_send(const char* deviceId, const uint8_t* data, uint32_t length, uint8_t kind);
int APPT_recv(const char* deviceId, uint8_t* buffer, int* length, int timeout_ms, uint8_t* kind);
int APP_LANSearchStart(void* a, void* b);
int APP_LANSearchStop(void);
int testStart(void* a, void* b);
int testStop(void);

#ifdef __cplusplus
}
#endif
