#pragma once
// The press-and-hold button of the pan-tilt pad: while it is held, its
// callback gets the button's tag at every tick of a repeating 0.7 s timer on
// the main queue; a click still fires the ordinary action once.
//
// The timer is made, paused, at the first drawing, so its cadence runs from
// then: the first repeat comes at the next tick after a press. A press
// resumes it; a release or the pointer leaving pauses it. The timer ends with
// the button. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>

#include "ui/swst_answer_button.h"

namespace norvale {
class XTimer;
}

namespace norvale::ui {

class TouchDownBtn : public SWSTAnswerButton {
  Q_OBJECT

 public:
  using TouchDown = std::function<void(std::int64_t tag)>;
  static constexpr double kRepeatInterval_s = 0.7;

  explicit TouchDownBtn(QWidget* parent = nullptr);
  ~TouchDownBtn() override;

  const TouchDown& touchDown() const { return touchDown_; }
  void setTouchDown(TouchDown callback) { touchDown_ = std::move(callback); }

  // The repeat timer; none before the first drawing.
  std::shared_ptr<XTimer> timer() const { return timer_; }
  void setTimer(std::shared_ptr<XTimer> timer);
  // The timer's action: the callback with the tag, when there is one.
  void TimerSelector();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void pointerExited() override;

 private:
  TouchDown touchDown_;
  std::shared_ptr<XTimer> timer_;
  // The timer's target: it lives exactly as long as the button.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace norvale::ui
