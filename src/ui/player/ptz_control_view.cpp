/*
 * Builds the pan-tilt pad from four round arrow buttons, each tagged 0 to 3 as an index into
 * kArrows. A press reaches touchDownAction, which sends that entry's direction string through the
 * queries service for cameraID_. The pad paints itself as translucent white with a corner radius
 * of half the frame width. layoutArrows places the arrows at the centres of the top, left, bottom
 * and right edges and runs again on every resize.
 */
#include "ui/player/ptz_control_view.h"

#include <QPainter>

#include "devices/play_view_queries.h"
#include "foundation/app_variable.h"
#include "ui/bundle.h"
#include "ui/painting.h"
#include "ui/touch_down_btn.h"

namespace norvale::ui {
namespace {

// Per arrow: its normal icon name, its highlighted icon name and the direction string sent to the
// service.
struct Arrow {
  const char* lightIcon;
  const char* colourIcon;
  const char* direction;
};

// Order must match the tags: 0 up, 1 left, 2 down, 3 right; layoutArrows and touchDownAction both
// rely on it.
constexpr std::array<Arrow, 4> kArrows{{
    {"icon_direction_up_light_", "icon_direction_up_color_", "10"},
    {"icon_direction_left_light_", "icon_direction_left_color_", "8"},
    {"icon_direction_down_light_", "icon_direction_down_color_", "11"},
    {"icon_direction_right_light_", "icon_direction_right_color_", "9"},
}};

}  // namespace

PtzControlView::PtzControlView(const QRect& frame, const std::string& cameraID, QWidget* parent,
                               devices::PlayViewQueries* queries)
    : QWidget(parent),
      cameraID_(cameraID.empty() ? AppVariable::sharedInstance().currentCameraId().value_or("") : cameraID),
      cornerRadius_(frame.width() / 2.0),
      queries_(queries ? *queries : devices::PlayViewQueries::sharedInstance()) {
  setAttribute(Qt::WA_TranslucentBackground);
  setGeometry(frame);
  for (int tag = 0; tag < 4; ++tag) {
    auto* button = new TouchDownBtn(this);
    button->resize(kArrowSide, kArrowSide);
    button->setHasBorder(true);
    button->setCanSelected(false);
    button->setBackgroundNormalColor(Qt::white);
    button->setBackgroundSelectedColor(Qt::white);
    button->setCornerNormalRadius(kArrowSide / 2.0);
    button->setCornerHoverRadius(kArrowSide / 2.0);
    button->setCornerHighlightRadius(kArrowSide / 2.0);
    const QIcon light = bundleImage(QString::fromLatin1(kArrows[tag].lightIcon));
    button->setImage(light);
    button->setNormalImage(light);
    button->setHighlightImage(bundleImage(QString::fromLatin1(kArrows[tag].colourIcon)));
    button->setTag(tag);
    button->updateButtonApperaceWithState(SWSTAnswerButton::kNormal);
    // Two routes reach touchDownAction, the touch-down callback and the triggered signal; each
    // sends a command when it fires.
    button->setTouchDown([this](std::int64_t t) { touchDownAction(t); });
    connect(button, &SWSTAnswerButton::actionTriggered, this,
            [this](SWSTAnswerButton* sender) { touchDownAction(sender->tag()); });
    arrows_[tag] = button;
  }
  layoutArrows();
}

void PtzControlView::touchDownAction(std::int64_t t) {
  // Guards the index into kArrows, so any value outside 0 to 3 sends nothing.
  if (t < 0 || t >= static_cast<std::int64_t>(kArrows.size())) return;
  queries_.cameraPtzControl(cameraID_, kArrows[t].direction);
}

void PtzControlView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Alpha 51 of 255 is about 20 percent white.
  fillRoundedRect(painter, rect(), cornerRadius_, QColor(255, 255, 255, 51));
}

void PtzControlView::resizeEvent(QResizeEvent*) { layoutArrows(); }

void PtzControlView::layoutArrows() {
  const int w = width();
  const int h = height();
  const int s = kArrowSide;
  const int in = kArrowInset;
  // With a 100 by 100 pad, (100 - 28) / 2 = 36 and 100 - 5 - 28 = 67: up at (36, 5), left at (5,
  // 36), down at (36, 67), right at (67, 36).
  arrows_[0]->setGeometry((w - s) / 2, in, s, s);
  arrows_[1]->setGeometry(in, (h - s) / 2, s, s);
  arrows_[2]->setGeometry((w - s) / 2, h - in - s, s, s);
  arrows_[3]->setGeometry(w - in - s, (h - s) / 2, s, s);
}

}  // namespace norvale::ui
