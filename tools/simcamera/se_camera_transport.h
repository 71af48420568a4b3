#pragma once
// The camera's transport over the device side of the P2P session interface
// (SE_Listen and the session calls), for a camera in its own process.
// SE_Initialize and SE_SetServInfo are the caller's, before the first listen.

#include <cstdint>

#include "simcamera/camera_transport.h"

namespace norvale::simcamera {

class SeCameraTransport final : public CameraTransport {
 public:
  // timeoutAndFlags: SE_Listen's time-out in seconds (low 24 bits) and
  // flags. Every listen lasts that long (a device logs in at its servers on
  // the listen's own schedule) unless a listen break ends it.
  explicit SeCameraTransport(uint32_t timeoutAndFlags) : timeoutAndFlags_(timeoutAndFlags) {}

  int listen(const char* deviceId, int timeout_ms) override;
  void listenBreak() override;
  int read(int handle, uint8_t channel, uint8_t* buffer, int* size, int timeout_ms) override;
  int write(int handle, uint8_t channel, const uint8_t* data, int size) override;
  int close(int handle) override;

 private:
  const uint32_t timeoutAndFlags_;
};

}  // namespace norvale::simcamera
