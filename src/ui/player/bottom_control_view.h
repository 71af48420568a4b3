#pragma once
// The bar under the main window's player: five icon buttons (mute,
// snapshot, play/stop, record, full screen) whose clicks go to the delegate.
// Each button's selected flag is its icon state; a click changes no icon,
// the host flips it once it has acted.
//
// Main thread only.
#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>

namespace norvale::ui {

class KRButton;

class BottomControlViewDelegate {
 public:
  virtual ~BottomControlViewDelegate() = default;
  virtual void BottomControlViewPlayAction() {}
  virtual void BottomControlViewSnapAction() {}
  virtual void BottomControlViewMuteAction() {}
  virtual void BottomControlViewRecordAction() {}
  virtual void BottomControlViewFullScreenAction() {}
};

class BottomControlView : public QWidget {
  Q_OBJECT
 public:
  enum Tag : int { kMute = 0, kSnapshot = 1, kPlay = 2, kRecord = 3, kFullScreen = 4 };
  static constexpr int kButtonCount = 5;
  static constexpr int kStripHeight = 48;
  static constexpr int kButtonSide = 24;

  explicit BottomControlView(QWidget* parent = nullptr);

  // Not owned; must outlive the bar or be reset first.
  void setDelegate(BottomControlViewDelegate* delegate) { delegate_ = delegate; }
  BottomControlViewDelegate* delegate() const { return delegate_; }

  // Flips the icon state of button `index` (0 to 4; others do nothing).
  void updateIconAtIndex(int index);
  // Puts button `index` in icon state `state`.
  void setIconState(int index, bool state);
  void playIcon();
  void pauseIcon();
  void controlAction(int tag);

  QWidget* playControlView() const { return playControlView_; }
  KRButton* button(int index) const;
  // The icon name shown by button `index` in `state`.
  static QString iconName(int index, bool state);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutButtons();

  QWidget* playControlView_ = nullptr;
  QWidget* separator_ = nullptr;
  std::array<KRButton*, kButtonCount> btnArray_{};
  BottomControlViewDelegate* delegate_ = nullptr;
};

}  // namespace norvale::ui
