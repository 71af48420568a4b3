#pragma once
// The windows' layouts measure y upwards from the bottom edge of the
// container; Qt measures it downwards from the top. Every place that takes a
// y-up rectangle turns it into Qt's form here, once.
#include <QRectF>

namespace norvale::ui {

// The rectangle `y_up` of a container `container_height` high, in Qt's
// coordinates of that container.
inline QRectF fromYUp(const QRectF& y_up, double container_height) {
  return QRectF(y_up.x(), container_height - y_up.y() - y_up.height(), y_up.width(), y_up.height());
}

}  // namespace norvale::ui
