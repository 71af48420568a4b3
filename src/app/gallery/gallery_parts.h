#pragma once
// Small building blocks of the gallery: a titled card for each section,
// captions, colour swatches and a plain coloured panel.
#include <QColor>
#include <QString>
#include <QWidget>

class QGridLayout;
class QLabel;

namespace norvale::gallery {

// A white rounded card with a title; its content goes into the grid.
QWidget* sectionCard(const QString& title, QGridLayout** content);
// A small grey caption.
QLabel* caption(const QString& text, QWidget* parent = nullptr);
// A square of `colour` over white with its name under it.
QWidget* swatch(const QColor& colour, const QString& name);
// A panel filled with one colour, `size` points.
QWidget* panel(const QColor& colour, QSize size, QWidget* parent = nullptr);

}  // namespace norvale::gallery
