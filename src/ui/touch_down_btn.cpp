#include "ui/touch_down_btn.h"

#include <QMouseEvent>

#include "foundation/x_timer.h"
#include "platform/main_queue.h"

namespace norvale::ui {

TouchDownBtn::TouchDownBtn(QWidget* parent) : SWSTAnswerButton(parent) {}

TouchDownBtn::~TouchDownBtn() {
  // The chain's next tick finds no timer and no target and ends there.
  if (timer_) timer_->invalidate();
}

void TouchDownBtn::setTimer(std::shared_ptr<XTimer> timer) {
  if (timer_ && timer_ != timer) timer_->invalidate();
  timer_ = std::move(timer);
}

void TouchDownBtn::TimerSelector() {
  if (touchDown_) touchDown_(tag());
}

void TouchDownBtn::paintEvent(QPaintEvent* event) {
  SWSTAnswerButton::paintEvent(event);
  if (timer_) return;
  // The action reaches the button only while its target, owned by the
  // button, is alive.
  timer_ = XTimer::scheduledTimerWithTimeInterval(
      kRepeatInterval_s, std::weak_ptr<void>(alive_),
      [this](const std::shared_ptr<void>&, const std::any&) { TimerSelector(); }, {}, true,
      platform::MainQueue::shared());
  timer_->stop();
}

void TouchDownBtn::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && timer_) timer_->reStart();
  SWSTAnswerButton::mousePressEvent(event);
}

void TouchDownBtn::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && timer_) timer_->stop();
  SWSTAnswerButton::mouseReleaseEvent(event);
}

void TouchDownBtn::pointerExited() {
  // The look stays as it is; only the repeats pause.
  if (timer_) timer_->stop();
}

}  // namespace norvale::ui
