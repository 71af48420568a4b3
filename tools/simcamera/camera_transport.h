#pragma once
// What the simulated camera needs of the P2P device side: wait for a client
// to open a session to its device id, move bytes on channels 0 and 1, close.
// An in-memory link implements it for tests; an adapter over the device side
// of the session interface serves a camera in its own process.
//
// Results follow the session interface: 0 or a positive count on success,
// negative transport codes (-3 time out, -11 no such session, -12 closed by
// the peer, -16 a listen was stopped by a listen break).

#include <cstdint>

namespace norvale::simcamera {

class CameraTransport {
 public:
  virtual ~CameraTransport() = default;
  // Waits up to timeout_ms for a client session to `deviceId`; its handle.
  virtual int listen(const char* deviceId, int timeout_ms) = 0;
  // Ends a listen in progress with -16.
  virtual void listenBreak() = 0;
  // Waits up to timeout_ms for bytes on a channel and takes at most *size of
  // them; *size is set to the count (0 after a time-out).
  virtual int read(int handle, uint8_t channel, uint8_t* buffer, int* size, int timeout_ms) = 0;
  virtual int write(int handle, uint8_t channel, const uint8_t* data, int size) = 0;
  virtual int close(int handle) = 0;
};

}  // namespace norvale::simcamera
