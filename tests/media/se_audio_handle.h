#pragma once
// An SEAudio handle that a test owns for its scope.
#include <gtest/gtest.h>

#include "media/audio/se_audio.h"

namespace norvale::media::test {

class SEAudioHandle {
 public:
  explicit SEAudioHandle(int type) { EXPECT_EQ(SEAudio_Create(type, &h_), 1); }
  ~SEAudioHandle() { SEAudio_Destroy(&h_); }
  SEAudioHandle(const SEAudioHandle&) = delete;
  SEAudioHandle& operator=(const SEAudioHandle&) = delete;
  void* get() const { return h_; }

 private:
  void* h_ = nullptr;
};

}  // namespace norvale::media::test
