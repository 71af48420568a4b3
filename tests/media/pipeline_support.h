#pragma once
// Helpers of the pipeline tests: a player view that counts what it gets,
// framed test streams and clocks that do not wait.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include <pthread.h>

#include "media/audio/adts.h"
#include "media/pipeline/av_head.h"
#include "media/pipeline/pipeline_clock.h"
#include "media/pipeline/player_view.h"
#include "support/eventually.h"
#include "video_streams.h"

namespace norvale::media::test {

class FakeView final : public YFHandleAVDataOutput {
 public:
  void YFVideoDataOutputWithData(const ByteBuffer& data, std::int64_t dataSize, std::int32_t width,
                                 std::int32_t high) override {
    std::lock_guard lock(mutex);
    last_size = dataSize;
    last_width = width;
    last_high = high;
    last_data = data;
    ++pictures;
  }
  void YFRecordingStateChanged(bool recording) override {
    std::lock_guard lock(mutex);
    states.push_back(recording);
  }
  int count() {
    std::lock_guard lock(mutex);
    return pictures;
  }
  std::vector<bool> recordingStates() {
    std::lock_guard lock(mutex);
    return states;
  }

  std::mutex mutex;
  int pictures = 0;
  std::int64_t last_size = 0;
  std::int32_t last_width = 0;
  std::int32_t last_high = 0;
  ByteBuffer last_data;
  std::vector<bool> states;
};

// Real wall clock, but every sleep is a short yield, so loops run flat out.
class FastClock final : public PipelineClock {
 public:
  std::uint64_t now_ms() override { return PipelineClock::system()->now_ms(); }
  void sleep_us(std::uint64_t) override { std::this_thread::sleep_for(std::chrono::microseconds(200)); }
};

// Real wall clock whose idle waits are its sleeps, so a test that holds the
// sleeps holds the idle loops too.
class SleepWaitClock : public PipelineClock {
 public:
  std::uint64_t now_ms() override { return PipelineClock::system()->now_ms(); }
  void wait_us(std::uint64_t us, std::condition_variable&, std::unique_lock<std::mutex>& lock) override {
    lock.unlock();
    sleep_us(us);
    lock.lock();
  }
};

// Sleeps and idle waits block while the gate is closed, so a test can hold
// the loops still.
class GateClock final : public SleepWaitClock {
 public:
  void sleep_us(std::uint64_t) override {
    std::unique_lock lock(mutex_);
    ++sleepers_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
    --sleepers_;
  }
  void close() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // Waits until `n` threads are held at the gate.
  bool waitForSleepers(int n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return sleepers_ >= n; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = true;
  int sleepers_ = 0;
};

// Holds the video render loop in its sleeps and idle waits until released;
// the other loops run flat out. Pictures then pile up in the picture list.
class RenderHoldClock final : public SleepWaitClock {
 public:
  void sleep_us(std::uint64_t) override {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    if (std::string_view(name) != "videoRenderQueu") {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      return;
    }
    std::unique_lock lock(mutex_);
    holding_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return released_; });
  }
  // Waits until the render loop is held.
  bool waitHolding() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return holding_; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool released_ = false;
  bool holding_ = false;
};

// Polls `done` for up to 20 s; the result says whether it came true.
template <class F>
bool wait_until(F done) {
  return norvale::test::eventually(std::move(done), std::chrono::seconds(20), std::chrono::milliseconds(5));
}

inline std::vector<std::uint8_t> framed(int codec, std::uint64_t ts, bool key, int fps,
                                        std::span<const std::uint8_t> payload) {
  std::vector<std::uint8_t> packet(kAVHeadSize + payload.size());
  AVHead h;
  h.codec = static_cast<std::uint16_t>(codec);
  h.timestamp_ms = ts;
  h.frameType = key ? 0 : 1;
  h.frameRate = static_cast<std::uint8_t>(fps);
  h.payloadSize = static_cast<std::int32_t>(payload.size());
  writeAVHead(std::span<std::uint8_t, kAVHeadSize>(packet.data(), kAVHeadSize), h);
  std::copy(payload.begin(), payload.end(), packet.begin() + kAVHeadSize);
  return packet;
}

struct VideoUnit {
  std::vector<std::uint8_t> bytes;
  bool key = false;
};

inline std::vector<VideoUnit> video_units(const std::filesystem::path& file, bool hevc) {
  std::vector<VideoUnit> out;
  for (auto& au : split_access_units(read_file(file), hevc)) {
    const bool key = is_key_unit(au, hevc);
    out.push_back({std::move(au), key});
  }
  return out;
}

// Raw AAC frames (ADTS heads taken off) of a 16 kHz mono tone.
inline std::vector<std::vector<std::uint8_t>> aac_frames() {
  const auto file = make_stream("tone16k.aac", "sine=frequency=440:sample_rate=16000:duration=3", 0,
                                "-c:a aac -ar 16000 -ac 1 -b:a 16k -f adts");
  const auto bytes = read_file(file);
  std::vector<std::vector<std::uint8_t>> frames;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const auto head = parse_adts_head(std::span(bytes).subspan(pos));
    if (!head || pos + static_cast<std::size_t>(head->frame_length) > bytes.size()) break;
    frames.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(pos + head->head_length),
                        bytes.begin() + static_cast<std::ptrdiff_t>(pos + head->frame_length));
    pos += static_cast<std::size_t>(head->frame_length);
  }
  return frames;
}

}  // namespace norvale::media::test
