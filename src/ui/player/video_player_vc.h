#pragma once
// The live player of one camera, for the main screen and each quad tile.
// Two paths, chosen before the view is loaded:
//  - device session (isPrivateStream): asks the connection manager for the
//    camera's stream, feeds its packets to the player's own pipeline, whose
//    picture output (PlayerPictureOutput) draws them in the picture view;
//  - stream player: libVLC plays an address or a file into its own view and
//    is restarted up to three times when it stops unasked.
// A status overlay lies over the play area; the owner hears of the player
// through VideoPlayerDelegate.
//
// A stream counts as started from the play message on, whether or not a
// picture has come: a stop always reaches a started camera, so a camera left
// before its first picture stops streaming. "Playing" (isPlaying) means a
// picture has been shown since the start.
//
// Commands to the camera (play, stop, audio) go out in order on the player's
// own command queue, off the main thread.
//
// Threads: the owner calls from the main thread. The message and packet
// handlers run on the device-session threads and only filter, feed the
// pipeline and post to the main queue; a wake-up reply restarts the stream
// from the main queue. Pictures arrive on the pipeline's render thread,
// where VideoPlayerEventVideoStart is sent; owners hop to the main queue.
#include <QRect>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ui/player/player_picture_view.h"
#include "ui/player/vlc_stream_player.h"

namespace norvale::account {
class CameraStatusManager;
}
namespace norvale::devices {
class PlayViewQueries;
}
namespace norvale::media {
class YFHandleAVData;
}
namespace norvale::ui {
class PlayerPictureOutput;
}
namespace norvale::platform {
class MainQueue;
class NotificationCenter;
class SerialQueue;
}  // namespace norvale::platform
namespace norvale::session {
class CameraFacts;
class KRConnectionManager;
}  // namespace norvale::session
namespace Ui {
class VideoPlayerVC;
}

namespace norvale::ui {

class KRIndicatorView;

class VideoPlayerDelegate {
 public:
  virtual ~VideoPlayerDelegate() = default;
  virtual void VideoPlayerEventMouseIn() {}
  virtual void VideoPlayerEventMouseOut() {}
  // Device-session path: from the render thread.
  virtual void VideoPlayerEventVideoStart() {}
  virtual void VideoPlayerEventRetryAction() {}
  virtual void VideoPlayerEventVideoStoped() {}
  // The pipeline's recording opened or ended (for any reason), on the main thread.
  virtual void VideoPlayerEventRecordingChanged(bool recording) { (void)recording; }
};

// What the player reaches below it; empty members take the process's own.
struct PlayerServices {
  session::KRConnectionManager* connections = nullptr;
  std::shared_ptr<session::CameraFacts> facts;
  devices::PlayViewQueries* queries = nullptr;
  account::CameraStatusManager* resolutions = nullptr;
  platform::MainQueue* mainQueue = nullptr;
  platform::NotificationCenter* center = nullptr;
  // The view pictures are drawn in; the OpenGL video view when none is given.
  PictureViewFactory pictureView;
};

// `services` with every empty member filled with the process's own.
PlayerServices resolvedPlayerServices(PlayerServices services);

class VideoPlayerVC : public QWidget {
  Q_OBJECT
 public:
  static constexpr std::int64_t kMaxRetries = 2;

  explicit VideoPlayerVC(PlayerServices services = {}, QWidget* parent = nullptr);
  ~VideoPlayerVC() override;

  // Before loadView.
  void setIsPrivateStream(bool value) { isPrivateStream_ = value; }
  bool isPrivateStream() const { return isPrivateStream_; }
  void setIsQuadPlayer(bool value) { isQuadPlayer_ = value; }
  bool isQuadPlayer() const { return isQuadPlayer_; }
  // Builds the view for the chosen path; once.
  void loadView();

  void setDelegate(VideoPlayerDelegate* delegate) { delegate_ = delegate; }

  // Device-session path.
  void playVideoWithCameraId(const std::string& cameraId);
  void stopVideoWithCameraID(const std::string& cameraId);
  void playAudio();
  void playAudioWithCameraId(const std::string& cameraId);
  void stopAudio();
  bool isPlayerAudioPlaying() const { return isAudioPlaying_.load(); }
  void resetPlayerStatus() { isAddCallBack_ = false; }
  const std::string& playCameraID() const { return playCameraID_; }
  // A stream was asked for and not stopped since (with or without a picture).
  bool isStreamStarted() const { return started_.load(); }

  // Both paths.
  void PlayerStop();
  void PlayerPause();
  void reSetPlayParam();
  bool isPlaying() const;
  KRIndicatorView* StatusView() const { return statusView_; }
  void updateTrackingArea(const QRect& rect);
  const std::string& cameraID() const { return cameraID_; }
  void setCameraID(const std::string& id) { cameraID_ = id; }
  void saveSnnapShotPath(const std::string& folder, std::int32_t width, std::int32_t height);
  void beginRecord(const std::string& path);
  void stopVideoRecording();
  bool isVideoRecording() const;
  void showHUD();
  void initParam();

  // Stream-player path.
  void Disable();
  void playWithUrl(const std::string& address);
  void playWithLocalPath(const std::string& path);
  void PlayerSetMute(bool muted);
  void PlayerSaveScreenShot(const std::string& path);
  void PlayerVideoRecord(const std::string& path);
  VlcStreamPlayer* player() const { return player_.get(); }
  std::int64_t retryCount() const { return retryCount_; }

  // The pipeline (device-session path: made when the view is loaded).
  media::YFHandleAVData& handleAVController();
  QWidget* playView() const;
  QWidget* videoView() const { return videoView_; }
  std::int32_t audioformat() const { return audioformat_.load(); }
  std::int32_t audioSampleRate() const { return audioSampleRate_.load(); }

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Gate;

  void setupPlayer();
  void addCallBackProcessData();
  void onMessage(const char* deviceId, std::uint32_t type, const std::uint8_t* msg, std::uint32_t size,
                 const char* subDevId);
  void onPacket(const char* deviceId, const std::uint8_t* data, std::uint32_t size);
  void attachOutput();
  bool pictureShown() const;
  void forgetPicture();
  std::string currentCamera() const;
  void command(std::function<void(session::KRConnectionManager&)> task);
  void onStreamState(VlcStreamPlayer::State state);
  void onStreamTime();
  void layoutOverlay();
  void setPointerInside(bool inside);

  PlayerServices services_;
  std::unique_ptr<Ui::VideoPlayerVC> description_;
  bool loaded_ = false;
  bool isPrivateStream_ = true;
  bool isQuadPlayer_ = false;
  VideoPlayerDelegate* delegate_ = nullptr;
  KRIndicatorView* statusView_ = nullptr;

  // Device-session path.
  std::atomic<bool> started_{false};
  std::atomic<bool> isAudioPlaying_{false};
  std::atomic<std::int32_t> audioformat_{0};
  std::atomic<std::int32_t> audioSampleRate_{0};
  bool isAddCallBack_ = false;
  mutable std::mutex cameraMutex_;  // playCameraID_ and its type as the handlers read them
  std::string playCameraID_;
  int playCameraType_ = 0;  // looked up once per start, not per packet
  std::string cameraID_;
  std::shared_ptr<PlayerPictureView> pictureView_;
  std::shared_ptr<Gate> gate_;
  std::shared_ptr<PlayerPictureOutput> output_;
  std::shared_ptr<media::YFHandleAVData> handleAVController_;
  std::unique_ptr<platform::SerialQueue> commands_;

  // Stream-player path.
  std::atomic<bool> isplaying_{false};
  QWidget* videoView_ = nullptr;
  std::unique_ptr<VlcStreamPlayer> player_;
  bool playerDisable_ = false;
  bool forceStop_ = false;
  std::int64_t retryCount_ = 0;
  std::string currentPlayUrl_;

  QRect trackingArea_;
  bool trackingSet_ = false;
  bool pointerInside_ = false;
};

}  // namespace norvale::ui
