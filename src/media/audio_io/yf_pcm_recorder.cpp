/*
 * Runs microphone capture on a worker thread that fills three fixed buffers and passes each one to
 * the callback. Buffers move between a free list guarded by free_mutex_ and the callback:
 * captureLoop takes from the front and EnqueueBuffer returns to the back. The constructor opens
 * the device and sizes the buffers. StartRecord starts the device and then the thread, and
 * StopRecord joins the thread before stopping the device and freeing every buffer.
 */
#include "media/audio_io/yf_pcm_recorder.h"

#include <chrono>

#include "foundation/dlog.h"

namespace norvale::media {

YFPcmRecorder::YFPcmRecorder(YFPcmInputCallback callback, void* user_data, int sample_rate,
                             const CaptureDeviceFactory& factory)
    : callback_(callback), user_data_(user_data) {
  // Set before any check so the rate is in place when DeriveBufferSize reads it.
  format_.mSampleRate = sample_rate;
  auto device = factory ? factory() : nullptr;
  // On any failure device_ stays null and buffer_size_ stays 0, and StartRecord refuses both.
  if (!device || sample_rate <= 0 || !device->open(sample_rate)) {
    DLOG_WARNING("can't establish new queue");
    return;
  }
  device_ = std::move(device);
  // Half a second at 8,000 Hz with 2-byte packets is 8,000 bytes, which is capped to 1,280.
  DeriveBufferSize(format_, 0.5, &buffer_size_);
  for (auto& b : buffers_) {
    b.mAudioData.assign(buffer_size_, 0);
    free_.push_back(&b);
  }
}

YFPcmRecorder::~YFPcmRecorder() { StopRecord(); }

void YFPcmRecorder::DeriveBufferSize(const YFAudioStreamDescription& format, double seconds,
                                     std::uint32_t* size) {
  if (!size) return;
  // A packet size of 0 falls back to 2 bytes.
  const double packet = format.mBytesPerPacket > 0 ? format.mBytesPerPacket : 2;
  const double bytes = format.mSampleRate * packet * seconds;
  *size = bytes >= kMaxBufferBytes ? kMaxBufferBytes : static_cast<std::uint32_t>(bytes);
}

int YFPcmRecorder::StartRecord() {
  if (running_) return 1;
  if (!device_ || buffer_size_ == 0 || !device_->start()) {
    DLOG_WARNING("Could not start Audio Queue status: ", -1);
    return 0;
  }
  // Cleared before the thread starts, so a loop started after an earlier stop does not exit at
  // once.
  stop_ = false;
  running_ = true;
  thread_ = std::thread([this] { captureLoop(); });
  return 1;
}

int YFPcmRecorder::StopRecord() {
  if (!running_) return 1;
  stop_ = true;
  // The loop has finished before the device stops, so it never reads from a stopped device.
  if (thread_.joinable()) thread_.join();
  device_->stop();
  running_ = false;
  // Every buffer is free again for a later start.
  std::lock_guard lock(free_mutex_);
  // Buffers still held by the callback count as free again.
  free_.clear();
  for (auto& b : buffers_) free_.push_back(&b);
  return 1;
}

void YFPcmRecorder::EnqueueBuffer(YFAudioQueueBuffer* buffer) {
  if (!buffer) return;
  std::lock_guard lock(free_mutex_);
  // A buffer given back twice stays listed once, so it is never handed out twice.
  for (auto* b : free_)
    if (b == buffer) return;
  free_.push_back(buffer);
}

YFAudioQueueBuffer* YFPcmRecorder::takeFree() {
  std::lock_guard lock(free_mutex_);
  if (free_.empty()) return nullptr;
  auto* b = free_.front();
  free_.pop_front();
  return b;
}

void YFPcmRecorder::captureLoop() {
  YFAudioQueueBuffer* buffer = nullptr;
  while (!stop_) {
    // A held buffer is kept through failed reads until it is filled.
    if (!buffer) buffer = takeFree();
    if (!buffer || !device_->read(buffer->mAudioData.data(), buffer_size_)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    buffer->mAudioDataByteSize = buffer_size_;
    // Time is taken from the samples delivered before this buffer: the second 1,280-byte buffer at
    // 8,000 Hz starts at 640 / 8,000 = 0.08 s.
    const double start_s = static_cast<double>(samples_delivered_) / format_.mSampleRate;
    samples_delivered_ += buffer_size_ / 2;
    auto* delivered = buffer;
    buffer = nullptr;
    if (callback_) callback_(user_data_, this, delivered, start_s, 0, nullptr);
  }
  // A buffer taken but not filled goes back to the free list.
  if (buffer) EnqueueBuffer(buffer);
}

}  // namespace norvale::media
