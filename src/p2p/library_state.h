#pragma once
// Process-wide state of the P2P transport: the session table, the server map,
// what the library knows of its own network, the port policy and the locks.
// Library-internal.
//
// Locks: g_lockWrite and g_lockDetectIpv4_6 are each taken before TheLock;
// TheLock is innermost (nothing else is taken while it is held). gNetInfo has
// its own leaf lock, taken through the accessors only.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include <netinet/in.h>

#include "p2p/PPPP_API.h"
#include "p2p/block_list.h"
#include "p2p/pppp_proto.h"
#include "p2p/server_map.h"

namespace norvale::p2p {

constexpr int kMaxSessions = 64;
constexpr uint32_t kApiVersion = 0x03000900;

constexpr int kChannels = 4;
constexpr uint16_t kBlockSize = 1024;
constexpr int kAckListSize = 82;

// One direction pair of a reliable channel. Under TheLock, except the read
// block, which only the channel's single reader touches.
struct Channel {
  BlockList LL_Pending;  // numbered, not yet admitted to the window
  BlockList LL_ToSend;   // admitted, waiting to be sent (or sent again)
  BlockList LL_Sent;     // sent, not yet acknowledged
  BlockList LL_Recv;     // received, not yet read, in order
  uint16_t next_write = 0;
  uint16_t write_fill = 0;
  uint8_t write_block[kBlockSize] = {};
  uint16_t next_read = 0;
  uint16_t read_size = 0;
  uint16_t read_pos = 0;
  uint8_t read_block[kBlockSize] = {};
  uint16_t acks[kAckListSize] = {};
  uint16_t ack_count = 0;
  uint16_t SlidWindowSize = 0;
  uint32_t gap_clock_s = 0;
  // The channel's reader waits here (with TheLock) for its next block, so a
  // block wakes only the reader that can take it.
  std::condition_variable readable;

  void Reset();
};

// One session record; the table holds 64 and a handle is the index.
struct Session {
  int skt = -1;  // -1 free, -2 reserved while a connect or listen sets it up
  // Set while the connect or listen that reserved the slot still owns it:
  // only that attempt may touch the slot's socket and threads then, and the
  // session operations answer -11. Kept by Reset.
  bool in_setup = false;
  sockaddr_in RemoteAddr{};
  sockaddr_in MyLocalAddr{};
  sockaddr_in MyWanAddr{};
  int32_t ConnectTime = 0;
  uint8_t bCorD = 0;  // 0 client, 1 device
  uint8_t Mode = 0;   // 0 P2P, 1 relay
  std::atomic<uint8_t> bExit_recv_proto{0};
  std::atomic<uint8_t> stop{0};
  std::atomic<uint8_t> bSessionReady{0};
  std::atomic<uint8_t> closed_timeout{0};
  std::atomic<uint8_t> closed_remote{0};
  std::atomic<uint8_t> closed_called{0};
  std::atomic<uint8_t> closed_memory{0};
  std::atomic<uint8_t> bNeedRelayServer{0};
  std::atomic<uint8_t> connect_break{0};
  uint8_t nDRWAlgoRemoted = 0;
  std::atomic<uint32_t> relay_port_tick{0};
  int32_t nSendInterval_ms = 0;
  uint32_t last_send_tick = 0;
  std::thread hthread_recv_proto;
  std::thread thread_recv_drw;
  std::thread thread_send_drw;
  sockaddr_in P2PAddr[3]{};
  sockaddr_in RLYAddr{};
  std::atomic<int8_t> P2PReqResult{1};
  std::atomic<int8_t> LoginResult{1};
  std::atomic<int8_t> RLYReqResult{0};
  // Relays named by the servers' lists (greeted), and the relay a server
  // told this session to meet at: relay answers count only from these. A
  // list fills at most one datagram.
  static constexpr int kMaxRelays = (PPPP_MAX_PACKET_SIZE - 8) / 16;
  sockaddr_in relays[kMaxRelays]{};
  int relay_count = 0;
  sockaddr_in RlyToAddr{};
  // Names the connect attempt that holds the slot, so a late break for an
  // earlier attempt cannot reach a later one in the same slot.
  uint32_t attempt = 0;
  char prefix[8] = {};
  char DID[64] = {};
  uint32_t number = 0;
  uint32_t MagicWord = 0;
  // Bumped each time the slot is freed, so a stale handle holder can tell.
  uint32_t generation = 0;
  // Set by the one close that claimed the session.
  bool closing = false;
  Channel ch[kChannels];

  // Zeroes the record for a new session (skt kept) and sets the "no answer
  // yet" results. Threads must have been joined.
  void Reset();
};

// The super-device relay. Identity and addresses belong to its thread once
// it runs; the state and the switch are polled by it.
struct SuperDeviceInfo {
  std::atomic<uint8_t> share_bandwidth{0};
  std::atomic<int> state{0};  // 0 idle, 1 logging in, 2 relaying, 3 stopping
  int skt = -1;
  sockaddr_in device_addr{};
  sockaddr_in client_addr{};
  sockaddr_in public_addr{};
  uint32_t MagicWord = 0;
  char prefix[8] = {};
  char DID[64] = {};
  uint32_t number = 0;
  char peer_prefix[8] = {};
  char peer_DID[64] = {};
  uint32_t peer_number = 0;
  std::thread thread;
};

extern std::mutex TheLock;
extern std::mutex g_lockDetectIpv4_6;
extern std::mutex g_lockWrite;
// A session the operations may use: its socket open and its set-up over.
// Under TheLock.
inline bool SessionOpen(const Session& s) { return s.skt >= 0 && !s.in_setup; }

// Wakes every reader of the session (each waits on its channel's
// `readable`), when the session ends or its slot is freed. Any thread.
void WakeReaders(Session& s);

extern std::atomic<uint8_t> gFlagInitialized;
extern std::atomic<uint8_t> gFlagUserBreakConnect;
extern std::atomic<uint8_t> gFlagUserBreakListen;
extern std::atomic<int32_t> gListenTimeOut;
extern hashmap_map* gMapServer;  // under TheLock
extern std::atomic<int32_t> gLastNetDetectTime;
extern std::atomic<int32_t> gLastSuccessLoginTime;
// Slot states under TheLock. Never destroyed: a process may end with
// sessions open, and their threads must not meet a destroyed table.
extern Session* const gSession;
extern int gLastHandle;  // under TheLock
extern std::atomic<int32_t> g_nDifWhenMultiDevsOnce;
extern std::atomic<int32_t> gLanMReqSerchListening_count;
extern std::atomic<uint32_t> gAttemptCounter;
extern SuperDeviceInfo gSDevInfo;
extern std::string gCRCKey;

// gNetInfo, read and written whole under its own leaf lock.
st_PPPP_NetStatus GetNetInfo();
void SetNetInfoLanIP(const char* lan_ip);
void SetNetInfoNATType(uint8_t nat_type);
void ResetNetInfoAddresses();

// Port policy: 0 and stores both, or -5 when max - min is below 64.
int SetUdpPortRange(uint16_t min_port, uint16_t max_port);
// Back to no range (random ports), for tests.
void ClearUdpPortRange();
// Next port of the range, or 0 without a range.
uint16_t SelectOneAtRange();

// Wall-clock seconds.
int32_t NowSeconds();

// Server strings and names.
int parseServString(const char* server_string, char names[3][kServerNameChars + 1], void* unused);
int PPPP___ResolveHostName(const char* name, sockaddr_in* addr);
// Copies the three server addresses registered for did (takes TheLock):
// false, out untouched, when there is no record.
bool CopyServerAddrs(const char* did, sockaddr_in out[3]);

// Device-id text.
void PPPP__DIDFormat(const char* source, char* destination);
int PPPP__CheckValidDID(const char* text);
void PPPP___Dump_Session_Info(int handle);

// Network detection from a fresh socket on port (0 = choose) against three servers.
int PPPP__DoNetWorkDetect(st_PPPP_NetStatus* net, uint16_t port, const sockaddr_in servers[3]);

}  // namespace norvale::p2p
