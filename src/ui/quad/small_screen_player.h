#pragma once
// One tile of the four-tile view: a live player of one camera in tile mode
// (no camera audio) between a 32-pt top bar (name, detail button, state
// badge) and a 40-pt bottom bar (play button, quality picker, remove
// button), with the pan-tilt pad and the viewing-time banner over the
// picture; while no camera is assigned, a white add-camera placeholder
// covers it.
//
// A camera starts only when it is online in the cloud and its connection is
// up at the moment of the start; the tile watches neither and waits for its
// next start request (play button, retry, a new assignment). Handing the
// tile another camera stops the earlier camera's stream first, so a start
// that cannot go ahead never leaves the old stream under the new name.
//
// Main thread only; the player's first-picture event is moved to the main
// queue.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "foundation/x_timer.h"
#include "ui/player/video_player_vc.h"
#include "ui/quad/quad_services.h"

class QLabel;

namespace norvale::ui {

class CameraStatusView;
class CountDownView;
class KRButton;
class KRResolutionView;
class PtzControlView;

class SmallScreenPlayer : public QWidget, public VideoPlayerDelegate {
  Q_OBJECT
 public:
  using Action = std::function<void()>;
  using CameraAction = std::function<void(const std::string& cameraID)>;

  static constexpr int kTopBarHeight = 32;
  static constexpr int kBottomBarHeight = 40;
  static constexpr std::int64_t kViewingSeconds = 600;
  static constexpr std::int64_t kBannerFromSeconds = 20;
  // The single-precision value of 16/9 that decides how the picture fits.
  static constexpr double kWideRatio = 1.7777777910232544;

  explicit SmallScreenPlayer(QuadServices services = {}, QWidget* parent = nullptr);
  ~SmallScreenPlayer() override;

  void setPlayIndex(const std::string& index) { playIndex_ = index; }
  const std::string& playIndex() const { return playIndex_; }
  void setAddCamera(Action handler) { addCamera_ = std::move(handler); }
  void setDeleCamera(CameraAction handler) { deleCamera_ = std::move(handler); }
  void setCameraDetail(CameraAction handler) { cameraDetail_ = std::move(handler); }

  void playWithCameraID(const std::string& cameraID);
  void resetPlayer();
  // Stops the stream and keeps the camera: the play button starts it again.
  void stopPlay();
  void showAddCameraBtn();
  void hideAddCameraBtn();
  // Fits the picture to the play area at 16:9 (the size is not used).
  void updatePlayerLayout(QSize size = {});
  void isFullscreenModel(bool fullscreen);

  // The tile's actions, as its buttons and handlers run them.
  void playBtnPressed();
  void cameraRetryAction();
  void didChangeResolution(const std::string& quality);
  void countAction();

  const std::string& cameraID() const { return cameraID_; }
  bool isFullscreen() const { return isFullscreen_; }
  std::int32_t liveType() const { return liveType_; }
  VideoPlayerVC* player() const { return player_; }
  QLabel* deviceNameLabel() const { return deviceNameLabel_; }
  CameraStatusView* statusView() const { return statusView_; }
  QWidget* topView() const { return topView_; }
  QWidget* bottomView() const { return bottomView_; }
  QWidget* playHolderView() const { return playHolderView_; }
  QWidget* addCameraView() const { return addCameraView_; }
  // The placeholder's "+" button and its label.
  KRButton* addButton() const;
  QLabel* addLabel() const;
  KRButton* playBtn() const { return playBtn_; }
  KRButton* deleBtn() const { return deleBtn_; }
  KRButton* detailBtn() const { return detailBtn_; }
  CountDownView* countDown() const { return countDown_; }
  KRResolutionView* resolutionView() const { return resolutionView_; }
  PtzControlView* ptzView() const { return ptzView_; }
  CountDownInstance& countTimer() { return *countTimer_; }
  // The normal image's name of the play button ("icon_play_dark" or "icon_stop_dark").
  const QString& playIcon() const { return playIcon_; }

  // VideoPlayerDelegate.
  void VideoPlayerEventMouseIn() override;
  void VideoPlayerEventMouseOut() override;
  void VideoPlayerEventVideoStart() override;
  void VideoPlayerEventVideoStoped() override;
  void VideoPlayerEventRetryAction() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void configView();
  void setupPlayer();
  void configAddCameraView();
  void beginPlayLiveStream();
  void updateStatusView();
  void beginCountDown();
  void setPlayIcon(const char* name);
  void setPointerInside(bool inside);
  void hideBanner();
  void layoutChildren();
  QString localized(const char* key) const;

  QuadServices services_;
  bool isFullscreen_ = false;
  bool pointerInside_ = false;
  bool spanHeight_ = false;  // the picture spans the play area's height (wider than 16:9)
  std::int32_t liveType_ = 0;
  Action addCamera_;
  CameraAction deleCamera_;
  CameraAction cameraDetail_;
  std::string playIndex_;
  std::string cameraID_;
  QString playIcon_;

  QLabel* deviceNameLabel_ = nullptr;
  CameraStatusView* statusView_ = nullptr;
  QWidget* topView_ = nullptr;
  QWidget* bottomView_ = nullptr;
  VideoPlayerVC* player_ = nullptr;
  QWidget* playHolderView_ = nullptr;
  QPointer<QWidget> addCameraView_;
  KRButton* playBtn_ = nullptr;
  KRButton* deleBtn_ = nullptr;
  KRButton* detailBtn_ = nullptr;
  CountDownView* countDown_ = nullptr;
  std::unique_ptr<CountDownInstance> countTimer_;
  KRResolutionView* resolutionView_ = nullptr;
  PtzControlView* ptzView_ = nullptr;
  // Lets the queued first-picture handling find the tile gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace norvale::ui
