#pragma once
// The rounded button of the windows: one call gives all four states the same
// corner radius, border width, background or title colour. The radius
// setters also turn the border on and the click toggle off; like the base's
// per-state setters, the values show at the next application of the look.
// Main thread only.
#include <QColor>
#include <cstdint>

#include "ui/swst_answer_button.h"

namespace norvale::ui {

class KRButton : public SWSTAnswerButton {
  Q_OBJECT

 public:
  explicit KRButton(QWidget* parent = nullptr) : SWSTAnswerButton(parent) {}

  // Radius in every state, bordered without a border line, no toggle.
  void setCorRadis(double radius);
  // Radius in every state with a border 1 point wide, no toggle.
  void setCorRadisWithBord(double radius);
  // Radius in every state with a border `Bord` points wide, no toggle.
  void setCorRadisWithBord(double radius, std::int64_t Bord);
  void setBgColor(const QColor& colour);
  void setTitleColor(const QColor& colour);

  double corRadis() const { return corRadis_; }
  double corRadisWithBord() const { return corRadisWithBord_; }
  QColor bgColor() const { return bgColor_; }
  QColor titleColor() const { return titleColor_; }

 private:
  void roundAllStates(double radius, double border_width);

  double corRadis_ = 0;
  double corRadisWithBord_ = 0;
  QColor bgColor_;
  QColor titleColor_;
};

}  // namespace norvale::ui
