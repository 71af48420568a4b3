/*
 * Once a close of the sign-in window is accepted, the application's event loop exits with return
 * code 0.
 */
#include "ui/signin/custom_window.h"

#include <QCloseEvent>
#include <QCoreApplication>

namespace norvale::ui {

CustomWindow::CustomWindow(QWidget* parent) : QMainWindow(parent) {}

void CustomWindow::closeEvent(QCloseEvent* event) {
  QMainWindow::closeEvent(event);
  if (event->isAccepted()) QCoreApplication::exit(0);
}

}  // namespace norvale::ui
