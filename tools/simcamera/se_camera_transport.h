#pragma once
// The camera's transport over the device side of the P2P session interface
// (SE_Listen and the session calls), for a camera in its own process.
// SE_Initialize and SE_SetServInfo are the caller's, before the first listen.

#include <cstdint>

#include "simcamera/camera_transport.h"

namespace norvale::simcamera {

class SeCameraTransport final : public CameraTransport {
 public:
  // listenFlags: the flag bits above the 24-bit time-out of SE_Listen.
  explicit SeCameraTransport(uint32_t listenFlags) : listenFlags_(listenFlags & 0xFF000000u) {}

  int listen(const char* deviceId, int timeout_ms) override;
  void listenBreak() override;
  int read(int handle, uint8_t channel, uint8_t* buffer, int* size, int timeout_ms) override;
  int write(int handle, uint8_t channel, const uint8_t* data, int size) override;
  int close(int handle) override;

 private:
  const uint32_t listenFlags_;
};

}  // namespace norvale::simcamera
