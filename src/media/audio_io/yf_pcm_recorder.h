#pragma once
// Talk capture: 16-bit mono linear PCM from the microphone, handed over in
// buffers of DeriveBufferSize bytes (1,280 at 8,000 Hz: 80 ms).
//
// Three buffers circulate. The callback runs on the recorder's own capture
// thread, once per filled buffer, and must give the buffer back with
// EnqueueBuffer for capture to continue (it may do so before returning).
//
// Without a microphone the construction prints "can't establish new
// queue\n", isMicrophoneAvailable() is false, StartRecord returns 0 and no
// buffer is ever delivered; nothing blocks.
//
// Threads: construction, StartRecord, StopRecord and destruction on one
// owner thread; EnqueueBuffer from the callback or the owner. StopRecord
// waits for a callback in progress, so the callback must not call it.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "media/audio_io/capture_device.h"

namespace norvale::media {

struct YFAudioStreamDescription {
  double mSampleRate = 0;
  std::uint32_t mFormatFlags = 0x0C;  // signed integer, packed
  std::uint32_t mBytesPerPacket = 2;
  std::uint32_t mFramesPerPacket = 1;
  std::uint32_t mBytesPerFrame = 2;
  std::uint32_t mChannelsPerFrame = 1;
  std::uint32_t mBitsPerChannel = 16;
  std::uint32_t mReserved = 0;
};

struct YFAudioQueueBuffer {
  std::vector<std::uint8_t> mAudioData;  // capacity bytes
  std::uint32_t mAudioDataByteSize = 0;  // filled bytes
};

class YFPcmRecorder;
using YFPcmInputCallback = void (*)(void* user_data, YFPcmRecorder* queue, YFAudioQueueBuffer* buffer,
                                    double start_time_s, std::uint32_t packet_description_count,
                                    const void* packet_descriptions);

class YFPcmRecorder {
 public:
  static constexpr int kBufferCount = 3;
  static constexpr std::uint32_t kMaxBufferBytes = 1280;

  YFPcmRecorder(YFPcmInputCallback callback, void* user_data, int sample_rate,
                const CaptureDeviceFactory& factory = make_openal_capture_device);
  ~YFPcmRecorder();
  YFPcmRecorder(const YFPcmRecorder&) = delete;
  YFPcmRecorder& operator=(const YFPcmRecorder&) = delete;

  // 1 when capture runs (already, or started now); 0 when it cannot start.
  int StartRecord();
  // Stops a running capture and releases the device; always 1.
  int StopRecord();
  // Gives a delivered buffer back for filling.
  void EnqueueBuffer(YFAudioQueueBuffer* buffer);

  // rate * largest packet * seconds, at most 1,280 bytes.
  static void DeriveBufferSize(const YFAudioStreamDescription& format, double seconds, std::uint32_t* size);

  bool isMicrophoneAvailable() const { return device_ != nullptr; }
  bool isRunning() const { return running_.load(); }
  std::uint32_t bufferSize() const { return buffer_size_; }

 private:
  void captureLoop();
  YFAudioQueueBuffer* takeFree();

  YFPcmInputCallback callback_;
  void* user_data_;
  YFAudioStreamDescription format_;
  std::unique_ptr<CaptureDevice> device_;
  std::uint32_t buffer_size_ = 0;
  YFAudioQueueBuffer buffers_[kBufferCount];
  std::mutex free_mutex_;
  std::deque<YFAudioQueueBuffer*> free_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::uint64_t samples_delivered_ = 0;
};

}  // namespace norvale::media
