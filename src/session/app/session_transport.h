#pragma once
// What the device-session library needs of the P2P session interface. The
// library reaches the transport only through this seam, so it can run over
// the real session interface or over an in-memory pair in tests.
//
// Every call may come from any thread; results follow the session
// interface: 0 or a positive count on success, negative transport codes.

#include <cstdint>
#include <memory>

namespace norvale::session {

class SessionTransport {
 public:
  virtual ~SessionTransport() = default;
  virtual int initialize() = 0;
  virtual int deinitialize() = 0;
  virtual uint32_t apiVersion() = 0;
  virtual int setServInfo(const char* deviceId, const char* serverList) = 0;
  // Blocks until a session is ready (its handle) or the attempt ends (a negative code).
  virtual int connect(const char* deviceId, uint32_t flags, const char* lanAddress) = 0;
  virtual int connectBreakBy(const char* deviceId) = 0;
  // 0 P2P, 1 relay, or a negative code.
  virtual int sessionMode(int handle) = 0;
  // Readable bytes of a channel, or a negative code when the session is gone.
  virtual int readable(int handle, uint8_t channel) = 0;
  // Takes what is there on channel 0 without waiting; *size in/out.
  virtual int read(int handle, uint8_t* buffer, int* size) = 0;
  // Channel 0; kinds 0 and 1 get the 4-byte packet prefix, any other kind goes raw.
  virtual int send(int handle, const uint8_t* data, int size, uint8_t kind) = 0;
  virtual int sendWithChannel(int handle, uint8_t channel, const uint8_t* data, int size) = 0;
  // One prefixed packet from a channel other than 0.
  virtual int recvWithChannel(int handle, uint8_t channel, uint8_t* buffer, int* size, int timeout_ms,
                              uint8_t* kind) = 0;
  virtual int close(int handle) = 0;
  virtual int testStart(void* a, void* b) = 0;
  virtual int testStop() = 0;
};

// Installs the transport the APP_ library uses from its next APP_init on.
void setSessionTransport(std::shared_ptr<SessionTransport> transport);
std::shared_ptr<SessionTransport> sessionTransport();

// How long a connection may wait for the camera's authentication reply
// before it is reported as timed out (state 5) and its session closed.
void setAuthTimeout_ms(int timeout_ms);

}  // namespace norvale::session
