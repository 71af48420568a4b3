/*
 * Implements CaptureDevice on an OpenAL capture device opened as mono 16-bit. start and stop
 * switch capture on and off, and started_ records whether it is actually running. read copies
 * samples only once the device has buffered the whole request. The destructor stops a started
 * device before closing it.
 */
#include <AL/al.h>
#include <AL/alc.h>

#include "media/audio_io/capture_device.h"

namespace norvale::media {
namespace {

class OpenALCaptureDevice final : public CaptureDevice {
 public:
  ~OpenALCaptureDevice() override {
    if (device_) {
      if (started_) alcCaptureStop(device_);
      alcCaptureCloseDevice(device_);
    }
  }
  bool open(int sample_rate_hz) override {
    // Room for a second of audio in the device's ring.
    device_ =
        alcCaptureOpenDevice(nullptr, static_cast<ALCuint>(sample_rate_hz), AL_FORMAT_MONO16, sample_rate_hz);
    return device_ != nullptr;
  }
  bool start() override {
    if (!device_) return false;
    alcCaptureStart(device_);
    // started_ follows the error state, so after a failed start, stop and the destructor skip
    // alcCaptureStop.
    started_ = alcGetError(device_) == ALC_NO_ERROR;
    return started_;
  }
  void stop() override {
    if (device_ && started_) alcCaptureStop(device_);
    started_ = false;
  }
  bool read(std::uint8_t* out, std::uint32_t length) override {
    if (!device_) return false;
    ALCint samples = 0;
    alcGetIntegerv(device_, ALC_CAPTURE_SAMPLES, 1, &samples);
    // length is in bytes at two bytes per sample, so 1,280 bytes ask for 640 samples.
    const ALCint wanted = static_cast<ALCint>(length / 2);
    // Nothing is taken here, so the samples stay in the ring for the next call.
    if (samples < wanted) return false;
    alcCaptureSamples(device_, out, wanted);
    return true;
  }

 private:
  ALCdevice* device_ = nullptr;
  bool started_ = false;
};

}  // namespace

std::unique_ptr<CaptureDevice> make_openal_capture_device() {
  return std::make_unique<OpenALCaptureDevice>();
}

}  // namespace norvale::media
