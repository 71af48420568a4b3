// Ownership of the flat libraries' handles: every handle made is destroyed
// exactly once (the sanitizer build turns a leak or a second destroy into a
// failure), whether it is replaced, moved or given up.
#include "media/c_handle.h"

#include <utility>

#include <gtest/gtest.h>

namespace norvale::media {
namespace {

TEST(CHandle, ReplacingMovingAndReleasingKeepOneOwner) {
  SEAudioHandle a;
  EXPECT_FALSE(a);
  ASSERT_EQ(SEAudio_Create(SEAUDIO_AAC, a.put()), 1);
  ASSERT_TRUE(a);
  // A second create through put() destroys the first codec before it is replaced.
  ASSERT_EQ(SEAudio_Create(SEAUDIO_G711A, a.put()), 1);
  EXPECT_TRUE(a);

  SEAudioHandle b(std::move(a));
  EXPECT_FALSE(a);
  EXPECT_TRUE(b);
  SEAudioHandle c;
  ASSERT_EQ(SEAudio_Create(SEAUDIO_AAC, c.put()), 1);
  c = std::move(b);  // c's own codec goes, b's moves in
  EXPECT_FALSE(b);
  EXPECT_NE(c.get(), nullptr);

  void* raw = c.release();
  EXPECT_FALSE(c);
  EXPECT_EQ(SEAudio_Destroy(&raw), 0);

  // A create that fails leaves the slot empty, and nothing is destroyed.
  SEVideoHandle v;
  EXPECT_EQ(SEVideo_Create(9, v.put()), 0);
  EXPECT_FALSE(v);
  SEMP4Handle w;
  ASSERT_EQ(SEMP4_Create(w.put()), 0);
  w.reset();
  EXPECT_FALSE(w);
}

}  // namespace
}  // namespace norvale::media
