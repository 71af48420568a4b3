/*
 * Drives a live player along one of two paths, chosen by isPrivateStream_. On the device-session
 * path, packets and messages from the connection manager feed a YFHandleAVData pipeline whose
 * PlayerPictureOutput draws into a PlayerPictureView. On the stream-player path, a VlcStreamPlayer
 * gets an address or a file and replays the address after a stop. Session threads reach the player
 * only through the shared Gate, and the camera id and type are read under cameraMutex_.
 * Connection-manager commands run in order on a private serial queue, while restarts and stops are
 * posted back to the main queue.
 */
#include "ui/player/video_player_vc.h"

#include <QMouseEvent>
#include <algorithm>
#include <cstring>
#include <string_view>

#include "account/camera_status_manager.h"
#include "devices/play_view_queries.h"
#include "foundation/dlog.h"
#include "foundation/localization.h"
#include "media/pipeline/av_head.h"
#include "media/pipeline/dev_param.h"
#include "media/pipeline/yf_handle_av_data.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"
#include "platform/serial_queue.h"
#include "session/connection/c_plus_plus_to_swift.h"
#include "session/connection/kr_connection_manager.h"
#include "session/wire/device_wire.h"
#include "ui/player/kr_indicator_view.h"
#include "ui/player/vlc_stream_player.h"
#include "ui/video/gl_picture_view.h"
#include "ui/video/player_picture_output.h"
#include "ui_video_player_vc.h"

namespace norvale::ui {
namespace {

constexpr std::int32_t kAudioFormat16 = 0x1101;
constexpr std::int32_t kAudioFormat8 = 0x1100;
constexpr std::int32_t kLeastSampleRate = 8000;
constexpr int kOverlayHeight = 100;
constexpr std::size_t kAudioReplyBytes = 8;
constexpr std::size_t kSubDevIdOffset = 26;

QString localized(const char* key) { return QString::fromStdString(CameraLocalizedString(key)); }

// Null C strings from the session layer become empty strings, so comparing them with the camera id
// never reads a null.
std::string text(const char* s) { return s ? std::string(s) : std::string(); }

}  // namespace

// Each unset service falls back to its shared instance, and the default picture view is the OpenGL
// one; services already set are kept as given.
PlayerServices resolvedPlayerServices(PlayerServices s) {
  if (!s.connections) s.connections = &session::KRConnectionManager::shareInstance();
  if (!s.facts) s.facts = session::CPlusPlusToSwift::shared();
  if (!s.queries) s.queries = &devices::PlayViewQueries::sharedInstance();
  if (!s.resolutions) s.resolutions = &account::CameraStatusManager::shareInstance();
  if (!s.mainQueue) s.mainQueue = &platform::MainQueue::shared();
  if (!s.center) s.center = &platform::NotificationCenter::defaultCenter();
  if (!s.pictureView) s.pictureView = [](QWidget* area) { return std::make_unique<GLPictureView>(area); };
  return s;
}

// What the device-session threads reach of the player: cleared (under its
// lock) by the player's destructor, so a handler running then either
// finishes first or finds no player. It is also the key of the player's
// handlers in the connection manager, which drops them when it goes.
struct VideoPlayerVC::Gate {
  std::mutex mutex;
  // Set to null by the destructor; every handler checks it while holding mutex before calling into
  // the player.
  VideoPlayerVC* player = nullptr;
};

VideoPlayerVC::VideoPlayerVC(PlayerServices services, QWidget* parent)
    : QWidget(parent),
      services_(resolvedPlayerServices(std::move(services))),
      description_(std::make_unique<Ui::VideoPlayerVC>()),
      gate_(std::make_shared<Gate>()) {
  // The gate points at the player before any handler is registered in addCallBackProcessData.
  gate_->player = this;
  description_->setupUi(this);
  QPalette palette = description_->playView->palette();
  palette.setColor(QPalette::Window, Qt::black);
  description_->playView->setPalette(palette);
  setMouseTracking(true);
}

VideoPlayerVC::~VideoPlayerVC() {
  {
    // Clearing under the lock waits out any handler in progress, so no handler uses the player
    // after this block.
    std::lock_guard lock(gate_->mutex);
    gate_->player = nullptr;
  }
  services_.connections->removeDataCallBack(gate_.get());
  // The pipeline's threads end before the output and the view they call.
  handleAVController_.reset();
  output_.reset();
  commands_.reset();
  player_.reset();
}

QWidget* VideoPlayerVC::playView() const { return description_->playView; }

void VideoPlayerVC::loadView() {
  // Runs once; a second call keeps the existing indicator and player parts.
  if (loaded_) return;
  loaded_ = true;
  statusView_ = new KRIndicatorView(this);
  statusView_->raise();
  layoutOverlay();
  setupPlayer();
}

void VideoPlayerVC::setupPlayer() {
  QWidget* area = playView();
  auto* layout = new QGridLayout(area);
  layout->setContentsMargins(0, 0, 0, 0);
  // On the device-session path no stream player is made; the picture view fills the play area's
  // grid.
  if (isPrivateStream_) {
    if (services_.pictureView) {
      pictureView_ = services_.pictureView(area);
      if (pictureView_ && pictureView_->widget()) layout->addWidget(pictureView_->widget(), 0, 0);
    }
    // Made here, on the main thread, before any handler can reach it; a
    // pipeline made earlier now draws into the view.
    if (handleAVController_)
      attachOutput();
    else
      handleAVController();
    return;
  }
  videoView_ = new QWidget(area);
  // A native window gives the drawable handed to the stream player its own platform window.
  videoView_->setAttribute(Qt::WA_NativeWindow);
  videoView_->setAutoFillBackground(true);
  QPalette palette = videoView_->palette();
  palette.setColor(QPalette::Window, Qt::black);
  videoView_->setPalette(palette);
  layout->addWidget(videoView_, 0, 0);
  player_ = std::make_unique<VlcStreamPlayer>(std::vector<std::string>{"--no-snapshot-preview"},
                                              services_.mainQueue);
  player_->setDrawable(videoView_);
  VlcStreamPlayer::Delegate events;
  events.stateChanged = [this](VlcStreamPlayer::State state) { onStreamState(state); };
  events.timeChanged = [this] { onStreamTime(); };
  events.snapshotTaken = [this](const std::string& path) {
    // Snapshots are announced by notification name together with the file path.
    services_.center->post("kShowSnapAnimationNotificationName", path);
  };
  player_->setDelegate(std::move(events));
}

media::YFHandleAVData& VideoPlayerVC::handleAVController() {
  // The output is attached whenever the pipeline is made, so output_ exists once this returns;
  // callers below rely on that before using output_.
  if (!handleAVController_) {
    handleAVController_ = std::make_shared<media::YFHandleAVData>();
    attachOutput();
  }
  return *handleAVController_;
}

void VideoPlayerVC::attachOutput() {
  const std::weak_ptr<Gate> weak = gate_;
  PlayerPictureOutput::Events events;
  // Each event reaches the player only through the weak gate, so an event after destruction finds
  // no gate or a null player.
  events.videoStarted = [weak] {
    const auto gate = weak.lock();
    if (!gate) return;
    std::lock_guard lock(gate->mutex);
    if (gate->player && gate->player->delegate_) gate->player->delegate_->VideoPlayerEventVideoStart();
  };
  events.hideHUD = [weak] {
    const auto gate = weak.lock();
    if (gate && gate->player && gate->player->statusView_) gate->player->statusView_->hideLoadingView();
  };
  events.recordingChanged = [weak, queue = services_.mainQueue](bool recording) {
    // Recording changes reach the delegate from the main queue, whatever thread the output raises
    // them on.
    queue->post([weak, recording] {
      const auto gate = weak.lock();
      if (!gate || !gate->player) return;
      if (VideoPlayerDelegate* d = gate->player->delegate_) d->VideoPlayerEventRecordingChanged(recording);
    });
  };
  PlayerPictureOutput::Settings settings;
  // Any ratio above 1 maps to a factor of 2, so a 1.5 ratio screen is treated as 2.
  settings.screenFactor = devicePixelRatio() > 1 ? 2 : 1;
  settings.mainQueue = services_.mainQueue;
  settings.center = services_.center;
  // pictureView_ is null when the pipeline was made before setupPlayer; setupPlayer later calls
  // attachOutput again to draw into the new view.
  output_ = PlayerPictureOutput::create(handleAVController_, pictureView_, settings, std::move(events));
  output_->setCameraID(currentCamera());
}

bool VideoPlayerVC::pictureShown() const { return output_ && output_->isPlaying(); }

void VideoPlayerVC::forgetPicture() {
  if (output_) output_->setPlaying(false);
}

void VideoPlayerVC::initParam() {
  isplaying_ = false;
  forgetPicture();
}

std::string VideoPlayerVC::currentCamera() const {
  // The id is copied under the lock because session threads read it while the main thread changes
  // it.
  std::lock_guard lock(cameraMutex_);
  return playCameraID_;
}

void VideoPlayerVC::command(std::function<void(session::KRConnectionManager&)> task) {
  // The queue is made on the first command and runs tasks one at a time in order, so a stop queued
  // after a start reaches the manager after it.
  if (!commands_) commands_ = std::make_unique<platform::SerialQueue>("playerCommands");
  commands_->async([connections = services_.connections, task = std::move(task)] { task(*connections); });
}

// --- device-session path ---------------------------------------------------

void VideoPlayerVC::playVideoWithCameraId(const std::string& cameraId) {
  // The camera started last, with or without a picture, is stopped first.
  const std::string previous = currentCamera();
  // When nothing was played before, the new id is passed instead; the stop then returns early
  // unless a start is pending or a picture is shown.
  stopVideoWithCameraID(previous.empty() ? cameraId : previous);
  const int type = services_.facts->cameraType(cameraId);
  {
    std::lock_guard lock(cameraMutex_);
    playCameraID_ = cameraId;
    // Id and type change together under one lock, so onPacket never pairs a new id with an old
    // type.
    playCameraType_ = type;
  }
  handleAVController();
  output_->setCameraID(cameraId);
  output_->resetForStart();
  const std::optional<std::string> stored = services_.resolutions->readResolutionWithDid(cameraId);
  // Observers are registered before the play command is queued.
  addCallBackProcessData();
  command([cameraId, stored](session::KRConnectionManager& c) {
    c.playPrivateStreamWithCameraID(cameraId, stored);
  });
  forgetPicture();
  // started_ is set before the pipeline starts, so a stop arriving meanwhile sees a start in
  // progress even with no picture yet.
  started_ = true;
  handleAVController().startPlayVideo();
  if (services_.queries->cameraIsSupportMic(cameraId)) playAudioWithCameraId(cameraId);
}

void VideoPlayerVC::stopVideoWithCameraID(const std::string& cameraId) {
  // The exchange clears started_ in one step: a second stop in a row sends nothing unless a
  // picture is still shown.
  if (!started_.exchange(false) && !pictureShown()) return;
  forgetPicture();
  // Audio stop is sent only if audio was on, and the flag is cleared in either case.
  const bool audio = isAudioPlaying_.exchange(false);
  command([cameraId, audio](session::KRConnectionManager& c) {
    c.stopPlayPrivateStreamWithCameraID(cameraId);
    if (audio) c.stopAudio(cameraId);
  });
  if (audio) handleAVController().stopPlayAudio();
  handleAVController().stopPlayVideo();
}

void VideoPlayerVC::playAudio() {
  if (isPlaying()) playAudioWithCameraId(currentCamera());
}

void VideoPlayerVC::playAudioWithCameraId(const std::string& cameraId) {
  // Quad players never start audio.
  if (isQuadPlayer_) return;
  isAudioPlaying_ = true;
  command([cameraId](session::KRConnectionManager& c) { c.startAudio(cameraId); });
  handleAVController().startPlayAudio();
}

void VideoPlayerVC::stopAudio() {
  // If audio is already off, nothing is sent; the exchange keeps a second call from sending
  // another stop.
  if (!isAudioPlaying_.exchange(false)) return;
  command([cameraId = currentCamera()](session::KRConnectionManager& c) { c.stopAudio(cameraId); });
  handleAVController().stopPlayAudio();
}

void VideoPlayerVC::addCallBackProcessData() {
  // A sign-out empties the manager's tables under every player, whether or
  // not its owner reset the flag: the tables, not the flag, decide.
  if (isAddCallBack_ && services_.connections->isObserver(gate_.get())) return;
  isAddCallBack_ = true;
  const std::weak_ptr<Gate> weak = gate_;
  services_.connections->addMsgObserver(
      gate_, [weak](const char* deviceId, std::uint32_t type, const std::uint8_t* msg, std::uint32_t size,
                    const char* subDevId, std::uint32_t) {
        const auto gate = weak.lock();
        if (!gate) return;
        std::lock_guard lock(gate->mutex);
        // The lock is held for the whole call, so the destructor waits until onMessage returns.
        if (gate->player) gate->player->onMessage(deviceId, type, msg, size, subDevId);
      });
  services_.connections->addAVObserver(
      gate_, [weak](const char* deviceId, const std::uint8_t* data, std::uint32_t size) {
        const auto gate = weak.lock();
        if (!gate) return;
        std::lock_guard lock(gate->mutex);
        if (gate->player) gate->player->onPacket(deviceId, data, size);
      });
}

void VideoPlayerVC::onMessage(const char* deviceId, std::uint32_t type, const std::uint8_t* msg,
                              std::uint32_t size, const char* subDevId) {
  const std::string camera = currentCamera();
  if (camera.empty()) return;
  // Battery cameras are matched by sub-device id and others by device id; messages from any other
  // sender are ignored.
  const std::string from = services_.facts->isBatteryCam(camera) ? text(subDevId) : text(deviceId);
  if (from != camera) return;
  // A null message counts as zero bytes, so every length check below rejects it.
  const std::size_t length = msg ? size : 0;
  switch (type) {
    case session::wire::E_MSG_WAKEUP_RESP: {
      if (length < 1) return;
      DLOG_INFO("WAKEUP resp result:", static_cast<int>(msg[0]));
      // Only result 0 restarts the stream; any other result is logged and dropped.
      if (msg[0] != 0) return;
      // The restart touches the view and the pipeline: it runs on the main queue.
      services_.mainQueue->post([weak = std::weak_ptr<Gate>(gate_), camera] {
        const auto gate = weak.lock();
        // The restart is skipped if the player switched to another camera before the task ran.
        if (!gate || !gate->player || gate->player->currentCamera() != camera) return;
        gate->player->playVideoWithCameraId(camera);
        gate->player->playAudioWithCameraId(camera);
      });
      return;
    }
    case session::wire::E_MSG_DEV_PARAM: {
      if (length < media::kDevParamSize) return;
      if (const auto record = media::readDevParam({msg, length}))
        handleAVController().setupDeviceParamInfo(&*record);
      return;
    }
    case session::wire::E_MSG_CONN_STATUS: {
      if (length < 4) return;
      std::int32_t state = 0;
      // The first four bytes are read as an int32 in host byte order; memcpy avoids an unaligned
      // read.
      std::memcpy(&state, msg, sizeof state);
      DLOG_DEBUG("  ", camera, "] eConnectStatus=", state);
      // Any state but connecting or connected means the stream is gone: an open
      // recording is finished now, so a quit before the redial loses nothing.
      // The player then stops (from the main queue, pictures still queued
      // included) and no longer counts as playing, so the next start request
      // starts the camera again instead of pausing a stream that is no more.
      if (state != session::wire::E_CONN_STATUS_CONNECTED &&
          state != session::wire::E_CONN_STATUS_CONNECTING) {
        handleAVController().streamEnded();
        services_.mainQueue->post([weak = std::weak_ptr<Gate>(gate_), camera] {
          const auto gate = weak.lock();
          if (!gate || !gate->player || gate->player->currentCamera() != camera) return;
          gate->player->PlayerStop();
        });
      }
      return;
    }
    case session::wire::E_MSG_AUDIO_START_RESP: {
      if (length < kAudioReplyBytes) return;
      handleAVController().changeAudioDecodeType(media::kAVCodecAAC);
      audioformat_ = msg[6];
      // Bytes 4 and 5 form the rate low byte first: 0x40 then 0x1F gives 0x1F40 = 8000.
      audioSampleRate_ = static_cast<std::int32_t>(msg[4] | (msg[5] << 8));
      // A format byte of 16 picks kAudioFormat16 and any other value picks kAudioFormat8; rates
      // below 8000, 0 included, are raised to 8000.
      handleAVController().setupAudioPlayerWithBitRate(audioformat_ == 16 ? kAudioFormat16 : kAudioFormat8,
                                                       std::max(audioSampleRate_.load(), kLeastSampleRate));
      DLOG_INFO("AA_audioformat:", audioformat_.load(), " audioSampleRate:", audioSampleRate_.load(),
                " channel:", static_cast<int>(msg[7]));
      return;
    }
    default:
      return;
  }
}

void VideoPlayerVC::onPacket(const char* deviceId, const std::uint8_t* data, std::uint32_t size) {
  // A packet too short for its head is nobody's.
  if (!data || size < media::kAVHeadSize) return;
  std::string camera;
  int type = 0;
  {
    std::lock_guard lock(cameraMutex_);
    camera = playCameraID_;
    type = playCameraType_;
  }
  if (camera.empty()) return;
  const std::string_view sender = deviceId ? std::string_view(deviceId) : std::string_view();
  // For type 3 the sender is matched by the id stored in the packet head from byte 26 onward, read
  // no further than the head's end even without a terminator; other types are matched by device
  // id.
  if (type == 3) {
    const auto* start = reinterpret_cast<const char*>(data + kSubDevIdOffset);
    const std::size_t room = media::kAVHeadSize - kSubDevIdOffset;
    if (std::string_view(start, strnlen(start, room)) != camera) return;
  } else if (sender != camera) {
    return;
  }
  // Packets whose first byte is zero are dropped before the pipeline.
  if (data[0] == 0) return;
  handleAVController().handleAVDataWithSNCode(sender, data, size);
}

// --- both paths ------------------------------------------------------------

void VideoPlayerVC::PlayerStop() {
  if (!isPrivateStream_) {
    // forceStop_ stops onStreamState from replaying the stream after the stop this causes.
    forceStop_ = true;
    if (player_ && player_->isPlaying()) player_->stop();
    return;
  }
  const std::string camera = currentCamera();
  if (camera.empty()) return;
  // There is something to stop only if a start is pending or a picture is shown.
  if (started_ || pictureShown()) {
    stopVideoWithCameraID(camera);
    handleAVController().stopPlayVideo();
    stopAudio();
  }
}

void VideoPlayerVC::PlayerPause() {
  if (!isPrivateStream_) {
    if (!player_) return;
    // Playing pauses and paused resumes; any other state is left alone.
    if (player_->isPlaying())
      player_->pause();
    else if (player_->state() == VlcStreamPlayer::State::kPaused)
      player_->play();
    return;
  }
  // On the device-session path a pause is a full stop of video and audio.
  stopVideoWithCameraID(currentCamera());
  stopAudio();
}

void VideoPlayerVC::reSetPlayParam() {
  initParam();
  PlayerStop();
}

bool VideoPlayerVC::isPlaying() const {
  // On the session path, playing means a picture is shown, not that a start was requested.
  if (isPrivateStream_) return pictureShown();
  return player_ && player_->isPlaying();
}

void VideoPlayerVC::showHUD() {
  if (statusView_) statusView_->showStatus(1, localized("play_preraring"));
}

void VideoPlayerVC::saveSnnapShotPath(const std::string& folder, std::int32_t width, std::int32_t height) {
  if (!isPrivateStream_) {
    // Negative sizes become 0 before the unsigned cast.
    if (player_)
      player_->saveVideoSnapshotAt(folder, static_cast<unsigned>(std::max(width, 0)),
                                   static_cast<unsigned>(std::max(height, 0)));
    return;
  }
  if (currentCamera().empty()) return;
  // Ensures the pipeline and its output exist before output_ is used; the two recording methods
  // below do the same.
  handleAVController();
  output_->saveSnnapShotPath(folder, width, height);
}

void VideoPlayerVC::beginRecord(const std::string& path) {
  handleAVController();
  (void)output_->beginRecord(path);
}

void VideoPlayerVC::stopVideoRecording() {
  handleAVController();
  (void)output_->stopVideoRecording();
}

bool VideoPlayerVC::isVideoRecording() const { return output_ && output_->isVideoRecording(); }

// --- stream-player path ----------------------------------------------------

void VideoPlayerVC::Disable() {
  // Once set, playWithUrl refuses every address, and no method here clears the flag.
  playerDisable_ = true;
  if (player_) player_->stop();
}

void VideoPlayerVC::playWithUrl(const std::string& address) {
  if (playerDisable_ || !player_) return;
  // A new address clears forceStop_ and the retry count, so the next stops replay it again.
  forceStop_ = false;
  retryCount_ = 0;
  currentPlayUrl_ = address;
  player_->playAddress(address);
}

void VideoPlayerVC::playWithLocalPath(const std::string& path) {
  if (!player_) return;
  if (player_->isPlaying()) player_->stop();
  player_->playPath(path);
}

void VideoPlayerVC::PlayerSetMute(bool muted) {
  if (player_) player_->setMuted(muted);
}

void VideoPlayerVC::PlayerSaveScreenShot(const std::string& path) {
  if (player_) player_->saveVideoSnapshotAt(path, 0, 0);
}

void VideoPlayerVC::PlayerVideoRecord(const std::string& path) {
  if (player_) player_->startRecordingAtPath(path);
}

void VideoPlayerVC::onStreamState(VlcStreamPlayer::State state) {
  if (!player_) return;
  const bool stopped = state == VlcStreamPlayer::State::kStopped || state == VlcStreamPlayer::State::kEnded ||
                       state == VlcStreamPlayer::State::kError;
  if (!stopped) return;
  // The count rises after each replay and is checked before it, so a limit of N allows N + 1
  // replays before the player gives up.
  if (forceStop_ || retryCount_ > kMaxRetries) {
    isplaying_ = false;
    if (delegate_) delegate_->VideoPlayerEventVideoStoped();
    if (statusView_) {
      statusView_->showStatus(4, localized("play_network_interruption"));
      statusView_->setBtnPressed([this] {
        if (delegate_) delegate_->VideoPlayerEventRetryAction();
      });
    }
    return;
  }
  player_->playAddress(currentPlayUrl_);
  ++retryCount_;
}

void VideoPlayerVC::onStreamTime() {
  // Only the first time event with video out counts as a start; isplaying_ blocks repeats until
  // the player gives up or initParam clears it.
  if (isplaying_ || !player_ || !player_->hasVideoOut()) return;
  isplaying_ = true;
  // A stream that plays resets the retry count, so a later drop gets the full set of replays
  // again.
  retryCount_ = 0;
  if (statusView_) statusView_->hideLoadingView();
  if (delegate_) delegate_->VideoPlayerEventVideoStart();
}

// --- view --------------------------------------------------------------------

void VideoPlayerVC::updateTrackingArea(const QRect& rect) {
  trackingArea_ = rect;
  trackingSet_ = true;
  // A new area starts as outside, so the next move inside it reports an enter.
  pointerInside_ = false;
}

void VideoPlayerVC::setPointerInside(bool inside) {
  // Only changes are reported, so repeated moves inside give one mouse-in.
  if (inside == pointerInside_) return;
  pointerInside_ = inside;
  if (!delegate_) return;
  if (inside)
    delegate_->VideoPlayerEventMouseIn();
  else
    delegate_->VideoPlayerEventMouseOut();
}

void VideoPlayerVC::mouseMoveEvent(QMouseEvent* event) {
  // Only while the window is the active one, as the tracking area asks.
  if (trackingSet_ && isActiveWindow()) setPointerInside(trackingArea_.contains(event->position().toPoint()));
  QWidget::mouseMoveEvent(event);
}

void VideoPlayerVC::leaveEvent(QEvent* event) {
  setPointerInside(false);
  QWidget::leaveEvent(event);
}

void VideoPlayerVC::resizeEvent(QResizeEvent* event) {
  layoutOverlay();
  QWidget::resizeEvent(event);
}

void VideoPlayerVC::layoutOverlay() {
  // The indicator is a band 100 pixels high, centred vertically across the full width.
  if (statusView_) statusView_->setGeometry(0, (height() - kOverlayHeight) / 2, width(), kOverlayHeight);
}

}  // namespace norvale::ui
