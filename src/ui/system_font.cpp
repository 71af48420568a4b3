/*
 * Builds the application font at a pixel size rounded from points, at least 1, with the given
 * weight and no letter spacing.
 */
#include "ui/system_font.h"

#include <QApplication>
#include <algorithm>
#include <cmath>

namespace norvale::ui {

QFont systemFont(double points, bool bold) {
  QFont font = QApplication::font();
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(points))));
  font.setBold(bold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
  return font;
}

}  // namespace norvale::ui
