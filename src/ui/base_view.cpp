#include "ui/base_view.h"

#include <QPainter>

#include "ui/painting.h"

namespace norvale::ui {

void BaseView::paintEvent(QPaintEvent*) {
  // The card covers the whole view; a partial repaint is clipped to its
  // region, so it never draws rounded corners inside the view.
  QPainter painter(this);
  fillRoundedRect(painter, rect(), kCornerRadius, Qt::white);
}

}  // namespace norvale::ui
