#pragma once
// The HUD's panel: a black rounded panel laid over its parent window's
// content (no compositor is assumed), drawn at the panel's alpha together
// with its message. Main thread only.
#include <QWidget>

class QGraphicsOpacityEffect;

namespace norvale::ui {

class MLHudAlertWindow : public QWidget {
  Q_OBJECT

 public:
  explicit MLHudAlertWindow(QWidget* parent = nullptr);

  float cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(float radius);
  // The alpha of the whole panel, message included (0 to 1).
  double alphaValue() const { return alpha_; }
  void setAlphaValue(double alpha);

 signals:
  // A left mouse-down on the panel that its views leave unhandled.
  void pressed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  float cornerRadius_ = 20;
  double alpha_ = 1;
  QGraphicsOpacityEffect* opacity_;
};

}  // namespace norvale::ui
