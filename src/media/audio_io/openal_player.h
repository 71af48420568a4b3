#pragma once
// Plays blocks of mono PCM (16-bit or 8-bit) through OpenAL Soft with one
// streaming source and a short queue of buffers. Its back-pressure paces
// the caller: from the fourth queued block on, playAudioWithBuffer waits in
// 10 ms steps until a block has played.
//
// All players of the process share one output device and context, opened
// by the first initOpenALWithParams that finds a device; each player has
// its own source. Without an output device the player is mute: blocks are
// discarded at once and nothing waits (isOutputAvailable() says so).
//
// Threads: playAudioWithBuffer and updateQueueBuffer come from one writer
// thread; stopPlay, initOpenALWithParams and isOutputAvailable from any
// thread. cleanOpenAL must not overlap a write.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace norvale::media {

inline constexpr int kALFormatMono8 = 0x1100;
inline constexpr int kALFormatMono16 = 0x1101;

class OpenALPlayer {
 public:
  OpenALPlayer() = default;
  ~OpenALPlayer();
  OpenALPlayer(const OpenALPlayer&) = delete;
  OpenALPlayer& operator=(const OpenALPlayer&) = delete;

  // Stores the format code and rate of the next blocks; opens the output on
  // the first call that finds a device.
  void initOpenALWithParams(int format, int sample_rate);
  // Queues one block; returns the number of blocks queued and not yet taken
  // back (0 when the player is mute and the block was discarded).
  int playAudioWithBuffer(const std::uint8_t* data, std::uint32_t length);
  // Takes back played buffers: -1 the source is stopped (or there is none),
  // 1 at least one taken back, 0 none.
  int updateQueueBuffer();
  // Stops the source; a writer waiting in playAudioWithBuffer returns.
  void stopPlay();
  // Releases the source and this player's hold on the shared device.
  void cleanOpenAL();
  void firstAlloc() {}

  bool isOutputAvailable() const { return source_open_.load(); }
  int queuedCount() const { return m_nCountQueBuf.load(); }

 private:
  // Unqueues and deletes the buffers the source has finished; their count.
  // From the writer, or under m_lockPlay.
  int takeBackPlayed();

  std::mutex m_lockPlay;
  std::atomic<bool> source_open_{false};
  std::uint32_t m_alHandle = 0;
  std::atomic<int> m_nCountQueBuf{0};
  std::atomic<int> m_audioFormat{kALFormatMono16};
  std::atomic<int> m_sampleRate{8000};
  std::shared_ptr<void> device_;  // hold on the shared device and context
};

}  // namespace norvale::media
