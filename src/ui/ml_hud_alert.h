#pragma once
// The HUD alert: one short message at a time, a half-transparent black panel
// with white text centred over the bottom of the window that asks, 5 points
// above its bottom edge. There is one HUD for the whole application; each
// alert moves it to the asking window and replaces its text.
//
// Types 0 to 3 (information, warning, error, success) keep the panel's own
// width; type 5 fits the width to the text plus 20. Every type but 4 fades
// out 2 s after it was shown, at a left or right mouse-down outside the
// panel, or at a click on it; type 4 stays until dismisWindow(). Fading in
// and out and the 2 s run on the main queue and its clock.
//
// Main thread only.
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "ui/fade.h"
#include "ui/ml_hud_alert_window.h"

namespace norvale::ui {

class MLHudAlert : public QObject {
  Q_OBJECT

 public:
  static constexpr double kShownAlpha = 0.5;
  static constexpr std::chrono::milliseconds kDismissDelay{2000};
  static constexpr int kBottomOffset = 5;
  static constexpr int kFittedPadding = 20;

  // Shows `message` (none: an empty text) over `window`'s top-level window.
  // Nothing happens without a window.
  static void alertWithWindow(QWidget* window, std::int32_t type, const std::optional<QString>& message);
  // Fades the HUD out; nothing happens when no HUD was ever made.
  static void dismisWindow();
  // The one HUD, or none before the first alert.
  static MLHudAlert* staticHudAlert();

  MLHudAlert();
  ~MLHudAlert() override;

  // Fades the panel in over its parent and arms the dismissals.
  void showWindow(QWidget* sender);
  // Sizes (type 5) and places the panel over its parent.
  void updateWindowPosition();
  // Fades the panel out; it closes once invisible.
  void dismiss();
  // A click on the panel.
  void mouseDown();

  std::int32_t alertType() const { return alertType_; }
  void setAlertType(std::int32_t type) { alertType_ = type; }
  QLabel* messageField() const { return messageField_; }
  MLHudAlertWindow* window() const { return window_; }

 private:
  class ClickMonitor;
  // Builds the panel from its description (again when its parent took it
  // down with itself).
  void loadNibNamed();
  void awakeFromNib();
  void removeClickMonitor();

  std::int32_t alertType_ = 0;
  QPointer<MLHudAlertWindow> window_;
  QPointer<QLabel> messageField_;
  QSize describedSize_;
  Fade fade_;
  // The pending 2 s dismissal: released to cancel it.
  std::shared_ptr<int> dismissTimer_;
  QPointer<ClickMonitor> clickEvent_;
};

}  // namespace norvale::ui
