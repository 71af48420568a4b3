#pragma once
// A local MP4 recording of a player's encoded stream, in segments of at
// most 1,800,000 ms of device time.
//
// The recording starts at a key frame. A segment ends at the first key frame
// more than 1,800,000 ms after its first video frame: that key frame opens
// the next segment's file, so every frame lands in one file or the other and
// each file begins with a whole picture group. Every use of the writer
// (writes, roll-over, close) holds one lock, so closing never overlaps a write.
//
// This object is the one owner of the recording state: isRecording() is
// true exactly while a file is open, and every end (stop, the stream
// stopping, a failed roll-over, process quit) is reported to the state
// handler. finishAllOpenRecordings() closes every open recording of the
// process with its index written; the app calls it on every quit path.
//
// Threads: any; the writes come from the decode thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "media/c_handle.h"
#include "media/camera_codec.h"

namespace norvale::media {

inline constexpr std::uint64_t kRecordSegmentMs = 1800000;

struct RecordParams {
  int width = 0;
  int height = 0;
  int video_type = kAVCodecH264;  // or kAVCodecH265
  int sample_rate = 8000;
  int channels = 1;
};

class LocalRecord {
 public:
  // Path of segment `index` (2, 3, ...) of a recording begun at `first_path`.
  using SegmentPathFn = std::function<std::string(const std::string& first_path, int index)>;
  using StateFn = std::function<void(bool recording)>;

  LocalRecord();
  ~LocalRecord();
  LocalRecord(const LocalRecord&) = delete;
  LocalRecord& operator=(const LocalRecord&) = delete;

  // 1 already recording; -2 the writer cannot be created; otherwise the
  // writer's open result (negative: not recording).
  int start(const std::string& path, const RecordParams& params);
  // Finishes the file (index written). Always 0.
  int stop();
  bool isRecording() const { return recording_.load(); }
  // Frames are taken again only from the next key frame (after frames were lost).
  void rearmKeyFrameGate();

  // Encoded Annex B frame straight from the packet; the result of the
  // write, 0 when not written. `video_type` (2 H.264, 3 H.265; 0 = as
  // opened) corrects the file's codec while nothing has been written yet,
  // so a recording started before the first frame still gets the stream's.
  int addVideoFrame(const std::uint8_t* data, std::int64_t size, std::uint64_t device_time_ms, bool key_frame,
                    int video_type = 0);
  // ADTS head and AAC payload.
  int addAudioFrame(const std::uint8_t* data, std::int64_t size, std::uint64_t device_time_ms);

  void setSegmentPathFn(SegmentPathFn fn);
  void setStateHandler(StateFn fn);
  // The file being written now (empty when not recording).
  std::string currentPath() const;

  // Default segment names: "<stem>_<index><ext>" beside the first file,
  // skipping names that exist.
  static std::string defaultSegmentPath(const std::string& first_path, int index);

  // Finishes every open recording of the process; returns how many.
  static int finishAllOpenRecordings();

 private:
  int stopLocked();
  bool rollOverLocked(std::uint64_t device_time_ms);
  int openLocked(const std::string& path);
  void report(bool recording);

  mutable std::mutex mutex_;
  SEMP4Handle writer_;
  std::atomic<bool> recording_{false};
  bool key_seen_ = false;
  std::uint64_t segment_start_ms_ = 0;
  bool segment_started_ = false;
  std::string first_path_;
  std::string current_path_;
  int segment_index_ = 1;
  RecordParams params_;
  SegmentPathFn segment_path_;
  std::mutex handler_mutex_;
  StateFn state_handler_;
};

}  // namespace norvale::media
