#include "ui/my_popover_root_view.h"

#include <QEvent>

#include "ui/my_popover_background_view.h"

namespace norvale::ui {

MyPopoverRootView::MyPopoverRootView(QWidget* parent) : QWidget(parent) {
  if (parent) viewDidMoveToWindow();
}

void MyPopoverRootView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ParentChange) viewDidMoveToWindow();
  QWidget::changeEvent(event);
}

void MyPopoverRootView::viewDidMoveToWindow() {
  // Out of a window there is no frame to put a background in.
  QWidget* frame = window();
  if (frame == this) return;
  for (QObject* child : frame->children())
    if (qobject_cast<MyPopoverBackgroundView*>(child)) return;
  auto* background = new MyPopoverBackgroundView(frame);
  background->lower();
  background->show();
}

}  // namespace norvale::ui
