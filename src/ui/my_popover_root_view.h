#pragma once
// The root view of a popover's content. Each time it is moved into a window
// it makes sure that window has a white background behind the content:
// added once, however often the view moves in. Main thread only.
#include <QWidget>

namespace norvale::ui {

class MyPopoverRootView : public QWidget {
  Q_OBJECT

 public:
  explicit MyPopoverRootView(QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void viewDidMoveToWindow();
};

}  // namespace norvale::ui
