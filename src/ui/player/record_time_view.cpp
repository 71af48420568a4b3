/*
 * Runs the recording strip. showRecordView creates the label and dot on demand, along with a
 * fresh, paused Timer token. beginSecondsAdd marks the timer running and posts the first tick with
 * no delay. Each tick posts the next one a second later on the main queue before calling
 * timerAction. A tick acts only while the view is alive, its Timer is still timer_ and running is
 * set, so replacing or dropping timer_ ends the chain.
 */
#include "ui/player/record_time_view.h"

#include <QLabel>
#include <QPainter>
#include <chrono>

#include "platform/main_queue.h"
#include "ui/color.h"
#include "ui/painting.h"
#include "ui/player/overlay_parts.h"

namespace norvale::ui {
namespace {

constexpr std::uint32_t kDotRed = 0xFF5252;
constexpr int kLabelHeight = 15;
constexpr int kDotSide = 8;
constexpr double kTick_s = 1.0;

// A red circle: the corner radius is half the side, so the 8 by 8 square paints round.
class Dot : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    fillRoundedRect(painter, rect(), kDotSide / 2.0, colorWithRGB(kDotRed));
  }
};

}  // namespace

// A repeating timer on the main queue: paused until started, ended for good
// when the view drops it (the queued tick then finds it gone).
struct RecordTimeView::Timer {
  // Only beginSecondsAdd sets this flag; a timer is ended by being dropped.
  bool running = false;
};

RecordTimeView::RecordTimeView(QWidget* parent) : SlateStrip(parent) {}

RecordTimeView::~RecordTimeView() = default;

void RecordTimeView::showRecordView() {
  label()->show();
  label()->setText(QStringLiteral("00:00:00"));
  indicator()->show();
  seconds_ = 0;
  indicatorFlag_ = false;
  // A fresh timer, paused; an older one's queued tick finds itself dropped.
  timer_ = std::make_shared<Timer>();
}

void RecordTimeView::beginSecondsAdd() {
  // With no timer before showRecordView, or with one already running, nothing happens, so a second
  // call cannot start a second chain.
  if (!timer_ || timer_->running) return;
  timer_->running = true;
  schedule(timer_, 0);
}

void RecordTimeView::schedule(std::shared_ptr<Timer> timer, double delay_s) {
  // The QPointer guards the view and the weak_ptr guards the timer, so the queued task keeps
  // neither of them alive.
  QPointer<RecordTimeView> self(this);
  platform::MainQueue::shared().postAfter(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(delay_s)),
      [self, weak = std::weak_ptr<Timer>(timer)] {
        const auto current = weak.lock();
        if (!self || !current || self->timer_ != current || !current->running) return;
        // The next tick keeps the cadence of a repeating timer whatever this one costs.
        self->schedule(current, kTick_s);
        self->timerAction();
      });
}

void RecordTimeView::disMissRecordView() {
  // Dropping the timer makes any queued tick fail its weak lock and stop.
  timer_.reset();
  if (recordIndicator_) {
    // The QPointers become null after the deletes, so label() and indicator() build new widgets on
    // the next showRecordView.
    delete recordIndicator_.data();
    delete timeLabel_.data();
  }
}

void RecordTimeView::timerAction() {
  ++seconds_;
  indicatorFlag_ = !indicatorFlag_;
  // Ticks alternate the dot: the flag is true after tick 1, so the dot hides first and shows again
  // on tick 2.
  indicatorViewAnimationHide(indicatorFlag_);
  updateTimelabel();
}

void RecordTimeView::updateTimelabel() {
  // Ticks 1 and 2 leave the text as it is; tick 3 gives t = 1 and shows 00:00:01, and tick 3663
  // gives t = 3661 and shows 01:01:01.
  if (seconds_ <= 2 || !timeLabel_) return;
  const std::int32_t t = seconds_ - 2;
  timeLabel_->setText(QString::asprintf("%02d:%02d:%02d", t / 3600, (t % 3600) / 60, t % 60));
}

void RecordTimeView::indicatorViewAnimationHide(bool hide) {
  if (recordIndicator_) recordIndicator_->setVisible(!hide);
}

QLabel* RecordTimeView::label() {
  if (!timeLabel_) {
    timeLabel_ = overlayLabel(this, 12, Qt::AlignCenter, QStringLiteral("00:00:00"));
    layoutChildren();
  }
  return timeLabel_;
}

QWidget* RecordTimeView::indicator() {
  if (!recordIndicator_) {
    recordIndicator_ = new Dot(this);
    layoutChildren();
    // The dot shares the label's left edge at x 5, so it is raised to draw over the label.
    recordIndicator_->raise();
  }
  return recordIndicator_;
}

void RecordTimeView::resizeEvent(QResizeEvent*) { layoutChildren(); }

void RecordTimeView::layoutChildren() {
  const int h = height();
  // Both children are centred vertically; the label takes the width from x 5 onward.
  if (timeLabel_) timeLabel_->setGeometry(5, (h - kLabelHeight) / 2, width() - 5, kLabelHeight);
  if (recordIndicator_) recordIndicator_->setGeometry(5, (h - kDotSide) / 2, kDotSide, kDotSide);
}

}  // namespace norvale::ui
