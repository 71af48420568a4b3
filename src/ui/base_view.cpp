#include "ui/base_view.h"

#include <QPainter>
#include <QPainterPath>

namespace norvale::ui {

void BaseView::paintEvent(QPaintEvent*) {
  // The card covers the whole view; a partial repaint is clipped to its
  // region, so it never draws rounded corners inside the view.
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath card;
  card.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
  painter.fillPath(card, Qt::white);
}

}  // namespace norvale::ui
