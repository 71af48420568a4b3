// Audio output on OpenAL Soft's null backend and talk capture over an
// injected microphone.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "media/audio_io/openal_player.h"
#include "media/audio_io/yf_pcm_recorder.h"
#include "pipeline_support.h"

namespace norvale::media {
namespace {

class AudioOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ALSOFT_DRIVERS", "null", 0);
    player.initOpenALWithParams(kALFormatMono16, 8000);
    if (!player.isOutputAvailable()) GTEST_SKIP() << "no OpenAL output device here";
  }
  OpenALPlayer player;
  std::vector<std::uint8_t> block = std::vector<std::uint8_t>(800, 0);  // 50 ms at 8 kHz
};

TEST_F(AudioOutput, FourthBlockWaitsUntilOneHasPlayed) {
  EXPECT_EQ(player.playAudioWithBuffer(block.data(), 800), 1);
  EXPECT_EQ(player.playAudioWithBuffer(block.data(), 800), 2);
  EXPECT_EQ(player.playAudioWithBuffer(block.data(), 800), 3);
  // Returns only once a block was taken back.
  EXPECT_LE(player.playAudioWithBuffer(block.data(), 800), 3);
  // Another rate for the next blocks without reopening.
  player.initOpenALWithParams(kALFormatMono16, 16000);
  EXPECT_TRUE(player.isOutputAvailable());
  EXPECT_LE(player.playAudioWithBuffer(block.data(), 800), 4);
}

TEST_F(AudioOutput, StopReleasesAWaitingWriter) {
  // Long blocks, so the writer is surely waiting when the stop comes.
  std::vector<std::uint8_t> long_block(16000 * 2, 0);  // 2 s at 8 kHz
  for (int i = 0; i < 3; ++i)
    player.playAudioWithBuffer(long_block.data(), static_cast<std::uint32_t>(long_block.size()));
  std::atomic<bool> returned{false};
  std::thread writer([&] {
    player.playAudioWithBuffer(long_block.data(), static_cast<std::uint32_t>(long_block.size()));
    returned = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(returned.load());
  player.stopPlay();
  writer.join();
  EXPECT_TRUE(returned.load());
  EXPECT_EQ(player.updateQueueBuffer(), -1);
}

// A source that has stopped, because it was stopped or because it ran dry,
// would play its whole queue again when restarted: the next block must play
// alone, not behind blocks heard (or cut off) before.
TEST_F(AudioOutput, ARestartedSourcePlaysOnlyTheNewBlock) {
  std::vector<std::uint8_t> long_block(16000 * 2, 0);  // 2 s at 8 kHz
  for (int i = 0; i < 3; ++i)
    player.playAudioWithBuffer(long_block.data(), static_cast<std::uint32_t>(long_block.size()));
  player.stopPlay();
  EXPECT_EQ(player.playAudioWithBuffer(block.data(), 80), 1);

  // 80 bytes are 5 ms: the source soon runs dry and stops by itself.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (player.updateQueueBuffer() != -1 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(player.updateQueueBuffer(), -1) << "the source never ran dry";
  EXPECT_EQ(player.playAudioWithBuffer(block.data(), 80), 1);
}

TEST(AudioOutputMute, WithoutADeviceBlocksAreDiscardedAtOnce) {
  OpenALPlayer never_opened;
  std::vector<std::uint8_t> block(800, 0);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(never_opened.playAudioWithBuffer(block.data(), 800), 0);
  EXPECT_EQ(never_opened.updateQueueBuffer(), -1);
  EXPECT_FALSE(never_opened.isOutputAvailable());
  never_opened.stopPlay();
  never_opened.cleanOpenAL();
}

// A microphone that has a buffer of rising samples ready at every read.
class FakeMicrophone final : public CaptureDevice {
 public:
  struct Counters {
    std::atomic<int> opens{0}, starts{0}, stops{0};
    bool fail_open = false;
  };
  explicit FakeMicrophone(Counters* c) : c_(c) {}
  bool open(int) override {
    ++c_->opens;
    return !c_->fail_open;
  }
  bool start() override {
    ++c_->starts;
    return true;
  }
  void stop() override { ++c_->stops; }
  bool read(std::uint8_t* out, std::uint32_t length) override {
    for (std::uint32_t i = 0; i < length; ++i) out[i] = static_cast<std::uint8_t>(next_++);
    return true;
  }

 private:
  Counters* c_;
  std::uint8_t next_ = 0;
};

struct Sink {
  std::mutex mutex;
  std::vector<std::uint32_t> sizes;
  std::vector<std::uint8_t> bytes;
  bool give_back = true;
};

void on_buffer(void* user, YFPcmRecorder* queue, YFAudioQueueBuffer* buffer, double, std::uint32_t,
               const void*) {
  auto* sink = static_cast<Sink*>(user);
  {
    std::lock_guard lock(sink->mutex);
    sink->sizes.push_back(buffer->mAudioDataByteSize);
    sink->bytes.insert(sink->bytes.end(), buffer->mAudioData.begin(),
                       buffer->mAudioData.begin() + buffer->mAudioDataByteSize);
  }
  if (sink->give_back) queue->EnqueueBuffer(buffer);
}

TEST(TalkCapture, BufferSizeIsHalfASecondUpTo1280Bytes) {
  const std::pair<double, std::uint32_t> cases[] = {
      {1000, 1000}, {8000, 1280}, {1280, 1280}, {16000, 1280}, {500, 500}};
  for (auto [rate, bytes] : cases) {
    YFAudioStreamDescription f;
    f.mSampleRate = rate;
    std::uint32_t size = 0;
    YFPcmRecorder::DeriveBufferSize(f, 0.5, &size);
    EXPECT_EQ(size, bytes) << rate;
  }
}

TEST(TalkCapture, DeliversWholeBuffersInOrderWhileTheyAreGivenBack) {
  FakeMicrophone::Counters counters;
  Sink sink;
  {
    YFPcmRecorder recorder(on_buffer, &sink, 8000,
                           [&] { return std::make_unique<FakeMicrophone>(&counters); });
    EXPECT_TRUE(recorder.isMicrophoneAvailable());
    EXPECT_EQ(recorder.bufferSize(), 1280u);
    EXPECT_EQ(recorder.StartRecord(), 1);
    EXPECT_EQ(recorder.StartRecord(), 1);
    EXPECT_EQ(counters.starts.load(), 1);
    ASSERT_TRUE(test::wait_until([&] {
      std::lock_guard lock(sink.mutex);
      return sink.sizes.size() >= 10;
    }));
    EXPECT_EQ(recorder.StopRecord(), 1);
    EXPECT_EQ(recorder.StopRecord(), 1);
    EXPECT_EQ(counters.stops.load(), 1);
  }
  std::lock_guard lock(sink.mutex);
  for (auto s : sink.sizes) EXPECT_EQ(s, 1280u);
  // The bytes arrive as the microphone produced them, none lost or repeated.
  for (std::size_t i = 0; i < sink.bytes.size(); ++i)
    ASSERT_EQ(sink.bytes[i], static_cast<std::uint8_t>(i)) << i;
}

TEST(TalkCapture, BuffersNotGivenBackStopTheCaptureAtThree) {
  FakeMicrophone::Counters counters;
  Sink sink;
  sink.give_back = false;
  YFPcmRecorder recorder(on_buffer, &sink, 8000, [&] { return std::make_unique<FakeMicrophone>(&counters); });
  ASSERT_EQ(recorder.StartRecord(), 1);
  ASSERT_TRUE(test::wait_until([&] {
    std::lock_guard lock(sink.mutex);
    return sink.sizes.size() == 3;
  }));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  recorder.StopRecord();
  std::lock_guard lock(sink.mutex);
  EXPECT_EQ(sink.sizes.size(), 3u);
}

TEST(TalkCapture, NoMicrophoneReportsAndNeverStarts) {
  FakeMicrophone::Counters counters;
  counters.fail_open = true;
  Sink sink;
  YFPcmRecorder recorder(on_buffer, &sink, 8000, [&] { return std::make_unique<FakeMicrophone>(&counters); });
  EXPECT_FALSE(recorder.isMicrophoneAvailable());
  EXPECT_EQ(recorder.StartRecord(), 0);
  EXPECT_FALSE(recorder.isRunning());
  EXPECT_EQ(recorder.StopRecord(), 1);
  YFPcmRecorder no_device(on_buffer, &sink, 8000, [] { return std::unique_ptr<CaptureDevice>(); });
  EXPECT_EQ(no_device.StartRecord(), 0);
  EXPECT_EQ(counters.starts.load(), 0);
}

TEST(TalkCapture, OpenALCaptureWithoutADeviceDoesNotStart) {
  // The null backend has no capture device: the real path must say so.
  setenv("ALSOFT_DRIVERS", "null", 0);
  Sink sink;
  YFPcmRecorder recorder(on_buffer, &sink, 8000);
  if (recorder.isMicrophoneAvailable()) GTEST_SKIP() << "this machine has a microphone";
  EXPECT_EQ(recorder.StartRecord(), 0);
}

}  // namespace
}  // namespace norvale::media
