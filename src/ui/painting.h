#pragma once
// Drawing steps that several views share. Main thread (they draw with the
// caller's painter).
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>

namespace norvale::ui {

// `bounds` filled with `colour`, its corners rounded by `radius`.
void fillRoundedRect(QPainter& painter, const QRectF& bounds, double radius, const QColor& colour);

// How an image takes its place in a view.
enum class ImageFit {
  kStretch,             // to the bounds, on both axes
  kOwnSizeCentred,      // its own size, centred; what lies outside is clipped
  kShrinkToFitCentred,  // its own size, shrunk to fit when larger; centred
};
void drawImageIn(QPainter& painter, const QRectF& bounds, const QImage& image, ImageFit fit);

}  // namespace norvale::ui
