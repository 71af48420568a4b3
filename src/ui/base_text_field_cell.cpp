/*
 * A frameless line edit that keeps its text vertically centred by turning the adjusted frame into
 * top and bottom text margins. It recomputes the margins on construction, resize and font change.
 */
#include "ui/base_text_field_cell.h"

#include <QEvent>
#include <QFontMetricsF>
#include <cmath>
#include <cstdint>

namespace norvale::ui {

BaseTextFieldCell::BaseTextFieldCell(QWidget* parent) : QLineEdit(parent) {
  setFrame(false);
  centreText();
}

QRectF BaseTextFieldCell::adjustedFrameToVerticallyCenterText(const QRectF& frame) const {
  const double h = QFontMetricsF(font()).height();
  const auto dy =
      static_cast<std::int64_t>(std::floor((frame.height() - std::ceil(static_cast<float>(h))) / 2) - 5);
  return frame.adjusted(0, static_cast<double>(dy), 0, -static_cast<double>(dy));
}

void BaseTextFieldCell::centreText() {
  const QRectF frame = contentsRect();
  const QRectF text = adjustedFrameToVerticallyCenterText(frame);
  // The margins are the gaps between the frame and the adjusted rectangle at top and bottom.
  setTextMargins(0, static_cast<int>(text.top() - frame.top()), 0,
                 static_cast<int>(frame.bottom() - text.bottom()));
}

void BaseTextFieldCell::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  centreText();
}

void BaseTextFieldCell::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  // A new font changes h and so the inset.
  if (event->type() == QEvent::FontChange) centreText();
}

}  // namespace norvale::ui
