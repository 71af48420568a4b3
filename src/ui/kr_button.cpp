/*
 * Gives all four button states, normal, hover, highlight and selected, one corner radius, border
 * width, background colour or title colour through the base class's per-state setters. Each setter
 * also stores the value for its getter.
 */
#include "ui/kr_button.h"

namespace norvale::ui {

// The border is turned on and selection off for every radius setter; only the border width differs
// between them.
void KRButton::roundAllStates(double radius, double border_width) {
  setHasBorder(true);
  setCanSelected(false);
  setCornerNormalRadius(radius);
  setCornerHoverRadius(radius);
  setCornerHighlightRadius(radius);
  setCornerSelectedRadius(radius);
  setBorderNormalWidth(border_width);
  setBorderHoverWidth(border_width);
  setBorderHighlightWidth(border_width);
  setBorderSelectedWidth(border_width);
}

// A width of 0 leaves the border flag on but draws no line.
void KRButton::setCorRadis(double radius) {
  corRadis_ = radius;
  roundAllStates(radius, 0);
}

void KRButton::setCorRadisWithBord(double radius) {
  corRadisWithBord_ = radius;
  roundAllStates(radius, 1);
}

// The integer border width is converted to the base's double width.
void KRButton::setCorRadisWithBord(double radius, std::int64_t Bord) {
  corRadisWithBord_ = radius;
  roundAllStates(radius, static_cast<double>(Bord));
}

// This loops over pointers to the four background setters and applies the same colour through each
// one.
void KRButton::setBgColor(const QColor& colour) {
  bgColor_ = colour;
  for (auto set : {&KRButton::setBackgroundNormalColor, &KRButton::setBackgroundHoverColor,
                   &KRButton::setBackgroundHighlightColor, &KRButton::setBackgroundSelectedColor})
    (this->*set)(colour);
}

void KRButton::setTitleColor(const QColor& colour) {
  titleColor_ = colour;
  for (auto set : {&KRButton::setNormalColor, &KRButton::setHoverColor, &KRButton::setHighlightColor,
                   &KRButton::setSelectedColor})
    (this->*set)(colour);
}

}  // namespace norvale::ui
