/*
 * Looks up bundled Qt resources by name: SVG images as icons or rasters, animation files, and
 * other named files. Icons draw through DrawingEngine, which shares one parsed SVG renderer among
 * all copies of an icon.
 */
#include "ui/bundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <memory>

namespace norvale::ui {
namespace {

QString imagePath(const QString& name) { return QStringLiteral(":/images/%1.svg").arg(name); }

std::optional<QByteArray> readResource(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

// A drawing shown at its own size, or scaled down to fit where that is too
// small, never stretched: the image scaling buttons and image views use.
class DrawingEngine final : public QIconEngine {
 public:
  DrawingEngine(QString name, std::shared_ptr<QSvgRenderer> renderer)
      : name_(std::move(name)), renderer_(std::move(renderer)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
    renderer_->render(painter, QRectF(rect));
  }
  // For example, a 48 x 24 drawing asked for 32 x 32 gives 32 x 16; asked for 64 x 64 it stays 48
  // x 24.
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    QSize own = renderer_->defaultSize();
    if (own.width() > size.width() || own.height() > size.height()) own.scale(size, Qt::KeepAspectRatio);
    return own;
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    const QSize drawn = actualSize(size, mode, state);
    // The pixmap is sized in device pixels and tagged with the ratio below, so its logical size
    // stays `drawn`.
    QPixmap pixmap(drawn * scale);
    pixmap.fill(Qt::transparent);
    // An empty size skips the painter on a null pixmap and returns it transparent.
    if (!drawn.isEmpty()) {
      QPainter painter(&pixmap);
      renderer_->render(&painter);
    }
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
  }
  // Copies share the renderer, so cloning parses nothing again.
  QIconEngine* clone() const override { return new DrawingEngine(name_, renderer_); }
  QString key() const override { return QStringLiteral("norvale-drawing"); }
  QString iconName() override { return name_; }

 private:
  QString name_;
  std::shared_ptr<QSvgRenderer> renderer_;
};

}  // namespace

QIcon bundleImage(const QString& name) {
  // An empty name or a missing file gives a null icon before any parsing.
  if (name.isEmpty() || !QFileInfo::exists(imagePath(name))) return {};
  auto renderer = std::make_shared<QSvgRenderer>(imagePath(name));
  // A file that fails to parse as SVG also gives a null icon.
  if (!renderer->isValid()) return {};
  // The icon takes ownership of the engine.
  return QIcon(new DrawingEngine(name, std::move(renderer)));
}

QImage bundlePicture(const QString& name) {
  if (name.isEmpty() || !QFileInfo::exists(imagePath(name))) return {};
  QSvgRenderer renderer(imagePath(name));
  if (!renderer.isValid()) return {};
  QImage image(renderer.defaultSize(), QImage::Format_ARGB32_Premultiplied);
  // An empty default size makes a null image, returned as null.
  if (image.isNull()) return {};
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter);
  return image;
}

std::optional<QByteArray> bundleAnimation(const QString& name) {
  if (name.isEmpty()) return std::nullopt;
  // For example, "loading" tries ":/animations/loading" first, then ":/animations/loading.json".
  if (auto data = readResource(QStringLiteral(":/animations/") + name)) return data;
  return readResource(QStringLiteral(":/animations/%1.json").arg(name));
}

std::optional<QByteArray> bundleResource(const QString& name, const QString& type) {
  // A slash is rejected, so lookups stay at the resource root; ("countrycode", "json") reads
  // ":/countrycode.json".
  if (name.isEmpty() || name.contains(QLatin1Char('/'))) return std::nullopt;
  return readResource(QStringLiteral(":/%1.%2").arg(name, type));
}

QStringList bundleImageNames() {
  QStringList names;
  for (const QFileInfo& info : QDir(QStringLiteral(":/images")).entryInfoList({"*.svg"}, QDir::Files))
    names << info.completeBaseName();
  names.sort();
  return names;
}

}  // namespace norvale::ui
