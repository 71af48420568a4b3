/*
 * Shows one content widget in a frameless pop-up window. setContentViewController reparents the
 * content and sizes the window around it with a one-pixel frame. showRelativeToRect places the
 * window beside an anchor rectangle and keeps it on that screen. Hiding it, including Qt closing a
 * pop-up on an outside click, emits closed().
 */
#include "ui/popover.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "ui/color.h"

namespace norvale::ui {
namespace {

// Space, in pixels, between the anchor rectangle and the popover on the chosen side.
constexpr int kArrowGap = 6;

}  // namespace

Popover::Popover(QWidget* parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
  // A thin frame sets the pop-up off the window under it; no compositor
  // draws a shadow.
  setContentsMargins(1, 1, 1, 1);
}

void Popover::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Fills the whole window; the content covers all but the one-pixel margins, which show as the
  // frame.
  painter.fillRect(rect(), colorWithRGB(0xCFD8DC));
}

void Popover::setContentViewController(QWidget* content) {
  // A replaced content is deleted later; giving the same widget again keeps it.
  if (content_ && content_ != content) content_->deleteLater();
  content_ = content;
  if (!content) return;
  content->setParent(this);
  // The size hint is used unless the content was explicitly resized to a non-empty size; for
  // example, content resized to 200 x 120 gives a 202 x 122 popover.
  const QSize wanted = content->size().isEmpty() || !content->testAttribute(Qt::WA_Resized)
                           ? content->sizeHint()
                           : content->size();
  resize(wanted.expandedTo(QSize(1, 1)) + QSize(2, 2));
  content->setGeometry(contentsRect());
  content->show();
}

void Popover::showRelativeToRect(const QRect& rect, QWidget* view, Qt::Edge edge) {
  if (!view) return;
  const QRect anchor(view->mapToGlobal(rect.topLeft()), rect.size());
  QPoint at;
  switch (edge) {
    case Qt::LeftEdge:
      at = QPoint(anchor.left() - width() - kArrowGap, anchor.center().y() - height() / 2);
      break;
    case Qt::TopEdge:
      at = QPoint(anchor.center().x() - width() / 2, anchor.top() - height() - kArrowGap);
      break;
    case Qt::BottomEdge:
      // QRect's bottom() is its last pixel row, so +1 starts just below the anchor.
      at = QPoint(anchor.center().x() - width() / 2, anchor.bottom() + 1 + kArrowGap);
      break;
    case Qt::RightEdge:
      at = QPoint(anchor.right() + 1 + kArrowGap, anchor.center().y() - height() / 2);
      break;
  }
  // Kept on the screen the anchor is on.
  if (const QScreen* screen = QGuiApplication::screenAt(anchor.center())) {
    const QRect area = screen->availableGeometry();
    // max keeps the upper bound at least the lower one, so a popover wider or taller than the
    // screen is pinned to its left or top edge instead of breaking the clamp.
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - height())));
  }
  move(at);
  show();
  raise();
}

void Popover::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (content_) content_->setGeometry(contentsRect());
}

void Popover::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  emit closed();
}

}  // namespace norvale::ui
