#pragma once
// Session interface over the P2P transport: the flat API the device-session
// library (and a device process) uses.
//
// Contract:
// - Every function returns an int: 0 or a positive count on success, a
//   negative ERROR_PPPP_* code of PPPP_API.h on failure, and -23 (the
//   caller's buffer is smaller than the received packet), the API's own.
// - Any thread may call; one packet reader per session channel at a time.
// - Channel 0 carries packets framed by a 4-byte prefix (payload length,
//   24-bit little-endian, then a kind byte) when sent with kind 0 or 1.
//
// A device process listens with SE_Initialize, SE_SetServInfo(did, "host1,
// host2,host3", 0) and SE_Listen(did, 0, timeout_s | flags): the handle it
// returns carries the client's session.
#include <netinet/in.h>
#include <stdint.h>

#include "p2p/PPPP_API.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ERROR_SE_BUFFER_TOO_SMALL -23

typedef struct {
  int skt;          // the session's socket
  uint8_t bCorD;    // 0 client, 1 device
  uint8_t bMode;    // 0 P2P, 1 relay
  int ConnectTime;  // seconds since the session became ready
  struct sockaddr_in RemoteAddr;
  struct sockaddr_in MyLocalAddr;
  struct sockaddr_in MyWanAddr;
  char DID[40];  // the device id, NUL-terminated; longer ids are cut to 39 characters
} st_SE_SessionInfo;

// 0x03000900.
int SE_GetAPIVersion(void);
// Initialises the transport with bandwidth sharing off.
int SE_Initialize(void);
// Ends any listen and connect in progress, then de-initialises.
int SE_DeInitialize(void);
// Registers "p=<list>;" for the device id. -5 when an argument is absent or
// the list is longer than 252 characters; else PPPP_SetServInfo's result.
int SE_SetServInfo(const char* did, const char* server_list, int unused);
void SE_SetLogPath(const char* folder);
// Trace hook: does nothing.
void SE_DebugTrace(const char* format, ...);
// Connectivity self-test against the servers of a list; SE_testStop ends it
// and returns the stages reached (6 after a complete test).
int SE_testStart(const char* server_list, const char* log_path);
int SE_testStop(void);

int SE_Connect(const char* did, uint16_t port, uint32_t timeout, int flags, const char* lan_address);
int SE_Connect_Break_By(const char* did);
int SE_Listen(const char* did, uint16_t port, uint32_t timeout_and_flags);
int SE_ListenBreak(void);
// -5 without a record; else PPPP_Check's result. The record reads zero when
// the check fails.
int SE_CheckSessionInfo(int handle, st_SE_SessionInfo* info);
// Ends the session at once. 0 for a negative handle.
int SE_Close(int handle);

// Kinds 0 and 1: one framed packet of 1 to 2^24 - 1 bytes, prefix and payload
// queued as one unit (-5 for other sizes). Other kinds: the bytes unframed.
// The size queued, or a negative code.
int SE_Send(int handle, const char* data, int size, uint8_t kind);
// One framed packet of channel 0, waiting up to timeout_s seconds.
int SE_Recv(int handle, char* buffer, int* size, int timeout_s, uint8_t* kind);
// Raw bytes of channel 0 (PPPP_Read).
int SE_Recv2(int handle, char* buffer, int* size, uint32_t timeout_ms);
// Channel 0's readable bytes (direction non-zero) or unacknowledged bytes (0).
int SE_GetP2PBufSizeUsed(int handle, int direction);

// Channels 1 to 3 (-5 for channel 0): raw sends; reads framed packets when a
// timeout or a kind output is given, else raw bytes without waiting.
int SE_SendWithChannel(int handle, uint8_t channel, const char* data, int size);
int SE_RecvWithChannel(int handle, uint8_t channel, char* buffer, int* size, uint32_t timeout_ms,
                       uint8_t* kind);
int SE_GetP2PBufSizeUsedWithChannel(int handle, uint8_t channel, int direction);

// The transport's self-test behind SE_testStart and SE_testStop.
int pppp_testStart(const char* server_list, const char* log_path);
int pppp_testStop(void);

#ifdef __cplusplus
}
#endif
