#pragma once
// The main window's class: content under a hidden title, its own buttons
// kept. Esc posts "kEscKeyDownNotificationName" (no object) and writes
// "ESCAPE!" to the log; every other key is consumed without effect.
// Main thread only.
#include <QMainWindow>

namespace norvale::platform {
class NotificationCenter;
}

namespace norvale::ui {

class BaseWindow : public QMainWindow {
  Q_OBJECT
 public:
  // Null `center`: the process's default centre.
  explicit BaseWindow(QWidget* parent = nullptr, platform::NotificationCenter* center = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  platform::NotificationCenter& center_;
};

}  // namespace norvale::ui
