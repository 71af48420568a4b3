#include "media/pipeline/local_record.h"

#include <cerrno>
#include <filesystem>
#include <set>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "foundation/dlog.h"
#include "media/camera_codec.h"
#include "media/mp4/se_mp4.h"

namespace norvale::media {
namespace {

// Every live recorder of the process, for the quit path. Taken before a
// recorder's own lock.
std::mutex g_registry_mutex;
std::set<LocalRecord*>& registry() {
  static std::set<LocalRecord*> records;
  return records;
}

// Whether a file can be made at `path` now. The writer makes it only at the
// first key frame, so without this a folder that cannot take it would show
// as a recording that never writes.
bool canMakeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd >= 0) {
    ::close(fd);
    ::unlink(path.c_str());
    return true;
  }
  if (errno != EEXIST) return false;
  // An existing file is written over, as the writer would.
  const int existing = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
  if (existing < 0) return false;
  ::close(existing);
  return true;
}

// Write results after which the file takes nothing more: the writer's own,
// and the muxer's storage errors (negative errno).
bool endsRecording(int result) {
  return result == SEMP4_ERR_CREATE_FILE || result == SEMP4_ERR_WRITE_HEADER ||
         result == SEMP4_ERR_NOT_OPEN || result == -ENOSPC || result == -EIO;
}

}  // namespace

LocalRecord::LocalRecord() {
  std::lock_guard lock(g_registry_mutex);
  registry().insert(this);
}

LocalRecord::~LocalRecord() {
  {
    std::lock_guard lock(g_registry_mutex);
    registry().erase(this);
  }
  std::lock_guard lock(mutex_);
  stopLocked();
}

void LocalRecord::setSegmentPathFn(SegmentPathFn fn) {
  std::lock_guard lock(mutex_);
  segment_path_ = std::move(fn);
}

void LocalRecord::setStateHandler(StateFn fn) {
  std::lock_guard lock(handler_mutex_);
  state_handler_ = std::move(fn);
}

void LocalRecord::report(bool recording) {
  StateFn fn;
  {
    std::lock_guard lock(handler_mutex_);
    fn = state_handler_;
  }
  if (fn) fn(recording);
}

std::string LocalRecord::currentPath() const {
  std::lock_guard lock(mutex_);
  return recording_ ? current_path_ : std::string();
}

int LocalRecord::start(const std::string& path, const RecordParams& params) {
  int result = 0;
  {
    std::lock_guard lock(mutex_);
    if (recording_) return 1;
    if (SEMP4_Create(writer_.put()) != 0 || !writer_) {
      writer_.reset();
      return -2;
    }
    params_ = params;
    first_path_ = path;
    current_path_ = path;
    segment_index_ = 1;
    key_seen_ = false;
    segment_started_ = false;
    result = openLocked(path);
    if (result < 0) {
      DLOG_WARNING("failed beign local record path=", path);
      SEMP4_CloseMp4File(writer_.get());
      writer_.reset();
      current_path_.clear();
      return result;
    }
    recording_ = true;
  }
  report(true);
  return result;
}

int LocalRecord::openLocked(const std::string& path) {
  const int result =
      SEMP4_OpenMp4File(writer_.get(), path.c_str(), params_.width, params_.height, params_.video_type,
                        params_.sample_rate, params_.channels, kAVCodecAAC, 0);
  if (result < 0 || canMakeFile(path)) return result;
  DLOG_WARNING("record file cannot be made: ", path);
  return SEMP4_ERR_CREATE_FILE;
}

int LocalRecord::stopLocked() {
  const bool was = recording_.exchange(false);
  segment_started_ = false;
  if (writer_) {
    SEMP4_CloseMp4File(writer_.get());
    writer_.reset();
  }
  current_path_.clear();
  return was ? 1 : 0;
}

int LocalRecord::stop() {
  bool ended = false;
  {
    std::lock_guard lock(mutex_);
    ended = stopLocked() != 0;
  }
  if (ended) report(false);
  return 0;
}

void LocalRecord::rearmKeyFrameGate() {
  std::lock_guard lock(mutex_);
  key_seen_ = false;
}

std::string LocalRecord::defaultSegmentPath(const std::string& first_path, int index) {
  const std::filesystem::path first(first_path);
  for (int n = index;; ++n) {
    auto p =
        first.parent_path() / (first.stem().string() + "_" + std::to_string(n) + first.extension().string());
    if (!std::filesystem::exists(p)) return p.string();
  }
}

bool LocalRecord::rollOverLocked(std::uint64_t device_time_ms) {
  // The finished segment keeps its file; the next one gets a new name.
  SEMP4_CloseMp4File(writer_.get());
  ++segment_index_;
  const std::string next = segment_path_ ? segment_path_(first_path_, segment_index_)
                                         : defaultSegmentPath(first_path_, segment_index_);
  const int result = next.empty() ? -1 : openLocked(next);
  if (result < 0) {
    DLOG_WARNING("failed beign local record path=", next);
    stopLocked();
    return false;
  }
  current_path_ = next;
  segment_start_ms_ = device_time_ms;
  return true;
}

int LocalRecord::addVideoFrame(const std::uint8_t* data, std::int64_t size, std::uint64_t device_time_ms,
                               bool key_frame, int video_type) {
  bool ended = false;
  int result = 0;
  {
    std::lock_guard lock(mutex_);
    if (!recording_ || !writer_ || !data || size <= 0 || size > INT32_MAX) return 0;
    if (key_frame) key_seen_ = true;
    if (!key_seen_) return 0;
    // Nothing written yet: the file may still take the stream's codec.
    if (!segment_started_ && video_type != 0 && video_type != params_.video_type) {
      params_.video_type = video_type;
      if (openLocked(current_path_) < 0) {
        stopLocked();
        ended = true;
      }
    }
    if (!ended && !segment_started_) {
      segment_started_ = true;
      segment_start_ms_ = device_time_ms;
    }
    // Past the segment's length, the next key frame begins a new file; the
    // frames before it finish their picture group in the old one.
    if (!ended && key_frame && device_time_ms - segment_start_ms_ > kRecordSegmentMs) {
      ended = !rollOverLocked(device_time_ms);
    }
    if (!ended) {
      result = SEMP4_AddVideoFrame(writer_.get(), data, 0, static_cast<int>(size),
                                   static_cast<std::uint32_t>(device_time_ms), key_frame ? 1 : 0);
      if (endsRecording(result)) {
        DLOG_WARNING("recording ends, write failed: ", result, " ", current_path_);
        stopLocked();
        ended = true;
      }
    }
  }
  if (ended) report(false);
  return result;
}

int LocalRecord::addAudioFrame(const std::uint8_t* data, std::int64_t size, std::uint64_t device_time_ms) {
  std::lock_guard lock(mutex_);
  if (!recording_ || !writer_ || !data || size <= 0 || size > INT32_MAX) return 0;
  return SEMP4_AddAudioFrame(writer_.get(), data, 0, static_cast<int>(size),
                             static_cast<std::uint32_t>(device_time_ms));
}

int LocalRecord::finishAllOpenRecordings() {
  std::vector<LocalRecord*> ended;
  {
    std::lock_guard registry_lock(g_registry_mutex);
    for (auto* r : registry()) {
      std::lock_guard lock(r->mutex_);
      if (r->stopLocked()) ended.push_back(r);
    }
    // Reported while the registry is held, so no recorder goes away meanwhile.
    for (auto* r : ended) r->report(false);
  }
  return static_cast<int>(ended.size());
}

}  // namespace norvale::media
