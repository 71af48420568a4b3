#pragma once
// The round translucent pan-tilt pad laid over a player: four arrows whose
// presses send a direction for the pad's camera to the cloud device gateway
// (outcome not awaited); holding an arrow repeats the command every 0.7 s.
//
// Main thread only.
#include <QWidget>
#include <array>
#include <cstdint>
#include <string>

namespace norvale::devices {
class PlayViewQueries;
}

namespace norvale::ui {

class TouchDownBtn;

class PtzControlView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kArrowSide = 28;
  static constexpr int kArrowInset = 5;

  // An empty `cameraID` takes the app's current camera id of the moment.
  PtzControlView(const QRect& frame, const std::string& cameraID, QWidget* parent = nullptr,
                 devices::PlayViewQueries* queries = nullptr);

  const std::string& cameraID() const { return cameraID_; }
  void setCameraID(const std::string& id) { cameraID_ = id; }

  // Sends the direction of arrow `t` (0 up, 1 left, 2 down, 3 right);
  // any other value sends nothing.
  void touchDownAction(std::int64_t t);
  TouchDownBtn* arrow(int tag) const { return tag >= 0 && tag < 4 ? arrows_[tag] : nullptr; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutArrows();

  std::string cameraID_;
  double cornerRadius_ = 0;
  devices::PlayViewQueries& queries_;
  std::array<TouchDownBtn*, 4> arrows_{};
};

}  // namespace norvale::ui
