/*
 * A widget that holds an image and a scaling mode, and repaints whenever either changes.
 */
#include "ui/base_image_view.h"

#include <QPainter>

#include "ui/painting.h"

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
  QPainter painter(this);
  // The default mode maps to shrink-and-centre, so only the stretch mode distorts the image.
  drawImageIn(painter, rect(), image_,
              scaling_ == Scaling::kAxesIndependently ? ImageFit::kStretch : ImageFit::kShrinkToFitCentred);
}

}  // namespace norvale::ui
