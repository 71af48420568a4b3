#pragma once
// Public flat interface of the P2P transport.
//
// Contract:
// - Every operation returns an int: 0 or a positive count on success, a
//   negative ERROR_PPPP_* code on failure. Codes only ever grow.
// - Every operation may be called from any thread. The library runs its own
//   threads (protocol, reliable-channel) and joins them itself.
// - Before PPPP_Initialize (and after PPPP_DeInitialize) the operations that
//   use library state return ERROR_PPPP_NOT_INITIALIZED.
// - Nothing is owned across the boundary: records passed in are filled by
//   copy; text arguments are read during the call only.
#include <netinet/in.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ERROR_PPPP_SUCCESSFUL 0
#define ERROR_PPPP_NOT_INITIALIZED -1
#define ERROR_PPPP_INVALID_SERVER_STRING -2
#define ERROR_PPPP_TIME_OUT -3
#define ERROR_PPPP_INVALID_ID -4
#define ERROR_PPPP_INVALID_PARAMETER -5
#define ERROR_PPPP_DEVICE_NOT_ONLINE -6
#define ERROR_PPPP_FAIL_TO_RESOLVE_NAME -7
#define ERROR_PPPP_INVALID_PREFIX -8
#define ERROR_PPPP_ID_OUT_OF_DATE -9
#define ERROR_PPPP_INVALID_SESSION_HANDLE -11
#define ERROR_PPPP_SESSION_CLOSED_REMOTE -12
#define ERROR_PPPP_SESSION_CLOSED_TIMEOUT -13
#define ERROR_PPPP_SESSION_CLOSED_CALLED -14
#define ERROR_PPPP_USER_LISTEN_BREAK -16
#define ERROR_PPPP_MAX_SESSION -17
#define ERROR_PPPP_UDP_PORT_BIND_FAILED -18
#define ERROR_PPPP_USER_CONNECT_BREAK -19
#define ERROR_PPPP_SESSION_CLOSED_INSUFFICIENT_MEMORY -20
#define ERROR_PPPP_FAIL_TO_CREATE_THREAD -22
#define ERROR_PPPP_NO_SERVER_RECORD -24
#define ERROR_PPPP_FAIL_TO_OPEN_LISTEN_SOCKET -25

// Connect flags.
#define E_FLAG_LAN 0x1
#define E_FLAG_P2P 0x2
#define E_FLAG_RELAY 0x4
#define E_FLAG_FAST 0x1000000
#define E_FLAG_MULTICAST 0x2000000

// What the library knows of its own network (36 bytes).
typedef struct {
  uint8_t bInternetReached;  // 1 when a rendezvous server answered the greeting
  uint8_t bDetectStarted;    // 1 once a detection has started
  uint8_t bFlagServerHello;  // 1 when at least one rendezvous server answered
  uint8_t NATType;           // 0 to 4
  char MyLanIP[16];          // dotted text, "0.0.0.0" when unknown
  char MyWanIP[16];          // dotted text, "0.0.0.0" when unknown
} st_PPPP_NetStatus;

// A session's state, filled by PPPP_Check.
typedef struct {
  int skt;                         // the session's socket
  struct sockaddr_in RemoteAddr;   // the peer
  struct sockaddr_in MyLocalAddr;  // local (LAN) address and port
  struct sockaddr_in MyWanAddr;    // public address and port the servers reported
  int ConnectTime;                 // seconds since the session became ready
  char DID[64];                    // the device id, NUL-terminated
  uint8_t bCorD;                   // 0 client, 1 device
  uint8_t bMode;                   // 0 P2P, 1 relay
} st_PPPP_SessionInfo;

// 0x03000900: version 3.0.9.0, one byte per component, major first. Needs no
// initialisation.
int PPPP_GetAPIVersion(void);

// Brings up the library state. init_text must be present (its content is not
// used): -5 without it. A second call while initialised returns 0 and changes
// nothing.
int PPPP_Initialize(const char* init_text);

// Stops every connect and listen in progress (they end as a break would)
// and waits until each has given up its slot, then closes every open
// session, stops the super-device relay and frees the server records. Must
// not be called from a thread that is itself connecting or listening. 0, or
// -1 when not initialised.
int PPPP_DeInitialize(void);

// Stores the bandwidth-sharing switch; a running super-device relay is told
// to stop and waited for. 0, or -1 when not initialised.
int PPPP_Share_Bandwidth(uint8_t flag);

// Local UDP port range for every socket the library binds; a span below 64
// ports is ignored. Needs no initialisation.
void PPPP_SetP2PPortRange(uint16_t min_port, uint16_t max_port);

// Registers the three rendezvous servers of a device id from a server string
// "p=host1,host2,host3;"; a host name keeps its first 39 characters. Results:
// 0; -1 not initialised; -5 an argument is absent or empty, the device id is
// longer than 31 characters or the list longer than 511; -2 malformed server
// string; -7 no named server resolved (the registration is left as it was).
// Name resolution runs without holding any session lock.
int PPPP_SetServInfo(const char* did, const char* server_string);

// Greets the device id's servers from a fresh socket on local_port (0 =
// choose) and fills *net with what the answers tell. 0; -1 not initialised; -5
// net absent; -3 the id has no server record; -18 the port cannot be bound.
// Blocks for at most the detection budget (3.5 s by default).
int PPPP_NetworkDetect(st_PPPP_NetStatus* net, uint16_t local_port, const char* did);

// Does nothing: always -5.
int PPPP_NetworkDetectByServer(st_PPPP_NetStatus* net, uint16_t local_port, const char* server_string);

// Opens a client session to a device id through its registered servers:
// LAN search (E_FLAG_LAN, to lan_address port 32108 when given, else by
// broadcast), a direct meeting (E_FLAG_P2P) and a relay (E_FLAG_RELAY); fast
// variant with E_FLAG_FAST, multicast search with E_FLAG_MULTICAST. Runs on
// the caller's thread for at most 1,201 ticks of 10 ms (timeout is not
// used). The handle 0 to 63, or -1, -5 (no id, flags 0, flags 1 without a
// LAN address), -4 (id too long, or refused by a server), -24, -17, -18,
// -8, -6, -19 (a break), -22, -3 (no meeting in time).
int PPPP_Connect(const char* did, uint16_t port, uint32_t timeout, int flags, const char* lan_address);

// Does nothing: always -5.
int PPPP_ConnectByServer(const char* did, uint8_t unused, uint16_t port, const char* server_string,
                         uint32_t unused2);

// Device side: logs the id in at its servers and waits for a client. The low
// 24 bits of timeout_and_flags are the time-out in seconds (1 to 86400), the
// top byte E_FLAG_FAST and E_FLAG_MULTICAST. port is used by the network
// detection only; contact_servers 0 keeps the servers out (LAN only); text is
// not used. The handle, or -1, -5, -24, -17, -25, -18, -22, -8/-9/-4 (login
// refused as invalid prefix, out of date, invalid id), -16 (a listen break),
// -3 (time out).
int PPPP_Listen(const char* did, uint32_t timeout_and_flags, uint16_t port, uint8_t contact_servers,
                const char* text);

// Stops every listen (it returns -16) and any network detection. 0, or -1
// when not initialised.
int PPPP_Listen_Break(void);

// *status := 1 when the last accepted device login is at most 60 s old, else
// 0. 0, -1 not initialised, -5 status absent.
int PPPP_LoginStatus_Check(uint8_t* status);

// Stops every connect in progress at its next tick (they return -19). 0, or
// -1 when not initialised.
int PPPP_Connect_Break(void);

// Stops the connect in progress for a device id (it returns -19). 0, or -24
// when the id has no server record (always so before initialisation).
int PPPP_Connect_Break_By(const char* did);

// ---- sessions: handles 0 to 63 of ready sessions ----
// Each session carries four ordered, acknowledged byte channels (0 to 3).
// Results of a closed session: -14 closed by a close call, -20 out of memory,
// -13 the peer fell silent or a missing block did not arrive in time, -12
// closed by the peer. A handle whose session was closed, or whose connect or
// listen has not yet returned it, answers -11.

// Queues size bytes on a channel; never waits. size, or -1, -5, -11, -14,
// -20, -13, -12.
int PPPP_Write(int handle, uint8_t channel, const char* data, int size);

// Reads up to *size bytes of a channel in order, waiting up to timeout_ms
// for them (0: take what is there). *size becomes the count read. 0 (also
// for a partial read), -3 nothing arrived in time, -1, -5, -11, -12, -13,
// -14, -20. After the peer closed (or fell silent) the reader still drains
// what arrived in order, then gets the close code. One reader per channel.
int PPPP_Read(int handle, uint8_t channel, char* buffer, int* size, uint32_t timeout_ms);

// Bytes numbered and not yet acknowledged (written) and bytes waiting to be
// read (readable); either may be null. 0 or -1, -5, -11, -14, -20, -13, -12.
int PPPP_Check_Buffer(int handle, uint8_t channel, uint32_t* written, uint32_t* readable);

// Copies the session's state into *info (zero-filled first). 0 or -1, -5,
// -11, -14, -20, -13, -12.
int PPPP_Check(int handle, st_PPPP_SessionInfo* info);

// Drops what waits unsent and unread on channel 1 to 3, keeping the channel
// in step with the peer. 0, -1, -5 (channel 0 or above 3), -11.
int PPPP_ResetBuffer(int handle, uint8_t channel);

// Waits (bounded) until the peer acknowledged what was written, tells the
// peer, stops and joins the channel threads and frees the handle. Must not
// be called from a channel thread. 0, -1 or -11 (also when another close of
// the same session is under way).
int PPPP_Close(int handle);

// As PPPP_Close without waiting: unacknowledged data is dropped. 0, -1 or -11.
int PPPP_ForceClose(int handle);

// Does nothing: always -1.
int PPPP_QueryDID(const char* device_name, char* did, int did_size);

#ifdef __cplusplus
}
#endif
