/*
 * Drawing helpers that use the caller's painter. Each one saves and restores the painter, so the
 * render hints it sets do not carry over to the caller.
 */
#include "ui/painting.h"

#include <QPainterPath>

namespace norvale::ui {

void fillRoundedRect(QPainter& painter, const QRectF& bounds, double radius, const QColor& colour) {
  QPainterPath shape;
  shape.addRoundedRect(bounds, radius, radius);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(shape, colour);
  painter.restore();
}

void drawImageIn(QPainter& painter, const QRectF& bounds, const QImage& image, ImageFit fit) {
  if (image.isNull()) return;
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (fit == ImageFit::kStretch) {
    painter.drawImage(bounds, image);
  } else {
    // Own size in device-independent pixels: a 200x100 image at ratio 2 draws as 100x50.
    QSizeF drawn = QSizeF(image.size()) / image.devicePixelRatio();
    // This only shrinks, so a smaller image keeps its size. Scaling keeps the aspect ratio, so one
    // axis may leave a margin.
    if (fit == ImageFit::kShrinkToFitCentred &&
        (drawn.width() > bounds.width() || drawn.height() > bounds.height()))
      drawn.scale(bounds.size(), Qt::KeepAspectRatio);
    // When the image is larger than the bounds, the offsets go negative and the image overhangs
    // evenly on both sides.
    const QPointF at(bounds.x() + (bounds.width() - drawn.width()) / 2,
                     bounds.y() + (bounds.height() - drawn.height()) / 2);
    painter.drawImage(QRectF(at, drawn), image);
  }
  painter.restore();
}

}  // namespace norvale::ui
