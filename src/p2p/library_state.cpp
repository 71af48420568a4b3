/*
 * Defines the process-wide globals declared in the header and the reset routines for a session
 * record and its channels. Network info and the UDP port range live in file-local state, each
 * behind its own mutex, and are reached only through the accessor functions here. SelectOneAtRange
 * keeps a cursor, gP2PPort, that steps through the configured range and wraps back to its start.
 */
#include "p2p/library_state.h"

#include <cstring>
#include <ctime>

namespace norvale::p2p {

std::mutex TheLock;
std::mutex g_lockDetectIpv4_6;
std::mutex g_lockWrite;

std::atomic<uint8_t> gFlagInitialized{0};
std::atomic<uint8_t> gFlagUserBreakConnect{0};
std::atomic<uint8_t> gFlagUserBreakListen{0};
std::atomic<int32_t> gListenTimeOut{0};
hashmap_map* gMapServer = nullptr;
std::atomic<int32_t> gLastNetDetectTime{0};
std::atomic<int32_t> gLastSuccessLoginTime{0};
// Allocated with new and never deleted, as the header requires.
Session* const gSession = new Session[kMaxSessions];
int gLastHandle = 0;
std::atomic<int32_t> g_nDifWhenMultiDevsOnce{1};
std::atomic<int32_t> gLanMReqSerchListening_count{-1};
std::atomic<uint32_t> gAttemptCounter{0};
SuperDeviceInfo gSDevInfo;
std::string gCRCKey;

namespace {

std::mutex g_net_info_lock;
st_PPPP_NetStatus g_net_info = {0, 0, 0, 0, "0.0.0.0", "0.0.0.0"};

std::mutex g_port_lock;
uint16_t gP2PPort = 0;
uint16_t g_port_min = 0;
uint16_t g_port_max = 0;

void CopyAddrText(char* field, const char* text) {
  std::memset(field, 0, 16);
  if (text != nullptr) std::memcpy(field, text, strnlen(text, 15));
}

}  // namespace

void Channel::Reset() {
  // All four block lists of the channel are emptied, along with the sequence counters and partial
  // blocks.
  for (BlockList* l : {&LL_Pending, &LL_ToSend, &LL_Sent, &LL_Recv}) l->Init(kIndexSpace);
  next_write = next_read = 0;
  write_fill = read_size = read_pos = 0;
  ack_count = 0;
  SlidWindowSize = 0;
  gap_clock_s = 0;
}

void WakeReaders(Session& s) {
  for (Channel& c : s.ch) c.readable.notify_all();
}

// skt, in_setup, generation and the thread objects are not touched here.
void Session::Reset() {
  RemoteAddr = MyLocalAddr = MyWanAddr = sockaddr_in{};
  ConnectTime = 0;
  bCorD = Mode = 0;
  bExit_recv_proto = 0;
  stop = 0;
  bSessionReady = 0;
  closed_timeout = closed_remote = closed_called = closed_memory = 0;
  bNeedRelayServer = 0;
  connect_break = 0;
  nDRWAlgoRemoted = 0;
  relay_port_tick = 0;
  nSendInterval_ms = 0;
  last_send_tick = 0;
  for (auto& a : P2PAddr) a = sockaddr_in{};
  RLYAddr = sockaddr_in{};
  P2PReqResult = 1;
  LoginResult = 1;
  RLYReqResult = 0;
  for (auto& r : relays) r = sockaddr_in{};
  relay_count = 0;
  RlyToAddr = sockaddr_in{};
  attempt = 0;
  std::memset(prefix, 0, sizeof(prefix));
  std::memset(DID, 0, sizeof(DID));
  number = 0;
  MagicWord = 0;
  closing = false;
  for (Channel& c : ch) c.Reset();
}

st_PPPP_NetStatus GetNetInfo() {
  std::lock_guard lock(g_net_info_lock);
  return g_net_info;
}

void SetNetInfoLanIP(const char* lan_ip) {
  std::lock_guard lock(g_net_info_lock);
  CopyAddrText(g_net_info.MyLanIP, lan_ip);
}

void SetNetInfoNATType(uint8_t nat_type) {
  std::lock_guard lock(g_net_info_lock);
  g_net_info.NATType = nat_type;
}

void ResetNetInfoAddresses() {
  std::lock_guard lock(g_net_info_lock);
  CopyAddrText(g_net_info.MyLanIP, "0.0.0.0");
  CopyAddrText(g_net_info.MyWanIP, "0.0.0.0");
}

int SetUdpPortRange(uint16_t min_port, uint16_t max_port) {
  // The difference is taken in int so that a max below min comes out negative instead of wrapping:
  // 1000 to 1063 gives 63 and is refused.
  if (static_cast<int>(max_port) - static_cast<int>(min_port) < 64) return ERROR_PPPP_INVALID_PARAMETER;
  std::lock_guard lock(g_port_lock);
  g_port_min = min_port;
  g_port_max = max_port;
  return 0;
}

void ClearUdpPortRange() {
  std::lock_guard lock(g_port_lock);
  g_port_min = g_port_max = gP2PPort = 0;
}

// Round robin: with a range of 5000 to 5100, the first call gives 5000, each later call gives one
// more, and the call after 5100 gives 5000 again.
uint16_t SelectOneAtRange() {
  std::lock_guard lock(g_port_lock);
  if (g_port_min == 0 && g_port_max == 0) return 0;
  // A minimum of 0 is treated as 1, so port 0 is never returned while a range is set.
  const uint16_t first = g_port_min == 0 ? 1 : g_port_min;
  if (gP2PPort == 0 || gP2PPort >= g_port_max) {
    gP2PPort = first;
  } else {
    gP2PPort++;
  }
  return gP2PPort;
}

// time() is truncated to 32 bits, and differences between two such values give elapsed seconds.
int32_t NowSeconds() { return static_cast<int32_t>(std::time(nullptr)); }

}  // namespace norvale::p2p
