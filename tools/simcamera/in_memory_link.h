#pragma once
// A client and a camera joined in one process: the client end is the device
// session library's transport seam, the device end the camera's transport.
// A connect to a device id waits (up to connectWait_ms) for a camera
// listening under that id and then opens a session whose channels are byte
// queues; a side that closes leaves the other reading -12.
//
// Thread-safe: every call may come from any thread.

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "session/app/session_transport.h"
#include "simcamera/camera_transport.h"

namespace norvale::simcamera {

class InMemoryLink final : public session::SessionTransport {
 public:
  explicit InMemoryLink(int connectWait_ms = 2000);

  CameraTransport& device() { return device_; }

  // Client end.
  int initialize() override { return 0; }
  int deinitialize() override { return 0; }
  uint32_t apiVersion() override { return 0x01000000; }
  int setServInfo(const char*, const char*) override { return 0; }
  int connect(const char* deviceId, uint32_t flags, const char* lanAddress) override;
  int connectBreakBy(const char* deviceId) override;
  int sessionMode(int handle) override;
  int readable(int handle, uint8_t channel) override;
  int read(int handle, uint8_t* buffer, int* size) override;
  int send(int handle, const uint8_t* data, int size, uint8_t kind) override;
  int sendWithChannel(int handle, uint8_t channel, const uint8_t* data, int size) override;
  int recvWithChannel(int handle, uint8_t channel, uint8_t* buffer, int* size, int timeout_ms,
                      uint8_t* kind) override;
  int close(int handle) override;
  int testStart(void*, void*) override { return -300; }
  int testStop() override { return -300; }

  // Sessions opened so far.
  int sessionsOpened();

 private:
  struct Session {
    std::string deviceId;
    std::deque<uint8_t> toClient[2];
    std::deque<uint8_t> toDevice[2];
    bool clientClosed = false;
    bool deviceClosed = false;
  };
  class DeviceEnd final : public CameraTransport {
   public:
    explicit DeviceEnd(InMemoryLink& link) : link_(link) {}
    int listen(const char* deviceId, int timeout_ms) override;
    void listenBreak() override;
    int read(int handle, uint8_t channel, uint8_t* buffer, int* size, int timeout_ms) override;
    int write(int handle, uint8_t channel, const uint8_t* data, int size) override;
    int close(int handle) override;

   private:
    InMemoryLink& link_;
  };

  Session* find(int handle);  // under m_
  static int take(std::deque<uint8_t>& q, uint8_t* buffer, int size);

  const int connectWait_ms_;
  std::mutex m_;
  std::condition_variable cv_;
  std::map<int, Session> sessions_;
  std::set<std::string> listening_;      // ids a camera listens under
  std::map<std::string, int> accepted_;  // id -> session a listener has yet to take
  std::set<std::string> connecting_, broken_;
  int listenBreaks_ = 0;
  int next_ = 0;
  DeviceEnd device_{*this};
};

}  // namespace norvale::simcamera
