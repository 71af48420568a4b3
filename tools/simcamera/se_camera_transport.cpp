#include "simcamera/se_camera_transport.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "p2p/SE_API.h"

namespace norvale::simcamera {

namespace {
constexpr int kIdleSlice_ms = 5;
}

int SeCameraTransport::listen(const char* deviceId, int) { return SE_Listen(deviceId, 0, timeoutAndFlags_); }

void SeCameraTransport::listenBreak() { SE_ListenBreak(); }

int SeCameraTransport::read(int handle, uint8_t channel, uint8_t* buffer, int* size, int timeout_ms) {
  // A channel read with a time-out waits for the whole request; ask what is
  // there first, so a camera streaming frames is never held up by its reads.
  const int readable =
      channel == 0 ? SE_GetP2PBufSizeUsed(handle, 1) : SE_GetP2PBufSizeUsedWithChannel(handle, channel, 1);
  if (readable < 0) return readable;
  if (readable == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeout_ms, kIdleSlice_ms)));
    *size = 0;
    return 0;
  }
  int n = std::min(readable, *size);
  auto* out = reinterpret_cast<char*>(buffer);
  const int rc =
      channel == 0 ? SE_Recv2(handle, out, &n, 0) : SE_RecvWithChannel(handle, channel, out, &n, 0, nullptr);
  if (rc < 0 && rc != ERROR_PPPP_TIME_OUT) return rc;
  *size = rc < 0 ? 0 : n;
  return 0;
}

int SeCameraTransport::write(int handle, uint8_t channel, const uint8_t* data, int size) {
  const auto* in = reinterpret_cast<const char*>(data);
  // Kind 127: headed packets travel without the session interface's prefix.
  return channel == 0 ? SE_Send(handle, in, size, 127) : SE_SendWithChannel(handle, channel, in, size);
}

int SeCameraTransport::close(int handle) { return SE_Close(handle); }

}  // namespace norvale::simcamera
