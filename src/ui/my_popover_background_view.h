#pragma once
// The white background of a popover, laid behind its content; it follows its
// parent's size. Main thread only.
#include <QWidget>

namespace norvale::ui {

class MyPopoverBackgroundView : public QWidget {
  Q_OBJECT

 public:
  explicit MyPopoverBackgroundView(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace norvale::ui
