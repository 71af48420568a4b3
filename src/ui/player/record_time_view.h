#pragma once
// The strip shown over the live picture while a local recording runs: a
// blinking red dot and the elapsed time as "hh:mm:ss". It counts its own
// ticks (one a second on the main queue's clock) and reads no recording.
// The label trails the tick count by two: "00:00:01" at the third tick.
//
// Main thread only.
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "ui/player/overlay_parts.h"

class QLabel;

namespace norvale::platform {
class MainQueue;
}

namespace norvale::ui {

class RecordTimeView : public SlateStrip {
  Q_OBJECT
 public:
  explicit RecordTimeView(QWidget* parent = nullptr);
  ~RecordTimeView() override;

  // Label and dot shown, count reset, timer made and paused.
  void showRecordView();
  // Starts the paused timer: one tick now, then one a second.
  void beginSecondsAdd();
  // Timer ended; label and dot taken away.
  void disMissRecordView();
  void timerAction();
  void updateTimelabel();
  void indicatorViewAnimationHide(bool hide);

  std::int32_t seconds() const { return seconds_; }
  bool hasTimer() const { return static_cast<bool>(timer_); }
  QLabel* timeLabel() const { return timeLabel_; }
  QWidget* recordIndicator() const { return recordIndicator_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Timer;
  QLabel* label();
  QWidget* indicator();
  void layoutChildren();
  void schedule(std::shared_ptr<Timer> timer, double delay_s);

  std::int32_t seconds_ = 0;
  bool indicatorFlag_ = false;
  std::shared_ptr<Timer> timer_;
  QPointer<QLabel> timeLabel_;
  QPointer<QWidget> recordIndicator_;
};

}  // namespace norvale::ui
