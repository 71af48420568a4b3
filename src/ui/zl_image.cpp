/*
 * Encodes images as JPEG (through media::RGBX2Jpg) or PNG (through Qt), writes them atomically,
 * and resizes, joins, flips and snapshots images with QPainter. Every drawing operation starts
 * from blank(), a transparent premultiplied canvas that is null for an empty size, so callers
 * check isNull() and return the canvas as it is. Placement rectangles are worked out with y
 * measured upwards and passed through fromYUp before Qt draws them. Cover holds the shared
 * arithmetic for the two covering resizes.
 */
#include "ui/zl_image.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPainter>
#include <QWidget>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <vector>

#include "foundation/dlog.h"
#include "media/jpeg/jpeg_encoder.h"
#include "media/jpeg/jpeg_from_rgb.h"
#include "platform/atomic_file.h"
#include "ui/bundle.h"
#include "ui/y_up.h"

namespace norvale::ui {
namespace {

// Becomes JPEG quality 85 once jpegBytes multiplies it by 100.
constexpr float kSaveJpegFactor = 0.85f;

// Each side is rounded to the nearest whole pixel, halves away from zero: 10.5 x 3.4 gives 11 x 3.
QSize pixelSize(const QSizeF& size) {
  return QSize(static_cast<int>(std::lround(size.width())), static_cast<int>(std::lround(size.height())));
}

// The sides of an image and a target, their ratios and the larger one, the
// scale at which the image covers the target.
struct Cover {
  // For a 400 x 200 image and a 100 x 100 target: sx 0.25, sy 0.5, s 0.5, so the image drawn at
  // half size still fills the target.
  double iw, ih, tw, th, sx, sy, s;
  Cover(const QImage& image, const QSizeF& target)
      : iw(image.width()),
        ih(image.height()),
        tw(target.width()),
        th(target.height()),
        sx(tw / iw),
        sy(th / ih),
        s(std::max(sx, sy)) {}
};

// Copies `source` of `image` over `target` of `out` (the copy operation:
// the pixels replace what was there).
void copyInto(QImage& out, const QRectF& target, const QImage& image, const QRectF& source) {
  QPainter painter(&out);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // Source mode copies transparent pixels as they are instead of blending them over the canvas.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(target, image, source);
}

QImage blank(const QSize& size) {
  if (size.isEmpty()) return {};
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  // Areas nothing is drawn on stay transparent.
  image.fill(Qt::transparent);
  return image;
}

// JPEG bytes at a compression factor, through our encoder. Transparent
// parts come out black, as over an empty page.
std::optional<QByteArray> jpegBytes(const QImage& image, float factor) {
  if (image.isNull()) return std::nullopt;
  // The encoder gets raw rows in R, G, B, A byte order, with bytesPerLine as the stride.
  const QImage pixels = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  double quality = static_cast<double>(factor) * 100;
  // Written as !(quality >= 1) so NaN is caught as well. Rate 0.004 gives 0.4, raised to 1; rate
  // 2.5 gives 250, cut to 100.
  if (!(quality >= 1)) quality = 1;
  if (quality > 100) quality = 100;
  std::vector<std::uint8_t> out;
  // Any status other than kJpegOk gives none.
  if (media::RGBX2Jpg(pixels.constBits(), pixels.width(), pixels.height(),
                      static_cast<int>(pixels.bytesPerLine()), static_cast<int>(std::lround(quality)),
                      out) != media::kJpegOk)
    return std::nullopt;
  return QByteArray(reinterpret_cast<const char*>(out.data()), static_cast<qsizetype>(out.size()));
}

std::optional<QByteArray> pngBytes(const QImage& image) {
  if (image.isNull()) return std::nullopt;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return std::nullopt;
  return bytes;
}

}  // namespace

bool ZLImage::saveImage(const QImage& image, const QString& fileName) {
  if (fileName.isEmpty()) return false;
  // suffix() is the text after the last dot and is compared exactly, so "a.JPG" and "a.jpeg" are
  // saved as PNG.
  const bool jpeg = QFileInfo(fileName).suffix() == QStringLiteral("jpg");
  const std::optional<QByteArray> bytes = jpeg ? jpegBytes(image, kSaveJpegFactor) : pngBytes(image);
  if (!bytes) return false;
  return platform::writeFileAtomically(
      std::filesystem::path(fileName.toStdString()),
      std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())));
}

QImage ZLImage::defaultPlaceHolder() { return bundlePicture(QStringLiteral("default_image_")); }

std::optional<QByteArray> ZLImage::compressedImageDataWithImg(const QImage& image, double rate) {
  return jpegBytes(image, static_cast<float>(rate));
}

std::optional<QByteArray> ZLImage::compressImgData(const std::optional<QByteArray>& data,
                                                   std::int64_t toAimKB) {
  if (!data || data->isEmpty()) return std::nullopt;
  // Aiming at 50 KB from 200000 bytes gives rate 0.25, which is quality 25. A target larger than
  // the input gives a rate above 1, which is clamped to quality 100.
  const double rate = static_cast<double>(toAimKB * 1000) / static_cast<double>(data->size());
  // Undecodable data gives a null image, and jpegBytes then returns none.
  const QImage decoded = QImage::fromData(*data);
  std::optional<QByteArray> result = jpegBytes(decoded, static_cast<float>(rate));
  if (result) {
    char line[128];
    // Logs the result's size in thousands of bytes and its ratio to the input size.
    std::snprintf(line, sizeof line, "数据最终大小：%g， 压缩比率：%g",
                  static_cast<double>(result->size()) / 1000,
                  static_cast<double>(result->size()) / static_cast<double>(data->size()));
    DLOG(line);
  }
  return result;
}

QImage ZLImage::resizeImage(const QImage& image, const QSizeF& size) {
  QImage out = blank(pixelSize(size));
  if (out.isNull() || image.isNull()) return out;
  QPainter painter(&out);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // Drawing into the whole canvas stretches the image and ignores its aspect ratio.
  painter.drawImage(QRectF(out.rect()), image);
  return out;
}

QImage ZLImage::resizeImage1(const QImage& image, const QSizeF& size) {
  QImage out = blank(pixelSize(size));
  if (out.isNull() || image.isNull()) return out;
  const Cover c(image, size);
  const double w = c.tw / c.s, h = c.th / c.s;
  // Image 400 x 200 into 100 x 100: w and h are 200, and since sx < sy, x = (400 - 200) / 2 = 100
  // and y = 0. The y-up source (100, 0, 200, 200) maps to Qt's y = 200 - 0 - 200 = 0, a centre
  // crop.
  const double x = c.sx > c.sy ? 0 : (c.iw - w) * 0.5;
  const double y = c.sy > c.sx ? 0 : (c.ih - h) * 0.5;
  copyInto(out, QRectF(0, 0, c.tw, c.th), image, fromYUp(QRectF(x, y, w, h), c.ih));
  return out;
}

QImage ZLImage::resizeImage2(const QImage& image, const QSizeF& size) {
  QImage out = blank(pixelSize(size));
  if (out.isNull() || image.isNull()) return out;
  const Cover c(image, size);
  QRectF at(0, 0, c.iw, c.ih);
  if (image.size() != out.size()) {
    // Image 400 x 200 into 100 x 100: w 200, h 100, x = (100 - 200) / 2 = -50, y 0. The canvas
    // clips the overhang on both sides, and ceil keeps the drawn size from falling a pixel short
    // of the target.
    const double w = std::ceil(c.iw * c.s), h = std::ceil(c.ih * c.s);
    const double x = c.sy > c.sx ? (c.tw - w) * 0.5 : 0;
    const double y = c.sx > c.sy ? (c.th - h) * 0.5 : 0;
    at = fromYUp(QRectF(x, y, w, h), c.th);
  }
  // When the sizes already match, the image is copied 1:1 at the origin.
  copyInto(out, at, image, image.rect());
  return out;
}

QImage ZLImage::jointedImageWithImages(const QList<QImage>& images) {
  int width = 0;
  int height = 0;
  // 100 x 50 and 60 x 80 give a 160 x 80 canvas.
  for (const QImage& image : images) {
    width += image.width();
    height = std::max(height, image.height());
  }
  DLOG("size : {" + std::to_string(width) + ", " + std::to_string(height) + "}");
  QImage out = blank(QSize(width, height));
  if (out.isNull()) return out;
  QPainter painter(&out);
  double x = 0;
  for (const QImage& image : images) {
    // A null image is skipped and adds no width. A 50-high image in an 80-high canvas lands at Qt
    // y = 80 - 0 - 50 = 30, so the images line up on the bottom edge.
    if (const auto raster = getCGImageRefFromNSImage(image))
      painter.drawImage(fromYUp(QRectF(x, 0, image.width(), image.height()), height), *raster);
    x += image.width();
  }
  return out;
}

std::optional<QImage> ZLImage::getCGImageRefFromNSImage(const QImage& image) {
  if (image.isNull()) return std::nullopt;
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage ZLImage::getNSImageWithCGImageRef(const QImage& image) {
  QImage out = blank(image.size());
  // The default SourceOver mode on a transparent canvas leaves the pixels unchanged; a null or
  // empty input gives a null image.
  if (out.isNull()) return out;
  QPainter painter(&out);
  painter.drawImage(QPointF(0, 0), image);
  return out;
}

QImage ZLImage::getCIImageWithNSImage(const QImage& image) {
  // Mirrored about the image's own height, whatever that is.
  if (image.isNull()) return {};
  return image.mirrored(false, true);
}

ZLImage ZLImage::imageWithNSView(QWidget* view) {
  // The snapshot makes a round trip through PNG bytes; a null snapshot gives a null ZLImage.
  const std::optional<QByteArray> png = pngBytes(imageRepresentation(view));
  if (!png) return ZLImage();
  return ZLImage(QImage::fromData(*png, "PNG"));
}

QImage ZLImage::imageFromView(QWidget* view) {
  if (!view) return {};
  // The canvas has the view's logical size, and only the visible region is rendered; the rest
  // stays transparent.
  QImage out = blank(view->size());
  if (out.isNull()) return out;
  view->render(&out, QPoint(), view->visibleRegion());
  return out;
}

QImage imageRepresentation(QWidget* view) {
  if (!view) return {};
  const qreal scale = view->devicePixelRatioF();
  // A 200 x 100 view at ratio 2 gives a 400 x 200 canvas. Setting the ratio lets render() draw in
  // logical coordinates.
  QImage out = blank(view->size() * scale);
  if (out.isNull()) return out;
  out.setDevicePixelRatio(scale);
  view->render(&out);
  return out;
}

}  // namespace norvale::ui
