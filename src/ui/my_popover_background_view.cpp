/*
 * Paints white over its parent's contents rect and keeps that geometry by watching the parent's
 * resizes. It ignores the mouse, so clicks reach the popover's content.
 */
#include "ui/my_popover_background_view.h"

#include <QEvent>
#include <QPainter>

namespace norvale::ui {

MyPopoverBackgroundView::MyPopoverBackgroundView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  if (parent) {
    setGeometry(parent->contentsRect());
    parent->installEventFilter(this);
  }
}

bool MyPopoverBackgroundView::eventFilter(QObject* watched, QEvent* event) {
  // Flexible width and height: always the inside of the parent's frame.
  if (watched == parentWidget() && event->type() == QEvent::Resize)
    setGeometry(parentWidget()->contentsRect());
  // Never consumes the event, so the parent still handles its own resize.
  return false;
}

void MyPopoverBackgroundView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
}

}  // namespace norvale::ui
