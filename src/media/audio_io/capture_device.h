#pragma once
// The microphone behind the talk recorder, injectable because OpenAL Soft's
// null backend has no capture. The default opens the default OpenAL capture
// device as signed 16-bit mono.
//
// Threads: open and close on the recorder's owner; start, stop and read on
// the recorder's capture thread or its owner, never at once.
#include <cstdint>
#include <functional>
#include <memory>

namespace norvale::media {

class CaptureDevice {
 public:
  virtual ~CaptureDevice() = default;
  // False when no microphone can be opened at this rate.
  virtual bool open(int sample_rate_hz) = 0;
  virtual bool start() = 0;
  virtual void stop() = 0;
  // Fills exactly `length` bytes when that much audio is ready and returns
  // true; returns false at once (nothing read) when it is not ready yet.
  virtual bool read(std::uint8_t* out, std::uint32_t length) = 0;
};

using CaptureDeviceFactory = std::function<std::unique_ptr<CaptureDevice>()>;

std::unique_ptr<CaptureDevice> make_openal_capture_device();

}  // namespace norvale::media
