#pragma once
// The one owner of a handle of the flat media libraries (SEAudio_, SEVideo_,
// SEMP4_, SEMP4Read_, RTSP_): the library's destroy runs exactly once, when the owner goes,
// when the handle is replaced, or on reset(). Create through put():
//
//   SEAudioHandle decoder;
//   if (SEAudio_Create(SEAUDIO_AAC, decoder.put()) != 1) ...
//
// Move-only. The wrapper adds no locking: a handle is used by the threads
// its library allows (see each library's header).
#include <utility>

#include "media/audio/se_audio.h"
#include "media/mp4/se_mp4.h"
#include "media/video/se_video.h"

namespace norvale::media {

template <auto Destroy>
class CHandle {
 public:
  CHandle() = default;
  ~CHandle() { reset(); }
  CHandle(CHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  CHandle& operator=(CHandle&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  CHandle(const CHandle&) = delete;
  CHandle& operator=(const CHandle&) = delete;

  void* get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

  // Destroys what is held and hands out the empty slot for a create call.
  void** put() {
    reset();
    return &handle_;
  }
  void reset() {
    if (handle_) Destroy(&handle_);
    handle_ = nullptr;
  }
  // Gives up ownership without destroying.
  [[nodiscard]] void* release() { return std::exchange(handle_, nullptr); }

 private:
  void* handle_ = nullptr;
};

using SEAudioHandle = CHandle<&SEAudio_Destroy>;
using SEVideoHandle = CHandle<&SEVideo_Destroy>;
using SEMP4Handle = CHandle<&SEMP4_Destroy>;
using SEMP4ReadHandle = CHandle<&SEMP4Read_Destroy>;
using RTSPHandle = CHandle<&RTSP_Destroy>;

}  // namespace norvale::media
