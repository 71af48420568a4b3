/*
 * Lays the live player's controls over a 640 by 360 picture area, with the control bar and
 * resolution picker below it, and keeps a pointer to each control for the accessors.
 */
#include "app/gallery/player_controls_window.h"

#include "ui/player/bottom_control_view.h"
#include "ui/player/count_down_view.h"
#include "ui/player/kr_indicator_view.h"
#include "ui/player/kr_resolution_view.h"
#include "ui/player/ptz_control_view.h"
#include "ui/player/record_time_view.h"

namespace norvale::gallery {

PlayerControlsWindow::PlayerControlsWindow(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("Player controls"));
  const int w = kPictureWidth;
  const int h = kPictureHeight;
  resize(w, h + ui::BottomControlView::kStripHeight);

  auto* picture = new QWidget(this);
  picture->setGeometry(0, 0, w, h);
  picture->setAutoFillBackground(true);
  QPalette palette = picture->palette();
  palette.setColor(QPalette::Window, QColor(0x30, 0x40, 0x48));
  picture->setPalette(palette);

  overlay_ = new ui::KRIndicatorView(picture);
  // The overlay is centred vertically at (360 - 100) / 2 = 130. The banner sits 16 pixels above
  // the picture's bottom, at 360 - 41 = 319.
  overlay_->setGeometry(0, (h - 100) / 2, w, 100);
  recordTime_ = new ui::RecordTimeView(picture);
  recordTime_->setGeometry((w - 100) / 2, 12, 100, 25);
  banner_ = new ui::CountDownView(picture);
  banner_->setGeometry((w - 210) / 2, h - 25 - 16, 210, 25);
  pad_ = new ui::PtzControlView(QRect(w - 120 - 20, (h - 120) / 2, 120, 120), "CAMERA", picture);

  bar_ = new ui::BottomControlView(this);
  bar_->setGeometry(0, h, w, ui::BottomControlView::kStripHeight);
  picker_ = new ui::KRResolutionView(this);
  // Bottom edge 12 below the bar's centre, right edge 245 inside the bar's right.
  picker_->setGeometry(w - 245 - 60, h + ui::BottomControlView::kStripHeight / 2 + 12 - 25, 60, 25);
}

}  // namespace norvale::gallery
