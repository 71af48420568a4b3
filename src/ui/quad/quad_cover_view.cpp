/*
 * Paints a group's cover as four quarter images split by white one-pixel lines. The constructor
 * fills every slot with the default placeholder. setCameraList replaces all four slots with the
 * result of coversOf and repaints, so a slot with no camera loses the placeholder. coversOf and
 * paintCovers take everything they use as parameters.
 */
#include "ui/quad/quad_cover_view.h"

#include <QPainter>

#include "ui/color.h"
#include "ui/zl_image.h"

namespace norvale::ui {

QuadCoverView::QuadCoverView(QuadServices services, QWidget* parent)
    : QWidget(parent), services_(resolvedQuadServices(std::move(services))) {
  const QImage placeholder = ZLImage::defaultPlaceHolder();
  picArray_.fill(placeholder);
}

QuadCoverView::Slots QuadCoverView::coversOf(const QuadServices& services,
                                             const std::vector<singleCameraModel>& cameras) {
  Slots pictures;
  for (const singleCameraModel& camera : cameras) {
    // Four quarters and no more, whatever number a record carries.
    if (camera.viewINndex < 1 || camera.viewINndex > kQuadTileCount) continue;
    // A second camera with the same tile number overwrites the first one's cover.
    pictures[static_cast<std::size_t>(camera.viewINndex - 1)] =
        coverThumbnail(services, camera.cameraID, kThumbnail);
  }
  return pictures;
}

void QuadCoverView::setCameraList(const std::vector<singleCameraModel>& cameras) {
  cameraList_ = cameras;
  picArray_ = coversOf(services_, cameras);
  update();
}

void QuadCoverView::paintCovers(QPainter& painter, const QRect& bounds, const Slots& pictures) {
  // Example: bounds 101 x 61 at the origin give lineX 50 and lineY 30, so the quarters span
  // columns 0 to 49 and 51 to 100.
  const int lineX = bounds.left() + (bounds.width() - 1) / 2;
  const int lineY = bounds.top() + (bounds.height() - 1) / 2;
  const std::array<QRect, kQuadTileCount> quarters{
      QRect(QPoint(bounds.left(), bounds.top()), QPoint(lineX - 1, lineY - 1)),
      QRect(QPoint(lineX + 1, bounds.top()), QPoint(bounds.right(), lineY - 1)),
      QRect(QPoint(bounds.left(), lineY + 1), QPoint(lineX - 1, bounds.bottom())),
      QRect(QPoint(lineX + 1, lineY + 1), bounds.bottomRight())};
  for (std::size_t i = 0; i < quarters.size(); ++i) {
    painter.fillRect(quarters[i], colorWithRGB(0xCFD8DC));
    // A null image leaves the quarter as plain fill; otherwise the image is stretched to the
    // quarter.
    if (!pictures[i].isNull()) painter.drawImage(quarters[i], pictures[i]);
  }
  // The lines are drawn after the pictures so they stay on top.
  painter.fillRect(QRect(bounds.left(), lineY, bounds.width(), 1), Qt::white);
  painter.fillRect(QRect(lineX, bounds.top(), 1, bounds.height()), Qt::white);
}

void QuadCoverView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintCovers(painter, rect(), picArray_);
}

}  // namespace norvale::ui
