#pragma once
// The system font at a size in points. One point of the windows' layout is
// one device-independent pixel, as on the desktop the layouts were drawn
// for, so sizes are set in pixels and do not grow with the screen's DPI.
#include <QFont>

namespace norvale::ui {

QFont systemFont(double points, bool bold = false);

}  // namespace norvale::ui
