/*
 * Stands in for the session transport so the session library can be tested without a network.
 * connect() hands out integer handles into a map of Session records. The client's read() drains a
 * session's channel-0 toClient queue, and send() or sendWithChannel() append to fromClient. The
 * test plays the camera: it fills toClient with push() and inspects fromClient with sent() or
 * waitSent(). One mutex guards all state, and one condition variable is notified on connect,
 * break, send() and close so that a blocked connect() and the wait helpers wake up. Tests script
 * dial outcomes beforehand through connectResult, blockUntilBreak and maxRead.
 */
#pragma once
// An in-memory session transport: each connect makes a session whose
// channels are byte queues, and the test plays the camera's side.

#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "session/app/session_transport.h"
#include "session/wire/device_wire.h"

namespace norvale::session::test {

class FakeSessionTransport : public SessionTransport {
 public:
  // The two arrays are indexed by channel number and hold four channels each; read() and push()
  // use only channel 0.
  struct Session {
    std::string deviceId;
    std::deque<uint8_t> toClient[4];
    std::vector<uint8_t> fromClient[4];
    int readableError = 0;  // when non-zero, readable() answers it
    bool closed = false;
    // Returned as-is by sessionMode(); nothing shown here sets it, so it stays 0.
    int relay = 0;
  };

  // What connect() does for a device id: a negative code, or 0 to open a session.
  std::map<std::string, int> connectResult;
  // A dial to one of these ids fails with -19 and opens no session, but only after
  // connectBreakBy() has named that id.
  std::set<std::string> blockUntilBreak;  // connect waits for a break once it has started
  // Every id passed to connectBreakBy(), in call order, whether or not a dial was in progress at
  // the time.
  std::vector<std::string> breaks;
  int maxRead = 1 << 30;  // caps one read(), to split packets across reads

  int initialize() override { return 0; }
  int deinitialize() override { return 0; }
  uint32_t apiVersion() override { return 0x03000900; }
  int setServInfo(const char*, const char*) override { return 0; }

  // Marks the id as connecting and notifies before it might block, so waitConnecting() can see the
  // dial. Handles count up from 0 and are used only by dials that succeed.
  int connect(const char* id, uint32_t, const char*) override {
    std::unique_lock l(m_);
    connecting_.insert(id);
    cv_.notify_all();
    if (blockUntilBreak.count(id)) {
      // The wait releases m_, which lets connectBreakBy() take the lock and mark the id broken.
      cv_.wait(l, [&] { return broken_.count(id) > 0; });
      // Clearing the mark means a later blocked dial to the same id needs a fresh break.
      broken_.erase(id);
      connecting_.erase(id);
      return -19;
    }
    connecting_.erase(id);
    // Ids missing from connectResult connect, and so does any scripted value of 0 or more; only
    // negative values come back as failures.
    const int r = connectResult.count(id) ? connectResult[id] : 0;
    if (r < 0) return r;
    const int h = next_++;
    sessions_[h].deviceId = id;
    cv_.notify_all();
    return h;
  }
  int connectBreakBy(const char* id) override {
    std::lock_guard l(m_);
    breaks.push_back(id);
    if (connecting_.count(id)) broken_.insert(id);  // only a dial in progress can be broken
    cv_.notify_all();
    return 0;
  }
  int sessionMode(int h) override {
    std::lock_guard l(m_);
    // -11 for an unknown handle, the same code readable() gives for a missing or closed session.
    return sessions_.count(h) ? sessions_[h].relay : -11;
  }
  int readable(int h, uint8_t ch) override {
    std::lock_guard l(m_);
    auto it = sessions_.find(h);
    if (it == sessions_.end() || it->second.closed) return -11;
    // An injected error wins over the queue size, but not over a closed or unknown session.
    if (it->second.readableError) return it->second.readableError;
    return static_cast<int>(it->second.toClient[ch].size());
  }
  // Copies min(capacity, queued, maxRead) bytes and writes that count back through size. For
  // example, capacity 100 with 10 bytes queued and maxRead 4 gives 4. It returns 0 even when
  // nothing was read.
  int read(int h, uint8_t* buf, int* size) override {
    std::lock_guard l(m_);
    auto& q = sessions_[h].toClient[0];
    const int n = std::min({*size, static_cast<int>(q.size()), maxRead});
    for (int i = 0; i < n; ++i) {
      buf[i] = q.front();
      q.pop_front();
    }
    *size = n;
    return 0;
  }
  int send(int h, const uint8_t* data, int size, uint8_t kind) override {
    std::lock_guard l(m_);
    auto& s = sessions_[h];
    if (s.closed) return -11;
    if (kind == 0 || kind == 1) {
      // Kinds 0 and 1 are stored with a four-byte prefix: the size in three little-endian bytes,
      // then the kind. A 52-byte send therefore records 0x34, 0, 0, kind before the data. Other
      // kinds are stored bare.
      const uint8_t prefix[4] = {uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), kind};
      s.fromClient[0].insert(s.fromClient[0].end(), prefix, prefix + 4);
    }
    s.fromClient[0].insert(s.fromClient[0].end(), data, data + size);
    cv_.notify_all();
    // The return value is the data size, not counting the prefix.
    return size;
  }
  // Unlike send(), this adds no prefix, ignores the closed flag and notifies nobody.
  int sendWithChannel(int h, uint8_t ch, const uint8_t* data, int size) override {
    std::lock_guard l(m_);
    auto& s = sessions_[h];
    s.fromClient[ch].insert(s.fromClient[ch].end(), data, data + size);
    return size;
  }
  int recvWithChannel(int, uint8_t, uint8_t*, int*, int, uint8_t*) override { return -3; }
  int close(int h) override {
    std::lock_guard l(m_);
    // The record stays in the map, so sent() and isClosed() still answer afterwards and readable()
    // reports -11.
    sessions_[h].closed = true;
    ++closes_;
    cv_.notify_all();
    return 0;
  }
  int testStart(void*, void*) override { return 0; }
  int testStop() override { return 0; }

  // Camera side.
  void push(int h, const std::vector<uint8_t>& bytes) {
    std::lock_guard l(m_);
    auto& q = sessions_[h].toClient[0];
    q.insert(q.end(), bytes.begin(), bytes.end());
  }
  void setReadableError(int h, int code) {
    std::lock_guard l(m_);
    sessions_[h].readableError = code;
  }
  // Returns a copy of the channel's bytes, including the prefixes that send() added.
  std::vector<uint8_t> sent(int h, int ch = 0) {
    std::lock_guard l(m_);
    return sessions_[h].fromClient[ch];
  }
  // Waits until the client has sent at least `n` bytes on channel 0 of session h.
  bool waitSent(int h, size_t n) {
    std::unique_lock l(m_);
    // Returns false if five seconds pass without the count being reached; the predicate is checked
    // again on each notify.
    return cv_.wait_for(l, std::chrono::seconds(5), [&] { return sessions_[h].fromClient[0].size() >= n; });
  }
  bool waitConnecting(const std::string& id) {
    std::unique_lock l(m_);
    // A connect() that does not block inserts and erases its id without ever releasing the lock,
    // so only dials held by blockUntilBreak are ever seen here.
    return cv_.wait_for(l, std::chrono::seconds(5), [&] { return connecting_.count(id) > 0; });
  }
  bool isClosed(int h) {
    std::lock_guard l(m_);
    return sessions_[h].closed;
  }
  int sessionsOpened() {
    std::lock_guard l(m_);
    // Counts successful connects only; failed and broken dials never advance next_.
    return next_;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::map<int, Session> sessions_;
  std::set<std::string> connecting_, broken_;
  int next_ = 0;
  int closes_ = 0;
};

// Builds the bytes of packets a camera sends.
inline std::vector<uint8_t> message(uint16_t type, std::vector<uint8_t> payload, std::string subDev = "") {
  // The head's size field counts the payload only, and subDevIndex is always 3.
  std::vector<uint8_t> out(wire::kHeadSize);
  wire::MsgHead h;
  h.nMsgType = type;
  h.nMsgSize = static_cast<uint32_t>(payload.size());
  h.subDevId = std::move(subDev);
  h.subDevIndex = 3;
  wire::writeMsgHead(std::span<uint8_t, wire::kHeadSize>(out.data(), wire::kHeadSize), h);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

inline std::vector<uint8_t> frame(uint16_t codec, size_t payloadSize, uint64_t ts, uint8_t fill = 0xAB) {
  // Every payload byte is set to fill; the head is then written over the first kHeadSize bytes
  // with mark 0.
  std::vector<uint8_t> out(wire::kHeadSize + payloadSize, fill);
  wire::AVHead h;
  h.mark = 0;
  h.codec = codec;
  h.payloadSize = static_cast<int32_t>(payloadSize);
  h.timestamp_ms = ts;
  wire::writeAVHead(std::span<uint8_t, wire::kHeadSize>(out.data(), wire::kHeadSize), h);
  return out;
}

}  // namespace norvale::session::test
