#pragma once
// The application's bundled resources, compiled into this library: images by
// name (vector drawings), animation files and the country list. A name
// without a resource gives nothing. Main thread for images (they draw
// through Qt's GUI classes); the byte lookups from any thread.
#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QString>
#include <optional>

namespace norvale::ui {

// The image named `name`, drawn at whatever size it is shown; a null icon
// when the bundle has no such image.
QIcon bundleImage(const QString& name);

// The same image drawn at its own size (the drawing's width and height in
// points), or a null image.
QImage bundlePicture(const QString& name);

// The animation file `name` (also found when `name` lacks its ".json").
std::optional<QByteArray> bundleAnimation(const QString& name);

// The resource `name`.`type`, such as ("countrycode", "json").
std::optional<QByteArray> bundleResource(const QString& name, const QString& type);

// Every image name of the bundle, sorted.
QStringList bundleImageNames();

}  // namespace norvale::ui
