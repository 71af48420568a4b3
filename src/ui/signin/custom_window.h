#pragma once
// The sign-in window's class. Closing it ends the process at once with exit
// status 0, whoever is signed in; the event loop returns so that the
// process's shutdown still finishes recordings and disconnects cameras.
// After a sign-in it is only hidden. Main thread only.
#include <QMainWindow>

namespace norvale::ui {

class CustomWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit CustomWindow(QWidget* parent = nullptr);

 protected:
  void closeEvent(QCloseEvent* event) override;
};

}  // namespace norvale::ui
