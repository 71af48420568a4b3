#pragma once
// The live player's controls laid out as the main screen lays them over and
// under its picture: the status overlay, the recording timer, the viewing-
// time banner, the pan-tilt pad and the control bar, over a black picture
// area. The screenshots put it through the overlay's and banner's states.
#include <QWidget>

namespace norvale::ui {
class BottomControlView;
class CountDownView;
class KRIndicatorView;
class KRResolutionView;
class PtzControlView;
class RecordTimeView;
}  // namespace norvale::ui

namespace norvale::gallery {

class PlayerControlsWindow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kPictureWidth = 640;
  static constexpr int kPictureHeight = 360;

  explicit PlayerControlsWindow(QWidget* parent = nullptr);

  ui::KRIndicatorView* overlay() const { return overlay_; }
  ui::CountDownView* banner() const { return banner_; }
  ui::RecordTimeView* recordTime() const { return recordTime_; }
  ui::BottomControlView* bar() const { return bar_; }
  ui::KRResolutionView* picker() const { return picker_; }

 private:
  ui::KRIndicatorView* overlay_ = nullptr;
  ui::CountDownView* banner_ = nullptr;
  ui::RecordTimeView* recordTime_ = nullptr;
  ui::PtzControlView* pad_ = nullptr;
  ui::BottomControlView* bar_ = nullptr;
  ui::KRResolutionView* picker_ = nullptr;
};

}  // namespace norvale::gallery
