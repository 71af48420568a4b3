/*
 * Applies per-socket test impairments kept in a map under one mutex, each socket with its own
 * seeded generator and its own queue of held datagrams. Send draws drop, duplicate and truncate
 * and then calls sendto directly. Receive may hold an incoming datagram for a fixed delay plus a
 * random reorder time, and TakeDue later returns held datagrams whose tick has come. The atomic
 * g_any lets callers skip the shim when no socket is impaired.
 */
#include "p2p/impairment.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <vector>

#include <sys/socket.h>

#include "p2p/net_utils.h"

namespace norvale::p2p {
namespace {

struct Held {
  uint32_t due_tick;
  std::vector<uint8_t> bytes;
  sockaddr_in from;
};

struct State {
  Impairment config;
  std::mt19937 rng;
  // Hold keeps the queue sorted, so only the front needs checking for due time.
  std::deque<Held> held;  // in due order
  // A probability of zero or below returns false without drawing, so it consumes nothing from the
  // generator.
  bool Roll(double p) { return p > 0 && std::uniform_real_distribution<double>(0, 1)(rng) < p; }
};

std::mutex g_mutex;
std::map<int, State> g_states;
std::atomic<bool> g_any{false};

void Hold(State& st, Held h) {
  auto it = st.held.begin();
  while (it != st.held.end() && static_cast<int32_t>(it->due_tick - h.due_tick) <= 0) ++it;
  st.held.insert(it, std::move(h));
}

}  // namespace

void SetImpairment(int skt, const Impairment& impairment) {
  std::lock_guard lock(g_mutex);
  // operator[] creates the state when absent. Reseeding and clearing the queue make a run repeat
  // from the seed, and datagrams still held are discarded.
  State& st = g_states[skt];
  st.config = impairment;
  st.rng.seed(impairment.seed);
  st.held.clear();
  g_any = true;
}

void ClearImpairment(int skt) {
  std::lock_guard lock(g_mutex);
  g_states.erase(skt);
  // The fast path turns off only when the last impaired socket is cleared.
  g_any = !g_states.empty();
}

namespace impairment_internal {

bool Any() { return g_any.load(std::memory_order_relaxed); }

int Send(int skt, const uint8_t* buf, size_t len, const sockaddr* dest, socklen_t dest_len) {
  bool drop = false, twice = false, cut = false;
  {
    std::lock_guard lock(g_mutex);
    auto it = g_states.find(skt);
    if (it != g_states.end()) {
      State& st = it->second;
      drop = st.Roll(st.config.drop);
      twice = st.Roll(st.config.duplicate);
      // Truncation needs more than one byte, so a truncated datagram is never empty.
      cut = st.Roll(st.config.truncate) && len > 1;
    }
  }
  // A dropped datagram still reports the full length, as though it had been sent.
  if (drop) return static_cast<int>(len);
  const size_t out_len = cut ? len - 1 : len;
  const ssize_t n = sendto(skt, buf, out_len, MSG_NOSIGNAL, dest, dest_len);
  if (twice) sendto(skt, buf, out_len, MSG_NOSIGNAL, dest, dest_len);
  // The caller sees the requested length even when a byte was cut or a copy was duplicated.
  return n < 0 ? -1 : static_cast<int>(len);
}

int TakeDue(const int* skts, int count, int* chosen, uint8_t* buf, size_t capacity, sockaddr_in* from,
            uint32_t* wait_ms) {
  std::lock_guard lock(g_mutex);
  const uint32_t now = getTickCount();
  for (int i = 0; i < count; ++i) {
    auto it = g_states.find(skts[i]);
    if (it == g_states.end() || it->second.held.empty()) continue;
    Held& h = it->second.held.front();
    // The signed value keeps tick wrap from making a due datagram look far in the future.
    const int32_t until = static_cast<int32_t>(h.due_tick - now);
    if (until > 0) {
      if (static_cast<uint32_t>(until) < *wait_ms) *wait_ms = static_cast<uint32_t>(until);
      continue;
    }
    const size_t n = std::min(capacity, h.bytes.size());
    // The whole buffer is zeroed, and a held datagram longer than capacity is cut to capacity.
    std::memset(buf, 0, capacity);
    std::memcpy(buf, h.bytes.data(), n);
    if (from != nullptr) *from = h.from;
    if (chosen != nullptr) *chosen = skts[i];
    it->second.held.pop_front();
    return static_cast<int>(n);
  }
  return 0;
}

int Receive(int skt, const uint8_t* buf, int size, const sockaddr_in& from) {
  std::lock_guard lock(g_mutex);
  auto it = g_states.find(skt);
  if (it == g_states.end()) return size;
  State& st = it->second;
  uint32_t hold_ms = st.config.delay_ms;
  // The reorder time comes on top of the fixed delay: with a delay of 0 and a successful roll, the
  // datagram is held for 1 to 20 ms.
  if (st.Roll(st.config.reorder)) hold_ms += 1 + std::uniform_int_distribution<uint32_t>(0, 19)(st.rng);
  if (hold_ms == 0) return size;
  Hold(st, Held{getTickCount() + hold_ms, std::vector<uint8_t>(buf, buf + size), from});
  return 0;
}

}  // namespace impairment_internal
}  // namespace norvale::p2p
