#include "ui/base_image_view.h"

#include <QPainter>

namespace norvale::ui {

void BaseImageView::setImage(const QImage& image) {
  image_ = image;
  update();
}

void BaseImageView::setImageScaling(Scaling scaling) {
  scaling_ = scaling;
  update();
}

void BaseImageView::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (scaling_ == Scaling::kAxesIndependently) {
    painter.drawImage(QRectF(rect()), image_);
    return;
  }
  QSizeF drawn = QSizeF(image_.size()) / image_.devicePixelRatio();
  if (drawn.width() > width() || drawn.height() > height()) drawn.scale(size(), Qt::KeepAspectRatio);
  painter.drawImage(QRectF(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), drawn),
                    image_);
}

}  // namespace norvale::ui
