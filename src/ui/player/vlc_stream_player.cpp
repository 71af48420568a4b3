/*
 * Wraps one libVLC media player for the main thread. The constructor makes the libVLC instance and
 * player and attaches one static callback, onEvent, to the nine events in kEvents, passing the
 * shared Alive record as its context. onEvent runs on libVLC's threads: it turns each event into a
 * state, time or snapshot report, and deliver posts that report to the main queue. The report
 * reaches the delegate only if the player still exists and no other media was set since. setMedia
 * is the single place a media is built, and it bumps the generation. Playing, recording and the
 * constructor all go through it or through play().
 */
#include "ui/player/vlc_stream_player.h"

#include <QDateTime>
#include <filesystem>
#include <mutex>

#include <vlc/vlc.h>

#include "foundation/dlog.h"
#include "platform/main_queue.h"

namespace norvale::ui {
namespace {

// Added only to media made from an address, never to a path; they ask libVLC for RTSP over TCP and
// a larger frame buffer.
constexpr const char* kRtspOptions[] = {":rtsp-tcp", ":rtsp-frame-buffer-size=3000000"};

// Both attach and detach walk this array, so an event added here is also detached in the
// destructor.
constexpr libvlc_event_e kEvents[] = {
    libvlc_MediaPlayerOpening,          libvlc_MediaPlayerBuffering,   libvlc_MediaPlayerPlaying,
    libvlc_MediaPlayerPaused,           libvlc_MediaPlayerStopped,     libvlc_MediaPlayerEndReached,
    libvlc_MediaPlayerEncounteredError, libvlc_MediaPlayerTimeChanged, libvlc_MediaPlayerSnapshotTaken,
};

// Maps the state polled by state() onto the class's enum; any libVLC state not listed, such as
// libvlc_NothingSpecial, becomes kNothing.
VlcStreamPlayer::State fromVlc(libvlc_state_t s) {
  switch (s) {
    case libvlc_Opening:
      return VlcStreamPlayer::State::kOpening;
    case libvlc_Buffering:
      return VlcStreamPlayer::State::kBuffering;
    case libvlc_Playing:
      return VlcStreamPlayer::State::kPlaying;
    case libvlc_Paused:
      return VlcStreamPlayer::State::kPaused;
    case libvlc_Stopped:
      return VlcStreamPlayer::State::kStopped;
    case libvlc_Ended:
      return VlcStreamPlayer::State::kEnded;
    case libvlc_Error:
      return VlcStreamPlayer::State::kError;
    default:
      return VlcStreamPlayer::State::kNothing;
  }
}

}  // namespace

// Cleared (under its lock) before the player goes, so a late report from a
// libVLC thread finds no player.
struct VlcStreamPlayer::Alive {
  // Held by onEvent for its whole run and briefly by each posted report while it reads `player`,
  // so the destructor's clearing waits for a callback in progress.
  std::mutex mutex;
  VlcStreamPlayer* player = nullptr;
};

// If libvlc_new or libvlc_media_player_new fails, player_ stays null, isValid() is false and every
// method that checks player_ does nothing; the argv pointers borrow `options`' strings for the
// call.
VlcStreamPlayer::VlcStreamPlayer(const std::vector<std::string>& options, platform::MainQueue* queue)
    : queue_(queue ? *queue : platform::MainQueue::shared()), alive_(std::make_shared<Alive>()) {
  std::vector<const char*> argv;
  for (const auto& o : options) argv.push_back(o.c_str());
  instance_ = libvlc_new(static_cast<int>(argv.size()), argv.data());
  if (!instance_) {
    DLOG_WARNING("stream player: libVLC cannot start (are its plugins installed?)");
    return;
  }
  player_ = libvlc_media_player_new(instance_);
  if (!player_) return;
  // Set before the events are attached, so the first event already finds the player.
  alive_->player = this;
  libvlc_event_manager_t* events = libvlc_media_player_event_manager(player_);
  for (const libvlc_event_e e : kEvents)
    libvlc_event_attach(events, e, &VlcStreamPlayer::onEvent, alive_.get());
}

VlcStreamPlayer::~VlcStreamPlayer() {
  {
    // Cleared first, under the lock: a running onEvent finishes its post before this proceeds, and
    // every report posted earlier then finds null and is dropped.
    std::lock_guard lock(alive_->mutex);
    alive_->player = nullptr;
  }
  if (player_) {
    libvlc_event_manager_t* events = libvlc_media_player_event_manager(player_);
    for (const libvlc_event_e e : kEvents)
      libvlc_event_detach(events, e, &VlcStreamPlayer::onEvent, alive_.get());
    // Stopped before release; the events were already detached, so the stop's own reports are not
    // queued.
    libvlc_media_player_stop(player_);
    libvlc_media_player_release(player_);
  }
  if (instance_) libvlc_release(instance_);
}

// The generation is read at event time, so a Stopped sent while setMedia replaces the media
// carries the old number and is later dropped.
void VlcStreamPlayer::onEvent(const libvlc_event_t* event, void* opaque) {
  auto* alive = static_cast<Alive*>(opaque);
  std::lock_guard lock(alive->mutex);
  VlcStreamPlayer* self = alive->player;
  if (!self) return;
  const std::uint64_t generation = self->generation_.load();
  State state = State::kNothing;
  switch (event->type) {
    case libvlc_MediaPlayerOpening:
      state = State::kOpening;
      break;
    case libvlc_MediaPlayerBuffering:
      state = State::kBuffering;
      break;
    case libvlc_MediaPlayerPlaying:
      state = State::kPlaying;
      break;
    case libvlc_MediaPlayerPaused:
      state = State::kPaused;
      break;
    case libvlc_MediaPlayerStopped:
      state = State::kStopped;
      break;
    case libvlc_MediaPlayerEndReached:
      state = State::kEnded;
      break;
    case libvlc_MediaPlayerEncounteredError:
      state = State::kError;
      break;
    default:
      break;
  }
  // TimeChanged and SnapshotTaken have no state in the first switch and take their own report;
  // every other listed event goes to stateChanged.
  switch (event->type) {
    case libvlc_MediaPlayerTimeChanged:
      self->deliver(generation, [](VlcStreamPlayer& p) {
        if (p.delegate_.timeChanged) p.delegate_.timeChanged();
      });
      break;
    case libvlc_MediaPlayerSnapshotTaken: {
      // Copied into a string now because the report runs later on the main queue; a null filename
      // becomes empty.
      std::string path = event->u.media_player_snapshot_taken.psz_filename
                             ? event->u.media_player_snapshot_taken.psz_filename
                             : "";
      self->deliver(generation, [path](VlcStreamPlayer& p) {
        p.lastSnapshot_ = path;
        if (p.delegate_.snapshotTaken) p.delegate_.snapshotTaken(path);
      });
      break;
    }
    default:
      self->deliver(generation, [state](VlcStreamPlayer& p) {
        if (p.delegate_.stateChanged) p.delegate_.stateChanged(state);
      });
      break;
  }
}

// The task holds only a weak pointer, so once alive_ is gone with the player the lock fails. The
// report runs outside the mutex, so a delegate may call back into the player, for example to set a
// new media. Example: a report made at generation 3 that runs after two more media were set
// (generation 5) is dropped.
void VlcStreamPlayer::deliver(std::uint64_t generation, std::function<void(VlcStreamPlayer&)> report) {
  queue_.post([weak = std::weak_ptr<Alive>(alive_), generation, report = std::move(report)] {
    const auto alive = weak.lock();
    if (!alive) return;
    VlcStreamPlayer* p = nullptr;
    {
      std::lock_guard lock(alive->mutex);
      p = alive->player;
    }
    if (p && p->generation_.load() == generation) report(*p);
  });
}

void VlcStreamPlayer::setDrawable(QWidget* view) {
  // Draws into the widget's native X11 window; winId() gives the widget one. A null view is
  // ignored.
  if (player_ && view) libvlc_media_player_set_xwindow(player_, static_cast<std::uint32_t>(view->winId()));
}

void VlcStreamPlayer::setMedia(const std::string& location, bool isPath,
                               const std::vector<std::string>& extra) {
  if (!player_) return;
  // Kept so startRecordingAtPath can rebuild the same media with its recording options.
  location_ = location;
  locationIsPath_ = isPath;
  libvlc_media_t* media = isPath ? libvlc_media_new_path(instance_, location.c_str())
                                 : libvlc_media_new_location(instance_, location.c_str());
  // If libVLC cannot make the media, the previous one keeps playing and the generation is
  // unchanged, although location_ already holds the new value.
  if (!media) return;
  if (!isPath)
    for (const char* option : kRtspOptions) libvlc_media_add_option(media, option);
  for (const auto& option : extra) libvlc_media_add_option(media, option.c_str());
  // Setting a media ends the previous one, whose reports come during the
  // call; counting after it leaves them behind.
  libvlc_media_player_set_media(player_, media);
  ++generation_;
  // Drops this function's reference; the player keeps its own for as long as it plays the media.
  libvlc_media_release(media);
}

void VlcStreamPlayer::playAddress(const std::string& address) {
  // A new media has no recording, so the recorded file name is forgotten before it starts.
  recordingFile_.clear();
  setMedia(address, false, {});
  play();
}

void VlcStreamPlayer::playPath(const std::string& path) {
  recordingFile_.clear();
  setMedia(path, true, {});
  play();
}

void VlcStreamPlayer::play() {
  if (player_) libvlc_media_player_play(player_);
}

void VlcStreamPlayer::pause() {
  if (player_) libvlc_media_player_set_pause(player_, 1);
}

void VlcStreamPlayer::stop() {
  if (player_) libvlc_media_player_stop(player_);
}

bool VlcStreamPlayer::isPlaying() const { return player_ && libvlc_media_player_is_playing(player_) == 1; }

VlcStreamPlayer::State VlcStreamPlayer::state() const {
  return player_ ? fromVlc(libvlc_media_player_get_state(player_)) : State::kNothing;
}

bool VlcStreamPlayer::hasVideoOut() const { return player_ && libvlc_media_player_has_vout(player_) > 0; }

void VlcStreamPlayer::setMuted(bool muted) {
  if (player_) libvlc_audio_set_mute(player_, muted ? 1 : 0);
}

bool VlcStreamPlayer::isMuted() const { return player_ && libvlc_audio_get_mute(player_) == 1; }

bool VlcStreamPlayer::saveVideoSnapshotAt(const std::string& path, unsigned width, unsigned height) {
  // Stream 0 is the first video output. True means the request was taken; the file's name arrives
  // later through the SnapshotTaken report.
  return player_ && libvlc_video_take_snapshot(player_, 0, path.c_str(), width, height) == 0;
}

bool VlcStreamPlayer::startRecordingAtPath(const std::string& folder) {
  // Needs a media played before, since it replays location_.
  if (!player_ || location_.empty() || folder.empty()) return false;
  std::error_code ec;
  // A failure to make the folder is ignored here; the file output then fails inside libVLC.
  std::filesystem::create_directories(folder, ec);
  const std::string stamp =
      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HH'h'mm'm'ss's'")).toStdString();
  // The file name's tail comes from the location's last component with every character other than
  // letters, digits, '-' and '_' turned into '_'; for example, "clip 1.mp4" becomes "clip_1_mp4".
  std::string name = std::filesystem::path(location_).filename().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
  const std::string file =
      (std::filesystem::path(folder) / ("vlc-record-" + stamp + "-" + name + ".mp4")).string();
  // The copy is muxed as it arrives; the file is finished when the media ends.
  const std::string sout = ":sout=#duplicate{dst=display,dst=std{access=file,mux=mp4,dst='" + file + "'}}";
  // Replaying through setMedia bumps the generation, so the stop of the media being replaced is
  // not reported as a failure.
  setMedia(location_, locationIsPath_, {sout, ":sout-all", ":sout-keep"});
  recordingFile_ = file;
  play();
  return true;
}

}  // namespace norvale::ui
