/*
 * Draws the HUD panel as a black rounded shape and turns a left press on it into the pressed
 * signal. Its alpha goes through a graphics opacity effect, so the message child fades along with
 * the panel.
 */
#include "ui/ml_hud_alert_window.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>

#include "ui/painting.h"

namespace norvale::ui {

MLHudAlertWindow::MLHudAlertWindow(QWidget* parent)
    : QWidget(parent), opacity_(new QGraphicsOpacityEffect(this)) {
  setAttribute(Qt::WA_NoSystemBackground);
  // Starts fully opaque until the HUD's fade sets a value.
  opacity_->setOpacity(alpha_);
  setGraphicsEffect(opacity_);
}

void MLHudAlertWindow::setCornerRadius(float radius) {
  cornerRadius_ = radius;
  update();
}

void MLHudAlertWindow::setAlphaValue(double alpha) {
  alpha_ = alpha;
  opacity_->setOpacity(alpha);
}

void MLHudAlertWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  fillRoundedRect(painter, rect(), cornerRadius_, Qt::black);
}

void MLHudAlertWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit pressed();
}

}  // namespace norvale::ui
