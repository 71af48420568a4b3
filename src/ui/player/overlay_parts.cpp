/*
 * Builds the label used by the overlay views and paints the strip's rounded, translucent slate
 * background.
 */
#include "ui/player/overlay_parts.h"

#include <QPainter>

#include "ui/color.h"
#include "ui/painting.h"
#include "ui/system_font.h"

namespace norvale::ui {

QLabel* overlayLabel(QWidget* parent, double points, Qt::Alignment alignment, const QString& text,
                     const QColor& colour) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(alignment);
  label->setFont(systemFont(points));
  label->setAttribute(Qt::WA_TranslucentBackground);
  // The text colour goes through the palette's WindowText role, and the background stays
  // translucent.
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  return label;
}

SlateStrip::SlateStrip(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }

void SlateStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Fills the whole widget rect on each paint, so after a resize the next repaint covers the new
  // size.
  fillRoundedRect(painter, rect(), 2, colorWithRGB(0x263238, 0.4));
}

}  // namespace norvale::ui
