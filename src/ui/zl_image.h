#pragma once
// The image helpers: saving an image as JPEG or PNG, the placeholder
// picture, JPEG compression, three resizes, joining images side by side,
// snapshots of views and the conversions between image forms. Sizes are in
// points (one point, one pixel of the image).
//
// Stateless and never throwing: missing or undecodable input gives none or
// false; the drawing operations always return an image, empty when there was
// nothing to draw. Main thread (they draw with Qt's GUI classes).
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <optional>

class QWidget;

namespace norvale::ui {

class ZLImage : public QImage {
 public:
  using QImage::QImage;
  explicit ZLImage(const QImage& image) : QImage(image) {}

  // JPEG (quality 0.85, through our encoder) when the path's extension is
  // exactly "jpg", otherwise PNG; written atomically. False for a null image
  // or a failed write.
  static bool saveImage(const QImage& image, const QString& fileName);
  // The bundle's "default_image_", or a null image.
  static QImage defaultPlaceHolder();
  // JPEG bytes at compression factor `rate` (0 to 1), or none.
  static std::optional<QByteArray> compressedImageDataWithImg(const QImage& image, double rate);
  // `data` decoded and coded again as JPEG once, at the factor
  // toAimKB * 1000 / data's size; none without data or a decodable image.
  static std::optional<QByteArray> compressImgData(const std::optional<QByteArray>& data,
                                                   std::int64_t toAimKB);
  // Stretched to `size`.
  static QImage resizeImage(const QImage& image, const QSizeF& size);
  // Scaled to cover `size` and cropped at the centre.
  static QImage resizeImage1(const QImage& image, const QSizeF& size);
  // Scaled by the larger ratio to cover `size`, centred on it.
  static QImage resizeImage2(const QImage& image, const QSizeF& size);
  // The images side by side, left to right, aligned along the bottom edge.
  static QImage jointedImageWithImages(const QList<QImage>& images);
  // A raster copy in premultiplied ARGB, or none for a null image.
  static std::optional<QImage> getCGImageRefFromNSImage(const QImage& image);
  // A new image of the raster's size with the raster drawn into it.
  static QImage getNSImageWithCGImageRef(const QImage& image);
  // The image mirrored vertically: the top row becomes the bottom one.
  static QImage getCIImageWithNSImage(const QImage& image);
  // A PNG snapshot of the view's bounds, read back.
  static ZLImage imageWithNSView(QWidget* view);
  // The view's visible part, in an image of the view's size.
  static QImage imageFromView(QWidget* view);
};

// The view rendered into an image of its size, also when it is hidden (it
// stays hidden).
QImage imageRepresentation(QWidget* view);

}  // namespace norvale::ui
