#pragma once
// What every program with windows sets on its QApplication before it makes
// one: its name, the widget style and the base font the windows are laid out
// for. Main thread, once.
#include <QApplication>

namespace norvale::app {

void setUpApplication(QApplication& application);

}  // namespace norvale::app
