/*
 * Builds the gallery's small widgets: section cards with a bold heading over a grid the caller
 * fills, grey captions, colour swatches and fixed-size colour panels. sectionCard hands back its
 * grid through the out-parameter, and the card owns the layouts it creates. A swatch box, or a
 * panel made without a parent, has no parent until the caller places it in a layout.
 */
#include "app/gallery/gallery_parts.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/base_view.h"
#include "ui/color.h"
#include "ui/system_font.h"

namespace norvale::gallery {
namespace {

// Fills its whole rectangle with one colour on every paint, with no border or rounding of its own.
class Panel : public QWidget {
 public:
  Panel(const QColor& colour, QWidget* parent) : QWidget(parent), colour_(colour) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), colour_);
  }

 private:
  QColor colour_;
};

}  // namespace

QWidget* sectionCard(const QString& title, QGridLayout** content) {
  auto* card = new ui::BaseView();
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(14, 10, 14, 14);
  column->setSpacing(8);
  auto* heading = new QLabel(title, card);
  heading->setFont(ui::systemFont(14, true));
  QPalette palette = heading->palette();
  palette.setColor(QPalette::WindowText, ui::colorWithRGB(0x263238));
  heading->setPalette(palette);
  column->addWidget(heading);
  auto* grid = new QGridLayout();
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(8);
  column->addLayout(grid);
  // The trailing stretch keeps heading and grid at the top when the card is taller than its
  // content.
  column->addStretch(1);
  *content = grid;
  return card;
}

QLabel* caption(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(ui::systemFont(10));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, ui::colorWithRGB(0x95A5AD));
  label->setPalette(palette);
  return label;
}

QWidget* swatch(const QColor& colour, const QString& name) {
  auto* box = new QWidget();
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  // The panel and the caption are made without a parent; box's layout adopts them as children when
  // they are added.
  column->addWidget(panel(colour, QSize(44, 28)), 0, Qt::AlignHCenter);
  column->addWidget(caption(name), 0, Qt::AlignHCenter);
  return box;
}

QWidget* panel(const QColor& colour, QSize size, QWidget* parent) {
  auto* widget = new Panel(colour, parent);
  widget->setFixedSize(size);
  return widget;
}

}  // namespace norvale::gallery
