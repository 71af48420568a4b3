#pragma once
// The stream player of the live view's second path: libVLC, in process,
// drawing into a widget's native window. Plays an address (RTSP over TCP
// with a 3,000,000-byte frame buffer) or a local file; pauses, mutes, takes
// snapshots and records what it plays.
//
// libVLC reports from its own threads; this class moves every report to the
// main queue before the delegate hears of it. A report that arrives after
// the player is gone, or that belongs to a media replaced since, is dropped,
// so the stop of a media being replaced is never taken for a failure. Recording restarts the media with a
// copy of the stream written to "vlc-record-<yyyy-MM-dd-HH'h'mm'm'ss's'>-
// <name>.mp4" in the given folder, which the per-user folders later move
// into the recordings folder.
//
// Main thread only, except where said.
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct libvlc_instance_t;
struct libvlc_media_player_t;
struct libvlc_event_t;

namespace norvale::platform {
class MainQueue;
}

namespace norvale::ui {

class VlcStreamPlayer {
 public:
  enum class State { kNothing, kOpening, kBuffering, kPlaying, kPaused, kStopped, kEnded, kError };
  struct Delegate {
    std::function<void(State)> stateChanged;
    std::function<void()> timeChanged;
    std::function<void(const std::string& path)> snapshotTaken;
  };

  // Options as given to libVLC; isValid() is false when it cannot start
  // (its plugins are missing).
  explicit VlcStreamPlayer(const std::vector<std::string>& options, platform::MainQueue* queue = nullptr);
  ~VlcStreamPlayer();
  VlcStreamPlayer(const VlcStreamPlayer&) = delete;
  VlcStreamPlayer& operator=(const VlcStreamPlayer&) = delete;

  bool isValid() const { return player_ != nullptr; }
  void setDrawable(QWidget* view);
  void setDelegate(Delegate delegate) { delegate_ = std::move(delegate); }

  // A media from an address carries the RTSP options; a path none.
  void playAddress(const std::string& address);
  void playPath(const std::string& path);
  void play();
  void pause();
  void stop();
  bool isPlaying() const;
  State state() const;
  bool hasVideoOut() const;
  void setMuted(bool muted);
  bool isMuted() const;
  // Saves the current picture to `path` (0 x 0: the video's own size).
  bool saveVideoSnapshotAt(const std::string& path, unsigned width, unsigned height);
  // Plays the current media again with a copy written into `folder`.
  bool startRecordingAtPath(const std::string& folder);
  const std::string& recordingFile() const { return recordingFile_; }
  const std::string& lastSnapshot() const { return lastSnapshot_; }

 private:
  struct Alive;
  static void onEvent(const libvlc_event_t* event, void* opaque);
  void setMedia(const std::string& location, bool isPath, const std::vector<std::string>& extra);
  // Runs `report` on the main queue unless another media was set meanwhile.
  void deliver(std::uint64_t generation, std::function<void(VlcStreamPlayer&)> report);

  platform::MainQueue& queue_;
  libvlc_instance_t* instance_ = nullptr;
  libvlc_media_player_t* player_ = nullptr;
  std::shared_ptr<Alive> alive_;
  // Counts media set; a report of an earlier media is dropped.
  std::atomic<std::uint64_t> generation_{0};
  Delegate delegate_;
  std::string location_;
  bool locationIsPath_ = false;
  std::string recordingFile_;
  std::string lastSnapshot_;
};

}  // namespace norvale::ui
