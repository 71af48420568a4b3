#pragma once
#include <gtest/gtest.h>

#include "media/c_handle.h"

namespace norvale::media::test {

// A codec of the test, its creation checked.
class TestAudioHandle : public SEAudioHandle {
 public:
  explicit TestAudioHandle(int type) { EXPECT_EQ(SEAudio_Create(type, put()), 1); }
};

}  // namespace norvale::media::test
