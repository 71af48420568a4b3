/*
 * Shared steps of connect and listen: a count of running set-ups that de-initialisation can stop
 * and wait on, opening and binding the session socket, pacing, and turning a reserved slot into an
 * open session. A set-up holds a SetupScope for its whole run. StopSetupsAndWait sets the stopping
 * flag, which refuses new scopes and shows through SetupsStopping, then waits for the count to
 * reach zero. A slot is given its socket, role and servers by ArmSession and ends in FinishSetup,
 * which either closes and frees it or starts its channel threads and clears in_setup.
 */
#include "p2p/session_setup.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>

#include <arpa/inet.h>
#include <unistd.h>

#include "p2p/library_state.h"
#include "p2p/net_utils.h"
#include "p2p/proto_thread.h"
#include "p2p/reliable_channel.h"
#include "p2p/session_ops.h"

namespace norvale::p2p {
namespace {
constexpr int kBindAttempts = 1000;
constexpr int32_t kDetectAgeS = 86400;

std::mutex g_setup_lock;
std::condition_variable g_setups_done;
int g_setups_running = 0;  // under g_setup_lock
std::atomic<bool> g_setups_stopping{false};
}  // namespace

SetupScope::SetupScope() {
  std::lock_guard lock(g_setup_lock);
  // The check and the increment share g_setup_lock with StopSetupsAndWait, so once stopping is set
  // no scope can enter after the waiter has read the count.
  if (gFlagInitialized.load() == 0 || g_setups_stopping.load()) return;
  ++g_setups_running;
  entered_ = true;
}

SetupScope::~SetupScope() {
  if (!entered_) return;
  std::lock_guard lock(g_setup_lock);
  // The last scope to leave wakes StopSetupsAndWait.
  if (--g_setups_running == 0) g_setups_done.notify_all();
}

bool SetupsStopping() { return g_setups_stopping.load(); }

void StopSetupsAndWait() {
  std::unique_lock lock(g_setup_lock);
  g_setups_stopping = true;
  // Waits with the lock released until the count is zero; stopping stays set until AllowSetups
  // clears it.
  g_setups_done.wait(lock, [] { return g_setups_running == 0; });
}

void AllowSetups() {
  std::lock_guard lock(g_setup_lock);
  g_setups_stopping = false;
}

int BindSessionPort(int skt, uint16_t port, const std::atomic<uint8_t>* break_flag) {
  if (port != 0) return socket_bind(skt, port, nullptr);
  const bool has_range = SelectOneAtRange() != 0;
  // The generator is seeded only for the random case; with a range each attempt takes the next
  // port from SelectOneAtRange.
  if (!has_range) pppp_srand(getTickCount_ns());
  for (int attempt = 0; attempt < kBindAttempts; ++attempt) {
    if (break_flag != nullptr && break_flag->load() != 0) return -1;
    // Random ports are 10000 + rand % 20000, so 10000 to 29999; for example rand 45123 gives 5123
    // and port 15123.
    const uint16_t p = has_range ? SelectOneAtRange() : static_cast<uint16_t>(10000 + pppp_rand() % 20000);
    if (socket_bind(skt, p, nullptr) >= 0) return p;
  }
  return -1;
}

int OpenSessionSocket(uint16_t port, bool reuse, const std::atomic<uint8_t>* break_flag, int* skt) {
  const int s = socket_setup();
  if (s < 0) return -1;
  const int on = 1;
  setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
  if (reuse) setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  const int bound = BindSessionPort(s, port, break_flag);
  if (bound < 0) {
    close(s);
    return -2;
  }
  *skt = s;
  return bound;
}

void PaceSleep(const NetSettings& settings, uint32_t ms) {
  if (settings.tick_sleep) {
    settings.tick_sleep(ms);
  } else {
    mSecSleep(ms);
  }
}

void FillLocalAddresses(int handle, uint16_t port) {
  // The network info is read before TheLock is taken, so GetNetInfo runs without the session lock
  // held.
  const st_PPPP_NetStatus net = GetNetInfo();
  std::lock_guard lock(TheLock);
  Session& s = gSession[handle];
  s.MyLocalAddr = MakeAddr(net.MyLanIP, port);
  s.MyWanAddr = MakeAddr(net.MyWanIP, port);
}

void ArmSession(int handle, int skt, uint16_t port, uint8_t role, const sockaddr_in servers[3]) {
  FillLocalAddresses(handle, port);
  std::lock_guard lock(TheLock);
  Session& s = gSession[handle];
  s.skt = skt;
  s.bCorD = role;
  for (int i = 0; i < 3; ++i) s.P2PAddr[i] = servers[i];
}

int DetectIfStale(uint16_t port, const sockaddr_in servers[3], bool exclusive) {
  // With exclusive, the flag at 1 means no other connect's detection is running; it is held at 0
  // during the detection and restored to 1 after, so a concurrent connect returns 0 instead of
  // starting a second one.
  if (exclusive && g_nDifWhenMultiDevsOnce.load() != 1) return 0;
  const int32_t last = gLastNetDetectTime.load();
  // A detection at most 86400 s old counts as fresh; at 86401 s, or with none recorded (0), a new
  // one runs.
  if (last != 0 && NowSeconds() - last <= kDetectAgeS) return 0;
  if (exclusive) g_nDifWhenMultiDevsOnce = 0;
  st_PPPP_NetStatus net{};
  const int rc = PPPP__DoNetWorkDetect(&net, port, servers);
  if (exclusive) g_nDifWhenMultiDevsOnce = 1;
  return rc;
}

bool StartProtoThread(int handle) {
  try {
    // std::thread throws system_error when no thread can be started; that becomes false.
    gSession[handle].hthread_recv_proto = std::thread(PPPP_thread_recv_Proto, handle);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void StopProtoThread(int handle) {
  Session& s = gSession[handle];
  // The exit flag is set before the join so the thread's loop can see it and return; joinable
  // skips a thread never started or already joined.
  s.bExit_recv_proto = 1;
  if (s.hthread_recv_proto.joinable()) s.hthread_recv_proto.join();
}

int EstablishSession(int handle) {
  Session& s = gSession[handle];
  PPPP___Dump_Session_Info(handle);
  {
    std::lock_guard lock(TheLock);
    // Stop cleared and every channel reset under TheLock before the threads start, so they begin
    // on empty lists.
    s.stop = 0;
    for (Channel& c : s.ch) c.Reset();
  }
  const bool started = StartChannelThreads(s);
  {
    // Only now may a close or a de-initialisation take the session.
    std::lock_guard lock(TheLock);
    s.in_setup = false;
  }
  if (!started) {
    // in_setup is already false here, so the close may take the session with its socket and
    // threads.
    PPPP_ForceClose(handle);
    return ERROR_PPPP_FAIL_TO_CREATE_THREAD;
  }
  return handle;
}

void DropSlot(int handle) {
  int skt;
  {
    std::lock_guard lock(TheLock);
    skt = gSession[handle].skt;
    // skt becomes -2 under the lock before the close, so the slot never shows a closed socket
    // number; FreeSlot then sets it to -1.
    gSession[handle].skt = -2;
  }
  if (skt >= 0) close(skt);
  FreeSlot(handle);
}

int FinishSetup(int handle, int result) {
  if (result < 0) {
    DropSlot(handle);
    return result;
  }
  return EstablishSession(handle);
}

}  // namespace norvale::p2p
