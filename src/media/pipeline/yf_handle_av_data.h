#pragma once
// The per-player audio/video pipeline: raw device frames in, paced 4:2:0
// pictures out to a view, PCM to the speaker in step with the picture shown
// last, plus snapshots and local MP4 recording of the same stream.
//
// Three worker threads per pipeline ("decodeAVDataQueue",
// "videoRenderQueue", "audioRenderQueue"), each a serial queue, run the
// decode, video render and audio render loops between three lists (raw
// packets, at most 50; pictures; PCM blocks), each under its own lock.
//
// Threads: intake (handleAVDataWithSNCode) from any one thread at a time;
// start, stop, recording and snapshot calls from the owner's thread;
// setupDeviceParamInfo, changeAudioDecodeType and setupAudioPlayer from the
// session's receive thread. The view is called on the video render thread.
// Destruction stops every loop and finishes an open recording; it must not
// run on a pipeline thread.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "media/audio_io/openal_player.h"
#include "media/c_handle.h"
#include "media/pipeline/av_head.h"
#include "media/pipeline/dev_param.h"
#include "media/pipeline/frame_records.h"
#include "media/pipeline/local_record.h"
#include "media/pipeline/pacing.h"
#include "media/pipeline/picture_pool.h"
#include "media/pipeline/pipeline_clock.h"
#include "media/pipeline/player_view.h"
#include "media/pipeline/snapshot.h"

namespace norvale::platform {
class SerialQueue;
}

namespace norvale::media {

inline constexpr std::uint64_t kRawListLimit = 50;
inline constexpr std::uint64_t kVideoBufferBytes = 5529728;
// The most the picture buffer grows to: one 7680x4320 picture.
inline constexpr std::uint64_t kMaxVideoBufferBytes = 7680ull * 4320 * 3 / 2;
inline constexpr std::uint32_t kAudioBufferBytes = 4096;

class YFHandleAVData {
 public:
  explicit YFHandleAVData(std::shared_ptr<PipelineClock> clock = PipelineClock::system());
  ~YFHandleAVData();
  YFHandleAVData(const YFHandleAVData&) = delete;
  YFHandleAVData& operator=(const YFHandleAVData&) = delete;

  void setDelegate(std::weak_ptr<YFHandleAVDataOutput> delegate);

  // Copies the record (32 bytes).
  void setupDeviceParamInfo(const tagMSG_DEV_PARAM_SET* info);
  // Format code (0x1101 16-bit mono, 0x1100 8-bit mono) and rate of the output.
  void setupAudioPlayerWithBitRate(int format, int sample_rate);
  // 258 G.711 A-law, 259 AAC; anything else changes nothing.
  void changeAudioDecodeType(int type);

  // One raw frame: a 48-byte "HH02"/"HH03" head and its payload; anything
  // shorter or without that magic is dropped. At 50 waiting packets the
  // list and this packet are dropped, and decoding and recording wait for
  // the next key frame.
  void handleAVDataWithSNCode(std::string_view sn_code, const std::uint8_t* data, std::uint32_t size);

  void startPlayVideo();
  // Also stops audio and ends a recording.
  void stopPlayVideo();
  void startPlayAudio();
  void stopPlayAudio();
  // The camera's stream is gone (its session dropped or failed): an open
  // recording is finished, with its index, as when the stream is stopped,
  // and pictures wait for the key frame of whatever stream comes next.
  // The loops keep running for a redial.
  void streamEnded();
  bool isPlayingVideo() const { return is_playing_video_.load(); }
  bool isPlayingAudio() const { return is_playing_audio_.load(); }
  // False when no output device could be opened (or there is no player):
  // pictures go on, no sound.
  bool isSoundAvailable() const;

  void setIsChangeVideoQuality(bool value);
  void callMeth() {}

  void flushRawAVDataList();
  void flushVideoFrameList();
  void flushAudioFrameList();
  std::uint64_t rawAVDataCount() const { return raw_count_.load(); }
  std::uint64_t videoFrameCount() const { return video_count_.load(); }
  std::uint64_t audioFrameCount() const { return audio_count_.load(); }

  std::uint64_t getCurrentTime() const { return clock_->now_ms(); }
  // The audio clock in ms; its inputs stay 0, so it answers 0.
  std::int64_t getAudioClock();
  // Stops and drops the audio player, releasing its output; the next
  // startPlayAudio or setupAudioPlayerWithBitRate makes a new one.
  void cleanAudioCache();
  // Ends the loops and any recording and frees the work buffers, decoders
  // and audio output. The pipeline plays nothing afterwards.
  void releaseMemery();
  std::uint64_t videoPosition() const { return video_position_.load(); }
  std::string snCode() const;

  // Snapshot of the next rendered picture into `folder`; a second request
  // before it replaces the first. `done` runs on a snapshot thread after
  // the file is written.
  void capturePicture(const std::string& folder, SnapshotCallback done);

  // The picture waiting longest in the picture list written to exactly
  // `path` as a cover image, on the calling thread. False when no picture
  // waits or it cannot be written.
  bool captureLastFrame(const std::string& path);

  // 1 already recording, -2 writer failure or a file that cannot be
  // created, else the open result (negative: not recording). The file
  // begins at the next key frame.
  int startLocalRecord(const std::string& path);
  int stopLocalRecord();
  bool isRecording() const { return record_.isRecording(); }
  LocalRecord& localRecord() { return record_; }

 private:
  void decodeAVData();
  void decodeVideo(const AVHead& head, const std::uint8_t* payload, std::uint32_t length,
                   std::uint64_t intake_ms, std::uint64_t& last_recorded_ms);
  // Wakes the idle loops, so a cleared flag ends them at once.
  void wakeLoops();
  void decodeAudio(const AVHead& head, const std::uint8_t* payload, std::uint32_t length);
  void renderVideoData();
  void renderAudioData();

  const std::shared_ptr<PipelineClock> clock_;
  TickCorrector tick_corrector_;

  // Each list's condition wakes its idle loop when an entry arrives or the
  // loop is to end.
  std::mutex raw_mutex_;
  std::condition_variable raw_ready_;
  std::deque<YFAVPacket> raw_list_;
  std::atomic<std::uint64_t> raw_count_{0};
  std::mutex video_mutex_;
  std::condition_variable video_ready_;
  std::deque<YFVideoFrame> video_list_;
  std::atomic<std::uint64_t> video_count_{0};
  std::mutex audio_mutex_;
  std::condition_variable audio_ready_;
  std::deque<YFAudioFrame> audio_list_;
  std::atomic<std::uint64_t> audio_count_{0};

  std::atomic<bool> is_playing_video_{false};
  std::atomic<bool> is_playing_audio_{false};
  std::atomic<bool> is_first_frame_{false};
  std::atomic<bool> picture_shown_{false};
  std::atomic<bool> is_capture_picture_{false};
  std::atomic<bool> is_change_video_quality_{false};
  std::atomic<std::uint64_t> video_position_{0};
  std::atomic<int> video_encode_type_{0};
  std::atomic<int> sample_rate_{8000};
  // Inputs of getAudioClock; nothing feeds them.
  std::int64_t audio_clock_ = 0;
  std::int64_t size_of_one_audio_frame_ = 0;
  std::atomic<std::uint64_t> audio_frame_num_left_{0};
  int previous_width_ = 0;  // under video_mutex_

  mutable std::mutex info_mutex_;  // device params, camera id, snapshot request, delegate
  tagMSG_DEV_PARAM_SET device_param_info_;
  std::string sn_code_;
  std::string snap_local_path_;
  SnapshotCallback snap_back_;
  std::weak_ptr<YFHandleAVDataOutput> delegate_;

  // Decoders belong to the decode thread; the audio one is replaced under
  // its lock so a replacement never overlaps a decode.
  SEVideoHandle video_h264_;
  SEVideoHandle video_h265_;
  std::mutex audio_decoder_mutex_;
  SEAudioHandle audio_decoder_;
  int audio_offset_ = 0;
  int audio_decode_type_ = 0;
  std::vector<std::uint8_t> yuv_buffer_;
  // Where each picture's copy of the decoded bytes lives.
  const std::shared_ptr<PicturePool> pictures_ = std::make_shared<PicturePool>();
  std::array<std::uint8_t, kAudioBufferBytes> decode_buffer_{};
  std::array<std::uint8_t, kAudioBufferBytes> pcm_buffer_{};

  // Shared with the audio loop, so dropping it never pulls it from under a write.
  // The player, made first when `make` is set and there is none.
  std::shared_ptr<OpenALPlayer> audioPlayer(bool make = false);
  mutable std::mutex player_mutex_;
  std::shared_ptr<OpenALPlayer> audio_player_;
  std::atomic<bool> released_{false};
  LocalRecord record_;

  // Last, so the loops end before the state they use goes.
  std::unique_ptr<platform::SerialQueue> snapshot_queue_;
  std::unique_ptr<platform::SerialQueue> decode_queue_;
  std::unique_ptr<platform::SerialQueue> video_render_queue_;
  std::unique_ptr<platform::SerialQueue> audio_render_queue_;
};

}  // namespace norvale::media
