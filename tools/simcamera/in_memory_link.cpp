/*
 * Joins a client and a camera through one mutex, one condition variable and a map of sessions
 * keyed by handle. A camera's listen publishes its id in listening_. A client's connect waits for
 * it, opens the next handle and parks it in accepted_ until the listen takes it. Bytes then move
 * through per-channel deques. The client writes to the device bare (or, via send, behind a 4-byte
 * length-and-kind prefix), and recvWithChannel expects that same prefix on what the device writes.
 * Each close only sets its own side's flag.
 */
#include "simcamera/in_memory_link.h"

#include <algorithm>
#include <chrono>

namespace norvale::simcamera {
namespace {
constexpr int kNoSession = -11;
constexpr int kClosedByPeer = -12;
constexpr int kTimeout = -3;
constexpr int kOffline = -6;
constexpr int kConnectBroken = -19;
constexpr int kListenBroken = -16;
constexpr int kBadParameter = -5;
}  // namespace

InMemoryLink::InMemoryLink(int connectWait_ms) : connectWait_ms_(connectWait_ms) {}

InMemoryLink::Session* InMemoryLink::find(int handle) {
  auto it = sessions_.find(handle);
  return it == sessions_.end() ? nullptr : &it->second;
}

// Moves at most size bytes off the front of q: a 10-byte queue read with size 4 gives 4 and keeps
// 6.
int InMemoryLink::take(std::deque<uint8_t>& q, uint8_t* buffer, int size) {
  const int n = std::min(size, static_cast<int>(q.size()));
  std::copy_n(q.begin(), n, buffer);
  q.erase(q.begin(), q.begin() + n);
  return n;
}

int InMemoryLink::connect(const char* deviceId, uint32_t, const char*) {
  std::unique_lock l(m_);
  const std::string id = deviceId;
  // Marking the id lets connectBreakBy break only connects that are actually waiting.
  connecting_.insert(id);
  const bool found = cv_.wait_for(l, std::chrono::milliseconds(connectWait_ms_), [&] {
    return broken_.count(id) > 0 || (listening_.count(id) > 0 && accepted_.count(id) == 0);
  });
  connecting_.erase(id);
  // A break wins even when a listener appeared during the same wait.
  if (broken_.erase(id) > 0) return kConnectBroken;
  if (!found) return kOffline;
  // Handles count up from 0, so next_ is also the number of connects that succeeded.
  const int h = next_++;
  sessions_[h].deviceId = id;
  // Removing the id from listening_ means another connect cannot match until the camera listens
  // again; the notify wakes that listen.
  listening_.erase(id);
  accepted_[id] = h;
  cv_.notify_all();
  return h;
}

int InMemoryLink::connectBreakBy(const char* deviceId) {
  std::lock_guard l(m_);
  // A break for an id nobody is connecting to is dropped, so it cannot cut short a later connect.
  if (connecting_.count(deviceId)) broken_.insert(deviceId);
  cv_.notify_all();
  return 0;
}

int InMemoryLink::sessionMode(int handle) {
  std::lock_guard l(m_);
  return find(handle) ? 0 : kNoSession;
}

int InMemoryLink::readable(int handle, uint8_t channel) {
  std::lock_guard l(m_);
  Session* s = find(handle);
  // A channel above 1 is reported as no session; after the device closed this gives -12 even while
  // bytes are still queued.
  if (!s || s->clientClosed || channel > 1) return kNoSession;
  if (s->deviceClosed) return kClosedByPeer;
  return static_cast<int>(s->toClient[channel].size());
}

int InMemoryLink::read(int handle, uint8_t* buffer, int* size) {
  std::lock_guard l(m_);
  Session* s = find(handle);
  // Takes whatever bytes channel 0 holds, without waiting and without looking for a prefix; *size
  // is the room on entry.
  if (!s || s->clientClosed) return kNoSession;
  *size = take(s->toClient[0], buffer, *size);
  return 0;
}

int InMemoryLink::send(int handle, const uint8_t* data, int size, uint8_t kind) {
  std::lock_guard l(m_);
  Session* s = find(handle);
  if (!s || s->clientClosed) return kNoSession;
  if (s->deviceClosed) return kClosedByPeer;
  auto& q = s->toDevice[0];
  // Kinds 0 and 1 get the prefix recvWithChannel parses, a three-byte little-endian length then
  // the kind: 300 bytes of kind 1 go in as 44, 1, 0, 1. Other kinds go in bare.
  if (kind == 0 || kind == 1) {
    const uint8_t prefix[4] = {uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), kind};
    q.insert(q.end(), prefix, prefix + 4);
  }
  q.insert(q.end(), data, data + size);
  cv_.notify_all();
  return size;
}

int InMemoryLink::sendWithChannel(int handle, uint8_t channel, const uint8_t* data, int size) {
  if (channel > 1) return kBadParameter;
  std::lock_guard l(m_);
  Session* s = find(handle);
  if (!s || s->clientClosed) return kNoSession;
  if (s->deviceClosed) return kClosedByPeer;
  s->toDevice[channel].insert(s->toDevice[channel].end(), data, data + size);
  cv_.notify_all();
  return size;
}

int InMemoryLink::recvWithChannel(int handle, uint8_t channel, uint8_t* buffer, int* size, int timeout_ms,
                                  uint8_t* kind) {
  if (channel > 1 || !buffer || !size) return kBadParameter;
  std::unique_lock l(m_);
  // One prefixed packet: wait until the whole of it is there.
  auto complete = [&](Session& s) {
    auto& q = s.toClient[channel];
    if (q.size() < 4) return false;
    const size_t length = q[0] | (q[1] << 8) | (q[2] << 16);
    return q.size() >= 4 + length;
  };
  Session* s = find(handle);
  if (!s || s->clientClosed) return kNoSession;
  cv_.wait_for(l, std::chrono::milliseconds(timeout_ms), [&] { return s->deviceClosed || complete(*s); });
  // A complete packet is still delivered after the device closed; -12 comes only when none is
  // left, otherwise the wait timed out.
  if (!complete(*s)) return s->deviceClosed ? kClosedByPeer : kTimeout;
  auto& q = s->toClient[channel];
  const int length = q[0] | (q[1] << 8) | (q[2] << 16);
  // A packet larger than the buffer stays whole in the queue, prefix included, so a later call
  // with more room can take it.
  if (length > *size) return -23;
  if (kind) *kind = q[3];
  q.erase(q.begin(), q.begin() + 4);
  *size = take(q, buffer, length);
  return *size;
}

int InMemoryLink::close(int handle) {
  std::lock_guard l(m_);
  Session* s = find(handle);
  if (!s || s->clientClosed) return kNoSession;
  s->clientClosed = true;
  cv_.notify_all();
  return 0;
}

int InMemoryLink::sessionsOpened() {
  std::lock_guard l(m_);
  return next_;
}

int InMemoryLink::DeviceEnd::listen(const char* deviceId, int timeout_ms) {
  std::unique_lock l(link_.m_);
  const std::string id = deviceId;
  // Snapshot of the break counter: only a listenBreak made after this listen began ends it.
  const int breaks = link_.listenBreaks_;
  link_.listening_.insert(id);
  link_.cv_.notify_all();
  link_.cv_.wait_for(l, std::chrono::milliseconds(timeout_ms),
                     [&] { return link_.accepted_.count(id) > 0 || link_.listenBreaks_ != breaks; });
  auto it = link_.accepted_.find(id);
  // On time-out or break the id is withdrawn, so no connect pairs with a camera that stopped
  // listening; a session accepted at the same moment is still returned.
  if (it == link_.accepted_.end()) {
    link_.listening_.erase(id);
    return link_.listenBreaks_ != breaks ? kListenBroken : kTimeout;
  }
  const int h = it->second;
  // Taking the entry out of accepted_ lets the next connect for the id go ahead once the camera
  // listens again.
  link_.accepted_.erase(it);
  return h;
}

void InMemoryLink::DeviceEnd::listenBreak() {
  std::lock_guard l(link_.m_);
  ++link_.listenBreaks_;
  link_.cv_.notify_all();
}

int InMemoryLink::DeviceEnd::read(int handle, uint8_t channel, uint8_t* buffer, int* size, int timeout_ms) {
  if (channel > 1 || !buffer || !size) return kBadParameter;
  std::unique_lock l(link_.m_);
  Session* s = link_.find(handle);
  if (!s || s->deviceClosed) return kNoSession;
  link_.cv_.wait_for(l, std::chrono::milliseconds(timeout_ms),
                     [&] { return s->clientClosed || !s->toDevice[channel].empty(); });
  // Bytes the client sent before closing are still handed out, and -12 comes only once the queue
  // is empty; a plain time-out returns 0 with *size set to 0.
  if (s->toDevice[channel].empty() && s->clientClosed) return kClosedByPeer;
  *size = take(s->toDevice[channel], buffer, *size);
  return 0;
}

int InMemoryLink::DeviceEnd::write(int handle, uint8_t channel, const uint8_t* data, int size) {
  if (channel > 1) return kBadParameter;
  std::lock_guard l(link_.m_);
  Session* s = link_.find(handle);
  if (!s || s->deviceClosed) return kNoSession;
  if (s->clientClosed) return kClosedByPeer;
  s->toClient[channel].insert(s->toClient[channel].end(), data, data + size);
  return size;
}

int InMemoryLink::DeviceEnd::close(int handle) {
  std::lock_guard l(link_.m_);
  Session* s = link_.find(handle);
  if (!s || s->deviceClosed) return kNoSession;
  // Only the device's flag is set and the session stays in the map, so the client's calls on the
  // handle can report -12.
  s->deviceClosed = true;
  link_.cv_.notify_all();
  return 0;
}

}  // namespace norvale::simcamera
