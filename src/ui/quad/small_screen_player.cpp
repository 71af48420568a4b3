/*
 * Drives one tile of the four-tile view: a live player for one camera between a top bar (name,
 * details button, status) and a bottom bar (play and delete buttons). Over it sit a resolution
 * picker, a PTZ pad, a viewing-countdown banner and, while no camera is set, a white add-camera
 * overlay. playWithCameraID names the camera and runs beginPlayLiveStream, which starts the stream
 * only after status, online, resolution and connection checks. Player events come back through the
 * delegate methods, which switch the play icon and start the countdown on relay connections.
 * layoutChildren places every child from the tile's size, the full-screen flag and the pointer
 * state, and runs again after each change to them.
 */
#include "ui/quad/small_screen_player.h"

#include <QLabel>
#include <QResizeEvent>
#include <cmath>

#include "account/camera_status_manager.h"
#include "devices/camera_infomation.h"
#include "devices/device_records.h"
#include "devices/devices_manager.h"
#include "devices/play_view_queries.h"
#include "foundation/localization.h"
#include "platform/main_queue.h"
#include "session/connection/kr_connection_manager.h"
#include "ui/bundle.h"
#include "ui/camera_status_view.h"
#include "ui/color.h"
#include "ui/kr_button.h"
#include "ui/ml_hud_alert.h"
#include "ui/player/count_down_view.h"
#include "ui/player/kr_indicator_view.h"
#include "ui/player/kr_resolution_view.h"
#include "ui/player/ptz_control_view.h"
#include "ui/quad/quad_parts.h"
#include "ui/system_font.h"

namespace norvale::ui {
namespace {

constexpr std::uint32_t kTileBackground = 0x333333;
// Picture height per unit of width; the picture keeps this shape inside the play area.
constexpr double kPictureRatio = 0.5625;
// Size of the countdown banner.
constexpr QSize kBanner{210, 25};
// Size of the resolution picker.
constexpr QSize kPicker{60, 25};
// Side of the square PTZ pad.
constexpr int kPadSide = 100;

}  // namespace

SmallScreenPlayer::SmallScreenPlayer(QuadServices services, QWidget* parent)
    : QWidget(parent),
      services_(resolvedQuadServices(std::move(services))),
      countTimer_(std::make_unique<CountDownInstance>(*services_.player.mainQueue)) {
  // The tile's own background shows wherever the picture leaves the play area uncovered.
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, colorWithRGB(kTileBackground));
  setPalette(palette);
  // Order matters: configAddCameraView stacks its overlay under the picker that configView builds.
  configView();
  configAddCameraView();
  // While no camera id is set, this only cancels the timer and hides the banner.
  beginPlayLiveStream();
}

SmallScreenPlayer::~SmallScreenPlayer() {
  // The timer is cancelled first, so no countdown callback reaches a tile being destroyed.
  countTimer_->cancel();
  if (player_) player_->PlayerStop();
}

QString SmallScreenPlayer::localized(const char* key) const {
  return QString::fromStdString(CameraLocalizedString(key));
}

void SmallScreenPlayer::configView() {
  // The play holder is created before the bars, so each bar, as a later sibling, draws over it.
  playHolderView_ = new QWidget(this);
  topView_ = filledView(this, colorWithRGB(kTileBackground));
  deviceNameLabel_ = textField(topView_, systemFont(14, true), Qt::white, Qt::AlignLeft);
  detailBtn_ = iconButton(topView_, "camera_detail");
  connect(detailBtn_, &SWSTAnswerButton::actionTriggered, this, [this] {
    if (cameraDetail_) cameraDetail_(cameraID_);
  });
  statusView_ = new CameraStatusView(topView_);
  // Status 5 until a camera is set; updateStatusView also falls back to 5.
  statusView_->updateStatus(5);

  bottomView_ = filledView(this, colorWithRGB(kTileBackground));
  playBtn_ = iconButton(bottomView_, "icon_play_dark");
  playIcon_ = QStringLiteral("icon_play_dark");
  connect(playBtn_, &SWSTAnswerButton::actionTriggered, this, [this] { playBtnPressed(); });
  deleBtn_ = iconButton(bottomView_, "icon_delete_mid");
  connect(deleBtn_, &SWSTAnswerButton::actionTriggered, this, [this] {
    if (deleCamera_) deleCamera_(cameraID_);
  });

  setupPlayer();

  resolutionView_ =
      new KRResolutionView(std::string(), this, services_.player.queries, services_.player.resolutions);
  resolutionView_->resize(kPicker);
  resolutionView_->hide();
  // A weak pointer guards against the tile being destroyed first; a choice only takes effect while
  // a stream plays (see didChangeResolution).
  resolutionView_->setDidSel([weak = QPointer<SmallScreenPlayer>(this)](const std::string& number) {
    if (weak) weak->didChangeResolution(number);
  });
}

void SmallScreenPlayer::setupPlayer() {
  player_ = new VideoPlayerVC(services_.player, playHolderView_);
  player_->setIsQuadPlayer(true);
  player_->setIsPrivateStream(true);
  player_->loadView();
  player_->setDelegate(this);
  // A first 370 x 208 tracking area, 208 being 370 times kPictureRatio rounded down;
  // updatePlayerLayout replaces it.
  player_->updateTrackingArea(QRect(0, 0, 370, 208));

  // The banner and pad are children of the play holder, so their geometry is relative to the play
  // area.
  countDown_ = new CountDownView(playHolderView_);
  countDown_->resize(kBanner);
  countDown_->hide();
  countDown_->setBtnPressed([weak = QPointer<SmallScreenPlayer>(this)] {
    if (weak) weak->countAction();
  });

  ptzView_ = new PtzControlView(QRect(0, 0, kPadSide, kPadSide), std::string(), playHolderView_,
                                services_.player.queries);
  ptzView_->hide();
}

void SmallScreenPlayer::configAddCameraView() {
  auto* placeholder = filledView(this, Qt::white);
  auto* add = new KRButton(placeholder);
  add->setObjectName(QStringLiteral("addButton"));
  add->setCorRadisWithBord(24, 1);
  const QColor ring = colorWithRGB(0xCFD8DC);
  add->setBorderNormalColor(ring);
  add->setBorderHoverColor(ring);
  add->setBorderHighlightColor(ring);
  add->setBorderSelectedColor(ring);
  add->setCanSelected(false);
  add->setBgColor(Qt::white);
  const QIcon icon = bundleImage(QStringLiteral("icon_add"));
  add->setImage(icon);
  add->setNormalImage(icon);
  add->updateButtonApperaceWithState(SWSTAnswerButton::kNormal);
  add->resize(48, 48);
  connect(add, &SWSTAnswerButton::actionTriggered, this, [this] {
    if (addCamera_) addCamera_();
  });
  QLabel* label = textField(placeholder, systemFont(14), colorWithRGB(0x61727A), Qt::AlignHCenter);
  label->setObjectName(QStringLiteral("addLabel"));
  label->setText(localized("quadScreen_add_camera"));
  addCameraView_ = placeholder;
  // Directly above the bottom bar, below the picker.
  placeholder->stackUnder(resolutionView_);
  placeholder->show();
  // The overlay has no size until it is laid out.
  layoutChildren();
}

KRButton* SmallScreenPlayer::addButton() const {
  // The overlay's parts are found by object name instead of being kept as fields, so they go with
  // the overlay when it is deleted.
  return addCameraView_ ? addCameraView_->findChild<KRButton*>(QStringLiteral("addButton")) : nullptr;
}

QLabel* SmallScreenPlayer::addLabel() const {
  return addCameraView_ ? addCameraView_->findChild<QLabel*>(QStringLiteral("addLabel")) : nullptr;
}

void SmallScreenPlayer::showAddCameraBtn() {
  if (addButton()) addButton()->show();
  if (addLabel()) addLabel()->show();
}

void SmallScreenPlayer::hideAddCameraBtn() {
  if (addButton()) addButton()->hide();
  if (addLabel()) addLabel()->hide();
}

// --- camera and start ---------------------------------------------------------

void SmallScreenPlayer::playWithCameraID(const std::string& cameraID) {
  // The same camera already playing is left running; the same camera merely stopped is started
  // again.
  if (cameraID == cameraID_ && player_->isPlaying()) return;
  // The earlier camera's stream goes before the new camera is named, also
  // when the new camera cannot start now.
  if (cameraID != cameraID_ && (player_->isStreamStarted() || player_->isPlaying())) player_->PlayerStop();
  cameraID_ = cameraID;
  deviceNameLabel_->setText(
      QString::fromStdString(services_.devices->cameraInfomation(cameraID)->devAliasName().value_or("")));
  deviceNameLabel_->adjustSize();
  updateStatusView();
  // The name's width has changed, and that moves the details button.
  layoutChildren();
  beginPlayLiveStream();
}

void SmallScreenPlayer::beginPlayLiveStream() {
  countTimer_->cancel();
  hideBanner();
  // With no camera the overlay stays, and nothing is asked of the services.
  if (cameraID_.empty()) return;
  // Once a camera is set the add-camera overlay goes, even when a check below stops the start.
  delete addCameraView_;
  devices::PlayViewQueries& queries = *services_.player.queries;
  // Any status other than 1 stops here without changing what the tile shows.
  if (queries.cameraStatusIsOK(cameraID_) != 1) return;
  // Anything but 2 stops the player and shows the offline status with a retry button.
  if (queries.CameraIsOnline(cameraID_) != 2) {
    player_->PlayerStop();
    player_->StatusView()->showStatus(4, localized("play_error_offline"));
    player_->StatusView()->setBtnPressed([weak = QPointer<SmallScreenPlayer>(this)] {
      if (weak) weak->cameraRetryAction();
    });
    return;
  }
  account::CameraStatusManager& resolutions = *services_.player.resolutions;
  // A camera with no stored resolution gets its default before the stream asks for one.
  if (!resolutions.readResolutionWithDid(cameraID_))
    resolutions.updateResolution(queries.getDefaultCameraReslutionNum(cameraID_), cameraID_);
  const auto record = services_.player.connections->modelFoeCameraID(cameraID_);
  // Without a connected record the start stops silently; the play button or a retry runs it again.
  if (!record || record->status() != session::CameraConnectionModel::kConnected) return;
  player_->StatusView()->showStatus(1, localized("play_preraring"));
  liveType_ = 3;
  player_->reSetPlayParam();
  player_->playVideoWithCameraId(cameraID_);
  player_->setCameraID(cameraID_);
  // The picker and the PTZ pad are pointed at the camera only once the stream is requested.
  resolutionView_->loadCameraParamWithCameraID(cameraID_);
  layoutChildren();
  ptzView_->setCameraID(cameraID_);
}

void SmallScreenPlayer::updateStatusView() {
  std::uint64_t code = 5;
  // cameraIsOnline 1 shows status 2, 2 shows 1, 4 shows 4, and anything else shows 5.
  switch (services_.player.queries->cameraIsOnline(cameraID_)) {
    case 1:
      code = 2;
      break;
    case 2:
      code = 1;
      break;
    case 4:
      code = 4;
      break;
    default:
      break;
  }
  const auto device = services_.devices->cameraInfomation(cameraID_)->conDevice();
  // A shared device whose share is no longer valid shows 6 whatever its online state.
  if (device && device->isShareDevice() && !device->isShareVaild()) code = 6;
  statusView_->updateStatus(code);
}

void SmallScreenPlayer::cameraRetryAction() {
  // Drops the camera's connection, when one is recorded, before running the start path again.
  if (const auto record = services_.player.connections->modelFoeCameraID(cameraID_)) record->disConnect();
  beginPlayLiveStream();
}

void SmallScreenPlayer::resetPlayer() {
  // A stream asked for but without a picture yet is stopped too: a freed
  // tile leaves no camera streaming.
  if (player_->isPlaying() || player_->isStreamStarted()) player_->PlayerStop();
  // Freeing a tile clears the camera and rebuilds the add-camera overlay.
  cameraID_.clear();
  delete addCameraView_;
  configAddCameraView();
}

void SmallScreenPlayer::stopPlay() {
  countTimer_->cancel();
  hideBanner();
  // Unlike playBtnPressed this stops instead of pausing, and it resets the icon even when nothing
  // was playing.
  if (player_->isPlaying() || player_->isStreamStarted()) player_->PlayerStop();
  setPlayIcon("icon_play_dark");
}

void SmallScreenPlayer::playBtnPressed() {
  // A playing stream is paused with its countdown cancelled; otherwise the button restarts the
  // stream through the full checks.
  if (player_->isPlaying()) {
    countTimer_->cancel();
    hideBanner();
    player_->PlayerPause();
    setPlayIcon("icon_play_dark");
    return;
  }
  beginPlayLiveStream();
}

void SmallScreenPlayer::didChangeResolution(const std::string& quality) {
  // Changing resolution needs a playing stream; otherwise an alert shows and nothing is stored.
  if (!player_->isPlaying()) {
    MLHudAlert::alertWithWindow(window(), 5, localized("play_msg_not_play"));
    return;
  }
  // The choice is stored first, then shown in the picker and sent to the connection.
  services_.player.resolutions->updateResolution(quality, cameraID_);
  resolutionView_->loadResolution(quality);
  services_.player.connections->changeResolution(cameraID_, quality);
  player_->setCameraID(cameraID_);
}

void SmallScreenPlayer::setPlayIcon(const char* name) {
  // The name is kept in playIcon_ alongside the button's image.
  playIcon_ = QString::fromLatin1(name);
  playBtn_->setNormalImage(bundleImage(playIcon_));
  playBtn_->updateButtonApperaceWithState(SWSTAnswerButton::kNormal);
}

// --- countdown ----------------------------------------------------------------

void SmallScreenPlayer::hideBanner() {
  if (countDown_->isVisible()) countDown_->hide();
}

void SmallScreenPlayer::beginCountDown() {
  const QPointer<SmallScreenPlayer> weak(this);
  countTimer_->beginCountDown(
      kViewingSeconds,
      [weak](std::int64_t remaining) {
        // The banner appears only in the last kBannerFromSeconds of kViewingSeconds and shows the
        // seconds left.
        if (!weak || remaining > kBannerFromSeconds) return;
        weak->countDown_->show();
        weak->countDown_->setCountMsg(QString::number(remaining));
        weak->layoutChildren();
      },
      [weak](std::error_code) {
        if (!weak) return;
        // When the count ends the banner stays on "0" and the stream stops; that "0" is what
        // countAction reads later.
        weak->countDown_->setCountMsg(QStringLiteral("0"));
        weak->player_->PlayerStop();
      });
}

void SmallScreenPlayer::countAction() {
  // A positive number means the count is still running, so a tap restarts the full viewing time;
  // on "0" the stream has stopped, so a tap starts it again.
  if (countDown_->countMsg().toLongLong() > 0) {
    countTimer_->cancel();
    beginCountDown();
  } else {
    beginPlayLiveStream();
  }
  countDown_->hide();
}

// --- player events ------------------------------------------------------------

void SmallScreenPlayer::VideoPlayerEventVideoStart() {
  // The handling is posted to the main queue; the weak pointer to alive_ makes a post that lands
  // after alive_ has gone do nothing.
  services_.player.mainQueue->post([this, weak = std::weak_ptr<int>(alive_)] {
    if (weak.expired()) return;
    setPlayIcon("icon_stop_dark");
    if (cameraID_.empty()) return;
    const auto record = services_.player.connections->modelFoeCameraID(cameraID_);
    // Only relay connections get the viewing countdown.
    if (record && record->isRelayType()) beginCountDown();
  });
}

void SmallScreenPlayer::VideoPlayerEventVideoStoped() {
  setPlayIcon("icon_play_dark");
  countTimer_->cancel();
  // A banner on "0" stays after the stream stops so that the user can tap it to restart; the
  // banner of a running count is hidden.
  if (countDown_->isVisible() && countDown_->countMsg().toLongLong() > 0) countDown_->hide();
}

void SmallScreenPlayer::VideoPlayerEventRetryAction() { cameraRetryAction(); }

void SmallScreenPlayer::VideoPlayerEventMouseIn() { setPointerInside(true); }

void SmallScreenPlayer::VideoPlayerEventMouseOut() { setPointerInside(false); }

void SmallScreenPlayer::setPointerInside(bool inside) {
  pointerInside_ = inside;
  // In full-screen mode the bars and the picker come over the picture with the pointer.
  if (isFullscreen_) {
    topView_->setVisible(inside);
    bottomView_->setVisible(inside);
    resolutionView_->setVisible(inside);
  }
  layoutChildren();
  // The PTZ pad shows only with the pointer inside and when the camera reports PTZ support as "1".
  ptzView_->setVisible(inside && services_.player.queries->cameraIsSupportPtz(cameraID_) == "1");
}

// --- layout -------------------------------------------------------------------

void SmallScreenPlayer::isFullscreenModel(bool fullscreen) {
  isFullscreen_ = fullscreen;
  // Full screen hides the bars and the picker until the pointer enters; leaving full screen shows
  // them again.
  topView_->setVisible(!fullscreen);
  bottomView_->setVisible(!fullscreen);
  resolutionView_->setVisible(!fullscreen);
  layoutChildren();
}

void SmallScreenPlayer::updatePlayerLayout(QSize) {
  // Laid out first, so the play holder's size is current before it is measured.
  layoutChildren();
  const double w = playHolderView_->width();
  const double h = playHolderView_->height();
  // A zero height counts as the widest area; zero by zero as the narrowest.
  spanHeight_ = h == 0 ? w > 0 : w / h >= kWideRatio;
  // spanHeight_ true means the area is at least kWideRatio wide per unit of height, so the picture
  // fills the height; otherwise it fills the width at kPictureRatio.
  if (spanHeight_)
    player_->updateTrackingArea(QRect(0, 0, static_cast<int>(kWideRatio * h), static_cast<int>(h)));
  else
    player_->updateTrackingArea(QRect(0, 0, static_cast<int>(w), static_cast<int>(kPictureRatio * w)));
  // Laid out again, so the player takes the shape just chosen.
  layoutChildren();
}

void SmallScreenPlayer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutChildren();
}

void SmallScreenPlayer::layoutChildren() {
  const int w = width(), h = height();
  topView_->setGeometry(0, 0, w, kTopBarHeight);
  bottomView_->setGeometry(0, h - kBottomBarHeight, w, kBottomBarHeight);
  // In full-screen mode the bars lie over the picture, which fills the tile.
  const QRect area =
      isFullscreen_ ? rect() : QRect(0, kTopBarHeight, w, h - kTopBarHeight - kBottomBarHeight);
  playHolderView_->setGeometry(area);

  const int labelHeight = 20;
  deviceNameLabel_->adjustSize();
  deviceNameLabel_->setGeometry(5, (kTopBarHeight - labelHeight) / 2 + 1, deviceNameLabel_->width(),
                                labelHeight);
  // The details button sits 8 to the right of the name label, whose width follows its text.
  detailBtn_->setGeometry(deviceNameLabel_->geometry().right() + 1 + 8, (kTopBarHeight - 24) / 2, 24, 24);
  statusView_->move(w - 24 - CameraStatusView::kWidth, (kTopBarHeight - CameraStatusView::kHeight) / 2);
  playBtn_->setGeometry(24, (kBottomBarHeight - 28) / 2, 28, 28);
  deleBtn_->setGeometry(w - 24 - 28, (kBottomBarHeight - 28) / 2, 28, 28);

  const int pw = area.width(), ph = area.height();
  QRect picture;
  if (spanHeight_) {
    // When spanning the height, a 200-high area gives a picture lround(200 / 0.5625) = 356 wide,
    // centred across.
    const int pictureWidth = static_cast<int>(std::lround(ph / kPictureRatio));
    picture = QRect((pw - pictureWidth) / 2, 0, pictureWidth, ph);
  } else {
    // When spanning the width, a 400 x 300 area gives a picture 225 high at y 37.
    const int pictureHeight = static_cast<int>(std::lround(pw * kPictureRatio));
    picture = QRect(0, (ph - pictureHeight) / 2, pw, pictureHeight);
  }
  player_->setGeometry(picture);
  // In full screen with the pointer inside, the bottom bar lies over the picture, and the banner
  // rises to 47 above the area's bottom; otherwise it sits at 15.
  const int bannerLift = isFullscreen_ && pointerInside_ ? 47 : 15;
  countDown_->setGeometry((pw - kBanner.width()) / 2, ph - bannerLift - kBanner.height(), kBanner.width(),
                          kBanner.height());
  // Raised after each layout, so the banner and the pad stay above the player.
  countDown_->raise();
  const int padLift = isFullscreen_ ? 44 : 12;
  // The pad sits 12 in from the picture's left and padLift above its bottom.
  ptzView_->setGeometry(picture.left() + 12, picture.bottom() + 1 - padLift - kPadSide, kPadSide, kPadSide);
  ptzView_->raise();

  if (addCameraView_) {
    // The overlay covers the whole tile, bars included, with the add button centred and its label
    // 15 below it.
    addCameraView_->setGeometry(rect());
    if (KRButton* add = addButton()) add->move((w - 48) / 2, (h - 48) / 2);
    if (QLabel* label = addLabel()) label->setGeometry(0, (h - 48) / 2 + 48 + 15, w, labelHeight);
  }
  // The picker sits 76 in from the right and 7 above the tile's bottom, and is raised over the
  // overlay and the bars.
  resolutionView_->move(w - 76 - kPicker.width(), h - 7 - resolutionView_->height());
  resolutionView_->raise();
}

}  // namespace norvale::ui
